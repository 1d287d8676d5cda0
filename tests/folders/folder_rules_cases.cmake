# The folder check run over a small tree of its own, one file per case, against a Qt include
# folder of a few empty headers: each case's include line is told with the rule it breaks, or
# not at all. A check that misreads includes would otherwise pass the app unseen.
#
#   cmake -DCHECK=<folder_rules.cmake> -DWORK=<scratch folder> -P folder_rules_cases.cmake

cmake_minimum_required(VERSION 3.20)

set(controls "ui/controls/ includes no other folder of ui/ or flows/")
set(features "a feature folder includes, besides its own, only controls/, shell/, sessions/ and settings/")
set(shell "shell/'s headers include no feature folder")
set(core "core/ includes only the Qt modules it links (QtCore), not QtNetwork")
set(flows "flows/ includes only the Qt modules it links (QtCore, QtNetwork, QtDBus, QtConcurrent), not QtWidgets")

# file under app/ | its include line | what the check says of it ("" for nothing)
set(cases
    "ui/controls/frame.cpp|#include \"ui/shell/overlay_dialog.h\"|${controls}"
    "ui/controls/bar.cpp|#include \"flows/import/file_notifier.h\"|${controls}"
    "ui/controls/button.cpp|#include \"ui/controls/app_colors.h\"|"
    "ui/account/login.cpp|#include \"ui/import/home.h\"|${features}"
    "flows/export/queue.cpp|#include\"flows/import/queue_lock.h\"|${features}"
    "ui/import/rows.cpp|#include \"ui/sessions/session_dialogs.h\"|"
    "ui/import/menu.cpp|  #  include \"ui/settings/settings_dialog.h\"|"
    "ui/import/list.cpp|#include \"flows/import/track_list.h\"|"
    "flows/import/state.cpp|// #include \"flows/export/prints.h\"|"
    "ui/shell/root.h|#include \"ui/import/home.h\"|${shell}"
    "ui/shell/routes.cpp|#include \"ui/import/home.h\"|"
    "flows/shell/quit_flow.cpp|#include \"flows/export/prints.h\"|"
    "ui/sessions/dialog.cpp|#include \"ui/settings/a.h\"|no loop between feature folders: sessions -> settings -> sessions"
    "flows/settings/b.cpp|#include \"flows/sessions/b.h\"|no loop between feature folders: settings -> sessions -> settings"
    "core/json.h|#include <QtNetwork/QNetworkReply>|${core}"
    "core/logging.cpp|#include <QNetworkReply>|${core}"
    "core/wait.cpp|#include <QCoro/QCoroNetworkReply>|${core}"
    "core/task.cpp|#include <QCoro/QCoroTask>|"
    "core/text.cpp|#include <QtGlobal>|"
    "flows/import/preview.h|#include <QtWidgets/QWidget>|${flows}"
    "flows/import/wave.cpp|#include <QWidget>|${flows}"
    "flows/import/files.cpp|#include <QtConcurrent/QtConcurrentRun>|"
    "daw/pro_tools/colors.cpp|#include <qwidget.h>|daw/ includes only the Qt modules it links (QtCore, QtNetwork, QtDBus), not QtWidgets"
    "platform/notes.cpp|#include <QtWidgets>|platform/ includes only the Qt modules it links (QtCore, QtNetwork, QtDBus), not QtWidgets"
    "platform/gui/window.cpp|#include <QWidget>|"
    "ui/import/tile.cpp|#include <QWidget>|"
)

file(REMOVE_RECURSE "${WORK}")
foreach(header IN ITEMS QtCore/QString QtCore/QtGlobal QtNetwork/QNetworkReply QtWidgets/QWidget
                        QtWidgets/qwidget.h QtConcurrent/QtConcurrentRun)
    file(WRITE "${WORK}/qt/${header}" "")
endforeach()
set(told 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 file)
    list(GET parts 1 text)
    file(WRITE "${WORK}/app/${file}" "// A case of the folder check.\n\n${text}\n")
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -DAPP=${WORK}/app -DQT_HEADERS=${WORK}/qt -P ${CHECK}
                RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)

set(wrong "")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 file)
    list(GET parts 1 text)
    list(GET parts 2 rule)
    string(STRIP "${text}" text)
    if(NOT rule STREQUAL "")
        math(EXPR told "${told} + 1")
        string(FIND "${said}" "app/${file}:3: ${text}: ${rule}" at)
        if(at EQUAL -1)
            string(APPEND wrong "app/${file}: expected \"${text}: ${rule}\" at line 3\n")
        endif()
    else()
        string(FIND "${said}" "app/${file}:" at)
        if(NOT at EQUAL -1)
            string(APPEND wrong "app/${file}: \"${text}\" breaks no rule, yet the check tells it\n")
        endif()
    endif()
endforeach()
string(REGEX MATCHALL "app/[^\n]*:[0-9]+: " lines "${said}")
list(LENGTH lines count)
if(NOT count EQUAL told)
    string(APPEND wrong "the check told ${count} breaches where ${told} were expected\n")
endif()
if(NOT failed)
    string(APPEND wrong "the check passed a tree with breaches\n")
endif()
if(NOT wrong STREQUAL "")
    message(FATAL_ERROR "${wrong}The check said:\n${said}")
endif()
