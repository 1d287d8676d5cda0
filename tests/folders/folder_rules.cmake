# The folder rules inside the layers, which the include roots cannot see (they let a layer see
# all of its own folder), checked on the #include lines of every file under app/:
#
#   - ui/controls/ includes no other folder of ui/ or flows/;
#   - a feature folder of ui/ or flows/ (any folder there but controls/ and shell/) includes,
#     besides its own, only controls/, shell/, sessions/ and settings/;
#   - shell/ puts the features together (the route table, the top bar's dialogs), in its .cpp
#     files only: its headers include no feature folder;
#   - no loop between feature folders (ui/x and flows/x count as one folder x);
#   - a layer includes only the Qt modules it links: core/ Qt Core; platform/ (without gui/),
#     link/, state/ and daw/ also Qt Network and Qt D-Bus; flows/ also Qt Concurrent. The build
#     sees only a bare <QWidget> against this: <QtWidgets/QWidget> builds wherever Qt does.
#
#   cmake -DAPP=<app folder> -DQT_HEADERS=<Qt's include folder> -P folder_rules.cmake
#
# Prints one line per breach, "<file>:<line>: <include>: <rule>", and fails if there is one.

cmake_minimum_required(VERSION 3.20)

if(NOT IS_DIRECTORY "${APP}" OR NOT IS_DIRECTORY "${QT_HEADERS}")
    message(FATAL_ERROR "usage: cmake -DAPP=<app folder> -DQT_HEADERS=<Qt's include folder> -P folder_rules.cmake")
endif()
cmake_path(GET APP PARENT_PATH shown_from)

set(breaches "")

# The line of `text`, a whole line, in `file`, for the message.
function(line_of file text out)
    file(READ "${file}" content)
    string(FIND "\n${content}" "\n${text}" at)
    math(EXPR end "${at} + 1")
    string(SUBSTRING "\n${content}" 0 ${end} before)
    string(REGEX MATCHALL "\n" newlines "${before}")
    list(LENGTH newlines line)
    set(${out} ${line} PARENT_SCOPE)
endfunction()

function(breach file text rule)
    line_of("${file}" "${text}" line)
    cmake_path(RELATIVE_PATH file BASE_DIRECTORY "${shown_from}" OUTPUT_VARIABLE shown)
    string(STRIP "${text}" text)
    set(breaches "${breaches}${shown}:${line}: ${text}: ${rule}\n" PARENT_SCOPE)
endfunction()

# The Qt module an angle include belongs to ("" for none): <QtX/...> by its folder, <QWidget>,
# <qwidget.h> and <QtX> by the module folder that holds them, QCoro's by the module it awaits.
function(qt_module_of name out)
    set(module "")
    if(name MATCHES "^(Qt[A-Za-z0-9]+)/")
        set(module ${CMAKE_MATCH_1})
    elseif(name MATCHES "^QCoro/(.*)$")
        set(coro ${CMAKE_MATCH_1})
        if(coro MATCHES "^QCoro(Network|NetworkReply|AbstractSocket|LocalSocket|TcpServer)$")
            set(module QtNetwork)
        elseif(coro MATCHES "^QCoroDBus")
            set(module QtDBus)
        elseif(coro MATCHES "^QCoroWebSocket")
            set(module QtWebSockets)
        elseif(coro MATCHES "^QCoro(Qml|ImageProvider)")
            set(module QtQml)
        else()
            set(module QtCore)
        endif()
    elseif(name MATCHES "^[Qq][^/]*$")
        # Looked up once per name: a few hundred names among thousands of includes.
        get_property(known GLOBAL PROPERTY qt_header_${name} SET)
        if(NOT known)
            file(GLOB holders LIST_DIRECTORIES false "${QT_HEADERS}/Qt*/${name}")
            set(found "")
            if(holders)
                list(GET holders 0 holder)
                cmake_path(GET holder PARENT_PATH folder)
                cmake_path(GET folder FILENAME found)
            elseif(IS_DIRECTORY "${QT_HEADERS}/${name}")
                set(found ${name})
            endif()
            set_property(GLOBAL PROPERTY qt_header_${name} "${found}")
        endif()
        get_property(module GLOBAL PROPERTY qt_header_${name})
    endif()
    set(${out} "${module}" PARENT_SCOPE)
endfunction()

# The Qt modules each layer links; platform/gui/ and ui/ are free.
set(qt_core QtCore)
set(qt_platform QtCore QtNetwork QtDBus)
set(qt_link ${qt_platform})
set(qt_state ${qt_platform})
set(qt_daw ${qt_platform})
set(qt_flows ${qt_platform} QtConcurrent)

