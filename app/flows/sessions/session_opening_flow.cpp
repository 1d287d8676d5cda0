/*
 * The steps the session dialogs share: making a new Pro Tools session or Logic Pro project,
 * opening one picked from disk, polling until the DAW or the companion names it, then bringing
 * Cadro to the front and ending the flow. A dialog starts each step through runOption, which lets
 * only one run at a time and turns an exception into the dialog's failure text. Every step keeps a
 * QPointer to the flow and checks it, and usually ended(), after each await, so a destroyed or
 * ended flow stops at its next resumption. The loading flag is written straight into the session
 * state, and _raisedLoading records that this flow raised it so that close, a failure or the
 * destructor lowers it.
 */
#include "flows/sessions/session_opening_flow.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/logging.h"
#include "daw/daw_failure_words.h"
#include "daw/focus_cadro.h"
#include "daw/logic/logic_session.h"
#include "daw/pro_tools/pro_tools_windows.h"
#include "daw/services/local_server_repository.h"
#include "daw/session_information.h"
#include "platform/file_dialogs.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/process_runner.h"
#include "state/providers.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <chrono>
#include <exception>
#include <optional>

namespace cadro {

using namespace std::chrono_literals;

bool namesSession(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(SessionInfoNotifier::proToolsClosed)
        && name != QLatin1String(SessionInfoNotifier::logicClosed);
}

// Any exception from the process runner is only written to the console, so the caller goes on
// whether or not open ran; only what the process printed is logged.
QCoro::Task<> runOpenLogged(QStringList arguments)
{
    try {
        const ProcessResult result
            = co_await platform().processRunner().run(commandRequest(QStringLiteral("open"), std::move(arguments)));
        // Standard error is written before standard output, and an empty stream writes nothing.
        for (const QString &output : {result.standardError, result.standardOutput}) {
            if (!output.isEmpty())
                console(output);
        }
    } catch (const std::exception &error) {
        console(what(error));
    }
}

SessionOpeningFlow::SessionOpeningFlow(AppContainer &container, SessionReads reads, SessionWaitLines lines, QObject *screen)
    : _ref(container)
    , _reads(std::move(reads))
    , _lines(std::move(lines))
    // Reads started without waiting live with the screen: an opened session is still read after
    // the dialog has closed, unless the close icon ended them.
    , _waits(new QObject(screen))
{
}

SessionOpeningFlow::~SessionOpeningFlow()
{
    // Only a flag this flow raised is lowered, so a loading flag set elsewhere stays up.
    if (_raisedLoading)
        clearLoadingDirectly();
}

QCoro::Task<> SessionOpeningFlow::runOption(std::function<QCoro::Task<>()> option)
{
    // One option at a time: a second while one runs is ignored.
    if (_running || _ended)
        co_return;
    // The option can outlive the flow while it is awaited, so the pointer is checked before any
    // member is touched afterwards.
    QPointer<SessionOpeningFlow> self(this);
    _running = true;
    // The old failure is cleared and listeners are told before the option starts, so the dialog
    // drops the old message and sees running() at once.
    _failure.clear();
    notifyListeners();
    std::optional<QString> failure;
    QString inWords;
    try {
        co_await option();
    } catch (const std::exception &error) {
        // The raw message goes to the log; inWords is the text the dialog shows, worded for the
        // DAW currently set.
        failure = what(error);
        inWords = dawFailureInWords(error, _ref.read(utilityStatesProvider).currentDaw);
    }
    if (!self)
        co_return;
    // However the option ended, the others answer again; a failure stays in the dialog to be read.
    _running = false;
    if (failure) {
        qCWarning(lcApp).noquote() << QStringLiteral("Error: ") + *failure;
        // A failed step can leave its loading flag up, as createLogicProject does; it is lowered
        // here.
        if (_raisedLoading)
            clearLoadingDirectly();
        if (!_ended)
            _failure = inWords;
    }
    notifyListeners();
}

void SessionOpeningFlow::finish()
{
    if (_ended)
        return;
    _ended = true;
    notifyListeners();
}

void SessionOpeningFlow::close()
{
    // The waits end here: no further attempt, nothing more written, no second close.
    delete _waits;
    if (_raisedLoading)
        clearLoadingDirectly();
    // finish comes last, so listeners are told only after the waits are gone and the loading flag
    // is down.
    finish();
}

QCoro::Task<> SessionOpeningFlow::createProToolsSession()
{
    QPointer<SessionOpeningFlow> self(this);
    // Only the Pro Tools closed mark counts as no session here: an open session is closed first,
    // while an empty name or that mark launches Pro Tools with open -a.
    const QString name = _ref.read(sessionInfoProvider).sessionName;
    if (_lines.creatingProTools)
        console(_lines.creatingProTools(name));
    if (!name.isEmpty() && name != QLatin1String(SessionInfoNotifier::proToolsClosed))
        co_await closeSession();
    else
        co_await runOpenLogged({QStringLiteral("-a"), QStringLiteral("Pro Tools")});
    if (!self || ended())
        co_return;
    co_await newSession();
    if (!self || ended())
        co_return;
    // The wait returns false only when the flow is gone or ended, so no further check is needed
    // here.
    if (!co_await proToolsScriptingWait())
        co_return;
    // The outputs are read over waitsContext, so those reads end if the close icon is used.
    co_await _reads.setSession(_ref, waitsContext(), true);
    if (!self || ended())
        co_return;
    co_await focusCadro();
    // Only the pointer is checked: a dialog ended while Cadro was being focused gets a finish that
    // does nothing.
    if (self)
        finish();
}

QCoro::Task<> SessionOpeningFlow::createLogicProject()
{
    QPointer<SessionOpeningFlow> self(this);
    // On an early return the flag stays up; _raisedLoading stays true, so close or the destructor
    // lowers it.
    raiseLoadingDirectly();
    co_await newLogicSession();
    if (!self || ended())
        co_return;
    if (!co_await newLogicProjectWait())
        co_return;
    co_await setLogicProSessionInfo(_ref);
    if (!self || ended())
        co_return;
    clearLoadingDirectly();
    co_await focusCadro();
    if (self)
        finish();
}

QCoro::Task<> SessionOpeningFlow::openExistingSession()
{
    QPointer<SessionOpeningFlow> self(this);
    // Pro Tools being set decides the file types offered (ptx and ptxt, else logicx) and whether
    // the session read runs.
    const bool proToolsSet = _ref.read(utilityStatesProvider).isProtoolsSet;
    const QStringList picked = co_await pickSession(proToolsSet ? QStringList{QStringLiteral("ptx"), QStringLiteral("ptxt")}
                                                                : QStringList{QStringLiteral("logicx")});
    // An empty pick means the file dialog was cancelled: the flow returns without finishing, so
    // the dialog stays open.
    if (!self || ended() || picked.isEmpty())
        co_return;
    co_await runOpenLogged({picked.first()});
    if (!self || ended())
        co_return;
    // The Pro Tools read is detached and tied to waitsContext; it runs on while the companion is
    // polled, and past the dialog's end unless the close icon is used.
    if (proToolsSet)
        detach(_reads.setSession(_ref, waitsContext(), true));
    if (!co_await companionServerWait())
        co_return;
    co_await focusCadro();
    if (self)
        finish();
}

namespace {

const QString sessionFolderKey = QStringLiteral("lastSessionFolder");

// Sessions live apart from the program: never where Cadro happened to be started.
QString sessionPickerFolder()
{
    const std::optional<QString> last = platform().preferences().getString(sessionFolderKey);
    // The remembered folder is used only when it is non-empty and still a directory; otherwise the
    // documents folder is used.
    if (last && !last->isEmpty() && QFileInfo(*last).isDir())
        return *last;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace

QCoro::Task<QStringList> SessionOpeningFlow::pickSession(QStringList extensions)
{
    FileDialogOptions options;
    options.extensions = std::move(extensions);
    options.initialDirectory = sessionPickerFolder();
    const QStringList picked = co_await platform().fileDialogs().pickFiles(options);
    // Only the folder of the first picked file is kept, and failing to keep it is logged rather
    // than thrown, so the pick is still returned.
    if (!picked.isEmpty()) {
        try {
            platform().preferences().setString(sessionFolderKey, QFileInfo(picked.first()).absolutePath());
        } catch (const std::exception &error) {
            qCWarning(lcApp).noquote() << "The session folder was not kept for the next time:" << what(error);
        }
    }
    co_return picked;
}

QCoro::Task<bool> SessionOpeningFlow::proToolsScriptingWait()
{
    QPointer<SessionOpeningFlow> self(this);
    // The attempt count has no limit: the loop ends only once a session is stored or the flow has
    // ended, checked after both the read and the delay.
    for (int attempt = 1;; ++attempt) {
        console(_lines.proToolsAttempt(attempt));
        const Json info = co_await _reads.proToolsSessionInfo();
        if (!self || ended())
            co_return false;
        try {
            storeProToolsSessionInfo(_ref.read(sessionInfoProvider), info);
            co_return true;
        } catch (const std::exception &) {
            console(_lines.proToolsNotYet);
        }
        co_await delay(2s);
        if (!self || ended())
            co_return false;
    }
}

QCoro::Task<bool> SessionOpeningFlow::companionServerWait()
{
    QPointer<SessionOpeningFlow> self(this);
    for (int attempt = 1;; ++attempt) {
        console(_lines.companionAttempt(attempt));
        const std::optional<CompanionSession> answer = co_await getCompanionSession();
        if (!self || ended())
            co_return false;
        // An empty answer means the companion names no session yet; on an answer the name, path,
        // sample rate and bit depth are set one by one.
        if (answer) {
            SessionInfoNotifier &session = _ref.read(sessionInfoProvider);
            session.setSessionName(answer->name);
            session.setSessionPath(answer->path);
            session.setSessionSampleRate(answer->sampleRate);
            session.setSessionBitDepth(answer->bitDepth);
            co_return true;
        }
        console(_lines.companionNotYet);
        co_await delay(2s);
        if (!self || ended())
            co_return false;
    }
}

QCoro::Task<bool> SessionOpeningFlow::logicWindowWait(AppContainer &ref, std::function<bool()> goOn)
{
    // Being static, this wait has no flow pointer; goOn alone decides when to stop, as whileOpen()
    // does for a flow.
    for (int attempt = 1;; ++attempt) {
        console(QStringLiteral("Waiting for the Logic Pro project window, attempt %1").arg(attempt));
        bool shown = false;
        try {
            shown = co_await setLogicSessionName(ref);
        } catch (const std::exception &error) {
            console(what(error));
        }
        // goOn is checked before the result, so a window found after the dialog ended still
        // returns false.
        if (!goOn())
            co_return false;
        if (shown)
            co_return true;
        co_await delay(1s);
        if (!goOn())
            co_return false;
    }
}

std::function<bool()> SessionOpeningFlow::whileOpen()
{
    // The QPointer lets the function outlive the flow, returning false once the flow is gone.
    return [self = QPointer<SessionOpeningFlow>(this)] { return self && !self->ended(); };
}

ScreenContext SessionOpeningFlow::waitsContext()
{
    // The context carries the _waits token, which is null once close has deleted it.
    return ScreenContext(_waits, _ref.read(overlayPanelsProvider));
}

void SessionOpeningFlow::raiseLoadingDirectly()
{
    // Set without telling listeners, as the Logic Pro reads do.
    _ref.read(sessionInfoProvider).isLoading = true;
    _raisedLoading = true;
}

void SessionOpeningFlow::clearLoadingDirectly()
{
    _ref.read(sessionInfoProvider).isLoading = false;
    _raisedLoading = false;
}

QCoro::Task<> SessionOpeningFlow::readOpenProToolsSession()
{
    QPointer<SessionOpeningFlow> self(this);
    // One read, with no retry; only the flow's existence is checked, not ended().
    const Json info = co_await _reads.proToolsSessionInfo();
    if (!self)
        co_return;
    try {
        storeProToolsSessionInfo(_ref.read(sessionInfoProvider), info);
    } catch (const std::exception &) {
        console(QStringLiteral("No Pro Tools session to read before the session dialog"));
    }
}

} // namespace cadro
