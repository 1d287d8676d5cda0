/*
 * Drives a dialog for picking, opening or creating a Pro Tools session or Logic Pro project. `run`
 * awaits `prepare`, which reads what is open for the kind into the flow or the shared session
 * state, then builds the dialog and awaits it on the navigator. `rebuild` fills the dialog with
 * tiles chosen from the kind and the shared flags. Each tile runs its coroutine through `runFlow`,
 * which allows one run at a time and shows an exception's text under the tiles. The wait helpers
 * poll Pro Tools, the companion or the Logic Pro window until one answers or the flow ends.
 */
#include "ui/sessions/session_dialog_flow.h"

#include "core/async.h"
#include "core/logging.h"
#include "core/string_functions.h"
#include "daw/local_server_repository.h"
#include "daw/logic/logic_session.h"
#include "daw/session_information.h"
#include "platform/platform.h"
#include "platform/process_runner.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_tile.h"
#include "ui/controls/text_label.h"
#include "ui/sessions/session_dialog_frame.h"
#include "ui/shell/navigator.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <exception>
#include <optional>

namespace cadro {

using namespace std::chrono_literals;

namespace {


/** An empty name and the presence monitor's marks of a closed session name no session. */
bool namesSession(const QString &name)
{
    // For example, "Song" names a session, while "" or either closed mark does not, so no
    // current-session tile is offered.
    return !name.isEmpty() && name != QLatin1String(SessionInfoNotifier::proToolsClosed)
        && name != QLatin1String(SessionInfoNotifier::logicClosed);
}

QString titleOf(SessionDialogKind kind, const UtilityStates &flags)
{
    // The Logic Pro title depends on the running DAW and the Pro Tools title on the Pro Tools
    // running flag. The "all" and "none" kinds share one generic title.
    switch (kind) {
    case SessionDialogKind::all:
    case SessionDialogKind::none:
        return QStringLiteral("Select your session or project");
    case SessionDialogKind::logicPro:
        return flags.runningDaw == RunningDaws::Logic ? QStringLiteral("Select your Logic Pro project")
                                                      : QStringLiteral("Logic Pro is not running");
    case SessionDialogKind::proTools:
    case SessionDialogKind::proToolsBatch:
        return flags.isProToolsRunning ? QStringLiteral("Select your Pro Tools session") : QStringLiteral("Pro Tools is not running");
    }
    return {};
}

/** The dialog is named after its member, so the callers' choice can be seen. */
QString dialogName(SessionDialogKind kind)
{
    switch (kind) {
    case SessionDialogKind::all:
        return QStringLiteral("sessionDialogAll");
    case SessionDialogKind::proTools:
        return QStringLiteral("sessionDialogProTools");
    case SessionDialogKind::logicPro:
        return QStringLiteral("sessionDialogLogicPro");
    case SessionDialogKind::none:
        return QStringLiteral("sessionDialogNone");
    case SessionDialogKind::proToolsBatch:
        return QStringLiteral("sessionDialogProToolsBatch");
    }
    return {};
}

} // namespace

SessionDialogFlow::SessionDialogFlow(SessionDialogKind kind, QWidget *screen, AppContainer &container)
    : QObject(screen)
    , _kind(kind)
    , _screen(screen)
    , _ref(container)
    // Reads started without waiting live with the screen: an opened session is still read after
    // the dialog has closed, unless the close button ended them.
    , _waits(new QObject(screen))
{
}

SessionDialogFlow::~SessionDialogFlow()
{
    // A loading flag this flow raised is cleared so it does not stay set after the flow is gone.
    // The reject is queued, so it runs after the current event rather than during destruction.
    if (_raisedLoading)
        clearLoadingDirectly();
    // The screen went while the dialog was open: a dialog whose flow is gone only blocks the window.
    if (_dialog)
        QMetaObject::invokeMethod(_dialog, &QDialog::reject, Qt::QueuedConnection);
}

bool SessionDialogFlow::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the guard is not read for a dialog being torn down (it is no QDialog any more).
    if (event->type() == QEvent::KeyPress && watched == _dialog
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
        return true;
    // Every other event, and every key other than Escape, goes through unchanged.
    return QObject::eventFilter(watched, event);
}

QCoro::Task<> SessionDialogFlow::run()
{
    QPointer<SessionDialogFlow> self(this);
    co_await prepare();
    // The screen, and this flow with it, may be gone after preparation; then no dialog is built.
    if (!self)
        co_return;
    buildDialog();
    co_await navigatorKey().showDialog(_dialog);
}

QCoro::Task<> SessionDialogFlow::prepare()
{
    QPointer<SessionDialogFlow> self(this);
    // The "none" kind offers only open and create actions, so it reads nothing.
    if (_kind == SessionDialogKind::none)
        co_return;
    co_await proToolsRunning(_ref);
    if (!self)
        co_return;
    switch (_kind) {
    case SessionDialogKind::all: {
        try {
            // A failed Logic Pro read is logged and leaves the name empty, so no current-project
            // tile appears.
            _logicName = co_await getLogicSessionName();
        } catch (const std::exception &error) {
            console(QStringLiteral("Error reading the Logic Pro project: ") + what(error));
        }
        if (!self)
            co_return;
        const Json info = co_await sessionDialogServices().proToolsSessionInfo();
        if (!self)
            co_return;
        // The name is taken only from an object with no "error" key and a string "session_name";
        // anything else leaves it empty.
        if (info.is_object() && !info.contains("error") && info.contains("session_name") && info["session_name"].is_string())
            _proToolsName = QString::fromStdString(info["session_name"].get<std::string>());
        else
            console(QStringLiteral("No Pro Tools session to read before the session dialog"));
        break;
    }
    case SessionDialogKind::logicPro:
        try {
            co_await setLogicSessionName(_ref);
        } catch (const std::exception &error) {
            console(QStringLiteral("Error reading the Logic Pro project: ") + what(error));
        }
        break;
    case SessionDialogKind::proTools:
    case SessionDialogKind::proToolsBatch: {
        const Json info = co_await sessionDialogServices().proToolsSessionInfo();
        if (!self)
            co_return;
        try {
            // A store that throws counts as no open session. It is logged and the dialog is still
            // shown.
            storeProToolsSessionInfo(_ref.read(sessionInfoProvider), info);
        } catch (const std::exception &) {
            console(QStringLiteral("No Pro Tools session to read before the session dialog"));
        }
        break;
    }
    case SessionDialogKind::none:
        break;
    }
}

void SessionDialogFlow::buildDialog()
{
    const SessionDialogFrame frame = sessionDialogFrame(dialogName(_kind));
    QDialog *dialog = frame.dialog;
    _title = frame.title;
    _tiles = frame.tiles;
    _tileColumn = frame.tileColumn;
    _failure = plainLabel({}, dialog);
    _failure->setObjectName(QStringLiteral("flowFailure"));
    _failure->setWordWrap(true);
    // The failure label is capped at the tiles' width so a long message wraps instead of widening
    // the dialog.
    _failure->setMaximumWidth(frame.tiles->width());
    _failure->setStyleSheet(QStringLiteral("color: #FF6B6B; font-size: 12px;"));
    _failure->hide();
    dialog->layout()->addWidget(_failure);
    connect(frame.close, &QToolButton::clicked, this, &SessionDialogFlow::closeByIcon);
    // Only the close button closes it: no Escape, no click outside.
    dialog->installEventFilter(this);
    // `_dialog` is set before `rebuild` because `rebuild` uses it to look up themed icons.
    _dialog = dialog;
    rebuild();
}

void SessionDialogFlow::addTile(const QString &text, const QIcon &icon, std::function<QCoro::Task<>()> flow, bool rebuildFirst)
{
    const QPointer<SessionDialogFlow> self(this);
    // The click lambda holds a QPointer and a copy of the coroutine factory, so it stays harmless
    // after the flow is gone.
    _tileColumn->addWidget(cadroTile(text, icon, [self, flow, rebuildFirst] {
        // One flow at a time: a second option while one runs is ignored.
        if (!self || self->_flowRunning || self->ended())
            return;
        if (rebuildFirst)
            self->rebuild();
        detach(self->runFlow(flow));
    }, _tiles));
}

QCoro::Task<> SessionDialogFlow::runFlow(std::function<QCoro::Task<>()> flow)
{
    QPointer<SessionDialogFlow> self(this);
    // Set before the first await, so a second tile clicked meanwhile is turned away by the check
    // in `addTile`.
    _flowRunning = true;
    _failure->hide();
    std::optional<QString> failure;
    try {
        co_await flow();
    } catch (const std::exception &error) {
        // Only std::exception is caught here; other exception types escape to the detached task.
        failure = what(error);
    }
    if (!self)
        co_return;
    // However the flow ended, the tiles answer again; a failure stays in the dialog to be read.
    _flowRunning = false;
    if (failure) {
        console(QStringLiteral("Error: ") + *failure);
        // A failed run drops any loading flag it raised, so the session does not stay marked as
        // loading.
        if (_raisedLoading)
            clearLoadingDirectly();
        // No text is shown once the dialog is ended, because it has already been accepted.
        if (!ended()) {
            _failure->setText(*failure);
            _failure->show();
        }
    }
}

void SessionDialogFlow::rebuild()
{
    const UtilityStates &flags = _ref.read(utilityStatesProvider);
    const SessionInfoNotifier &session = _ref.read(sessionInfoProvider);
    _title->setText(titleOf(_kind, flags));
    // The tile that was tapped may be the one going: it is removed once its click has ended.
    for (QWidget *old : _tiles->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        _tileColumn->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    const QIcon check = themedIcon("object-select", QStyle::SP_DialogApplyButton, _dialog);
    const QIcon folder = themedIcon("folder-open", QStyle::SP_DirOpenIcon, _dialog);
    const QIcon plus = themedIcon("list-add", QStyle::SP_FileDialogNewFolder, _dialog);
    // The tile for an already-open session only closes the dialog.
    const auto closeOnly = [this]() -> QCoro::Task<> {
        finish();
        co_return;
    };
    const auto createProTools = [this] { return createProToolsSession(); };
    const auto createLogic = [this] { return createLogicProject(); };
    switch (_kind) {
    case SessionDialogKind::none:
        addTile(QStringLiteral("Open existing session or project"), folder, [this] { return openExistingNone(); }, true);
        addTile(QStringLiteral("Create new Pro Tools session"), plus, createProTools, true);
        addTile(QStringLiteral("Create new Logic Pro project"), plus, createLogic, true);
        break;
    case SessionDialogKind::all:
        // Current-session tiles appear only for names that `prepare` managed to read.
        if (!_proToolsName.isEmpty())
            addTile(QStringLiteral("Current Pro Tools session: ") + _proToolsName, check, [this] { return useProToolsSession(); }, false);
        if (!_logicName.isEmpty())
            addTile(QStringLiteral("Current Logic Pro session: ") + _logicName, check, [this] { return useLogicProject(); }, false);
        addTile(QStringLiteral("Open existing session or project"), folder, [this] { return openExistingAll(); }, true);
        addTile(QStringLiteral("Create new Pro Tools session"), plus, createProTools, true);
        addTile(QStringLiteral("Create new Logic Pro project"), plus, createLogic, true);
        break;
    case SessionDialogKind::logicPro:
        // The project name is cut to 30 characters, and the tile only closes the dialog.
        if (namesSession(session.sessionName))
            addTile(QStringLiteral("Current project: ") + shortenString(session.sessionName, 30), check, closeOnly, false);
        addTile(QStringLiteral("Open existing project"), folder, [this] { return openExistingLogicPro(); }, true);
        addTile(QStringLiteral("Create new Logic Pro project"), plus, createLogic, true);
        break;
    case SessionDialogKind::proTools:
    case SessionDialogKind::proToolsBatch:
        // The tile needs Pro Tools running and a real session name. Without the Pro Tools flag
        // set, it shows "Logic Pro" instead of the name, which is cut to 15 characters.
        if (flags.isProToolsRunning && namesSession(session.sessionName))
            addTile(QStringLiteral("Current session: ")
                        + (flags.isProtoolsSet ? shortenString(session.sessionName, 15) : QStringLiteral("Logic Pro")),
                    check, closeOnly, false);
        addTile(QStringLiteral("Open existing session"), folder, [this] { return openExistingProTools(); }, true);
        // Only the plain Pro Tools kind offers a new session, and only the batch kind offers the
        // print queue; both require the Pro Tools flag.
        if (flags.isProtoolsSet && _kind == SessionDialogKind::proTools)
            addTile(QStringLiteral("Create new Pro Tools session"), plus, createProTools, true);
        if (flags.isProtoolsSet && _kind == SessionDialogKind::proToolsBatch)
            addTile(QStringLiteral("Print queue"), themedIcon("document-print", QStyle::SP_DialogSaveButton, _dialog),
                    [this] { return printQueue(); }, false);
        break;
    }
}

QCoro::Task<bool> SessionDialogFlow::proToolsScriptingWait()
{
    QPointer<SessionDialogFlow> self(this);
    // There is no attempt limit: the loop ends only when the store succeeds or the flow is gone or
    // ended, with 2 s between attempts.
    for (int attempt = 1;; ++attempt) {
        console(QStringLiteral("Waiting for the Pro Tools session, attempt %1").arg(attempt));
        const Json info = co_await sessionDialogServices().proToolsSessionInfo();
        if (!self || ended())
            co_return false;
        try {
            storeProToolsSessionInfo(_ref.read(sessionInfoProvider), info);
            // A store that does not throw means Pro Tools now has a session.
            co_return true;
        } catch (const std::exception &) {
            console(QStringLiteral("Pro Tools has no session yet"));
        }
        co_await delay(2s);
        if (!self || ended())
            co_return false;
    }
}

QCoro::Task<bool> SessionDialogFlow::companionServerWait()
{
    QPointer<SessionDialogFlow> self(this);
    for (int attempt = 1;; ++attempt) {
        console(QStringLiteral("Waiting for the companion's session, attempt %1").arg(attempt));
        const std::optional<CompanionSession> answer = co_await getCompanionSession();
        if (!self || ended())
            co_return false;
        // The companion's name, path, sample rate and bit depth are written together before
        // reporting success.
        if (answer) {
            SessionInfoNotifier &session = _ref.read(sessionInfoProvider);
            session.setSessionName(answer->name);
            session.setSessionPath(answer->path);
            session.setSessionSampleRate(answer->sampleRate);
            session.setSessionBitDepth(answer->bitDepth);
            co_return true;
        }
        console(QStringLiteral("The companion has no session yet"));
        co_await delay(2s);
        if (!self || ended())
            co_return false;
    }
}

QCoro::Task<bool> SessionDialogFlow::logicWindowWait(AppContainer &ref, std::function<bool()> goOn)
{
    // The predicate `goOn`, such as the one from `whileOpen`, replaces a QPointer here. It is
    // checked after both the read and the 1 s pause.
    for (int attempt = 1;; ++attempt) {
        console(QStringLiteral("Waiting for the Logic Pro project window, attempt %1").arg(attempt));
        bool shown = false;
        try {
            // A read that throws is logged and treated as "window not shown yet".
            shown = co_await setLogicSessionName(ref);
        } catch (const std::exception &error) {
            console(what(error));
        }
        if (!goOn())
            co_return false;
        if (shown)
            co_return true;
        co_await delay(1s);
        if (!goOn())
            co_return false;
    }
}

std::function<bool()> SessionDialogFlow::whileOpen()
{
    // The predicate holds while the flow exists and has not ended.
    return [self = QPointer<SessionDialogFlow>(this)] { return self && !self->ended(); };
}

void SessionDialogFlow::closeByIcon()
{
    // The waits end here: no further attempt, nothing more written, no second close.
    delete _waits;
    // A loading flag this flow raised is cleared together with the waits.
    if (_raisedLoading)
        clearLoadingDirectly();
    finish();
}

void SessionDialogFlow::finish()
{
    // Repeated calls do nothing, so the dialog is accepted at most once.
    if (_ended)
        return;
    _ended = true;
    if (_dialog)
        _dialog->accept();
}

ScreenContext SessionDialogFlow::waitsContext()
{
    // Work started under this context is parented to `_waits`, so the close icon's delete ends it.
    return ScreenContext(_waits, _ref.read(overlayPanelsProvider));
}

void SessionDialogFlow::raiseLoadingDirectly()
{
    // Set without telling listeners, as the Logic Pro reads do.
    _ref.read(sessionInfoProvider).isLoading = true;
    // `_raisedLoading` records ownership, so only this flow's own raise is cleared by its failure,
    // close or destruction.
    _raisedLoading = true;
}

void SessionDialogFlow::clearLoadingDirectly()
{
    _ref.read(sessionInfoProvider).isLoading = false;
    _raisedLoading = false;
}

} // namespace cadro