set(shared_folders controls shell)
set(dialog_folders sessions settings)
# Edges between feature folders, "from>to", each with its first include, for the loops.
set(edges "")

file(GLOB_RECURSE sources LIST_DIRECTORIES false "${APP}/*.h" "${APP}/*.cpp")
list(SORT sources)
foreach(file IN LISTS sources)
    cmake_path(RELATIVE_PATH file BASE_DIRECTORY "${APP}" OUTPUT_VARIABLE path)
    string(REPLACE "/" ";" parts "${path}")
    list(GET parts 0 layer)
    list(LENGTH parts depth)
    set(folder "")
    if(depth GREATER 2)
        list(GET parts 1 folder)
    endif()
    if(layer STREQUAL "platform" AND folder STREQUAL "gui")
        set(layer "platform/gui")
    endif()
    set(in_features FALSE)
    if((layer STREQUAL "ui" OR layer STREQUAL "flows") AND NOT folder STREQUAL "")
        set(in_features TRUE)
    endif()

    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
    foreach(text IN LISTS includes)
        string(REGEX MATCH "[<\"]([^>\"]+)[>\"]" _ "${text}")
        set(name "${CMAKE_MATCH_1}")

        if(text MATCHES "^[ \t]*#[ \t]*include[ \t]*<" AND DEFINED qt_${layer})
            qt_module_of("${name}" module)
            if(NOT module STREQUAL "" AND NOT module IN_LIST qt_${layer})
                list(JOIN qt_${layer} ", " allowed)
                breach("${file}" "${text}" "${layer}/ includes only the Qt modules it links (${allowed}), not ${module}")
            endif()
        endif()

        if(in_features AND name MATCHES "^(ui|flows)/([a-z_]+)/")
            set(target ${CMAKE_MATCH_2})
            if(target STREQUAL folder)
                continue()
            endif()
            if(folder STREQUAL "controls")
                breach("${file}" "${text}" "ui/controls/ includes no other folder of ui/ or flows/")
            elseif(folder STREQUAL "shell")
                if(path MATCHES "\\.h$" AND NOT target IN_LIST shared_folders)
                    breach("${file}" "${text}" "shell/'s headers include no feature folder: the features are put together in its .cpp files")
                endif()
            else()
                if(NOT target IN_LIST shared_folders AND NOT target IN_LIST dialog_folders)
                    breach("${file}" "${text}"
                        "a feature folder includes, besides its own, only controls/, shell/, sessions/ and settings/")
                endif()
                if(NOT target IN_LIST shared_folders)
                    list(FIND edges "${folder}>${target}" seen)
                    if(seen EQUAL -1)
                        list(APPEND edges "${folder}>${target}")
                        set(edge_${folder}_${target} "${file}|${text}")
                    endif()
                endif()
            endif()
        endif()
    endforeach()
endforeach()

# The folders `from` reaches over the edges, each with the path it takes ("a>b>c").
function(paths_from from out)
    set(paths "${from}")
    set(reached "${from}")
    set(frontier "${from}")
    while(frontier)
        set(next "")
        foreach(route IN LISTS frontier)
            string(REGEX MATCH "[^>]+$" last "${route}")
            foreach(edge IN LISTS edges)
                if(edge MATCHES "^${last}>(.+)$")
                    set(reaches ${CMAKE_MATCH_1})
                    if(NOT reaches IN_LIST reached)
                        list(APPEND reached ${reaches})
                        list(APPEND next "${route}>${reaches}")
                    endif()
                endif()
            endforeach()
        endforeach()
        list(APPEND paths ${next})
        set(frontier "${next}")
    endwhile()
    set(${out} "${paths}" PARENT_SCOPE)
endfunction()

# Each edge that closes a loop is told at its include, with the way back.
foreach(edge IN LISTS edges)
    string(REPLACE ">" ";" ends "${edge}")
    list(GET ends 0 from)
    list(GET ends 1 to)
    paths_from(${to} routes)
    foreach(route IN LISTS routes)
        if(route MATCHES ">${from}$")
            string(REPLACE ">" " -> " loop "${from}>${route}")
            string(REPLACE "|" ";" where "${edge_${from}_${to}}")
            list(GET where 0 file)
            list(GET where 1 text)
            breach("${file}" "${text}" "no loop between feature folders: ${loop}")
        endif()
    endforeach()
endforeach()

if(NOT breaches STREQUAL "")
    message("${breaches}")
    message(FATAL_ERROR "The folder rules are broken (docs/architecture.md, \"Folders inside a layer\").")
endif()
message(STATUS "The folder rules hold.")
