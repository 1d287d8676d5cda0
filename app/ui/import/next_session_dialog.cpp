#include "ui/import/next_session_dialog.h"

#include "core/async.h"
#include "core/logging.h"
#include "daw/focus_cadro.h"
#include "daw/local_server_repository.h"
#include "daw/logic/logic_session.h"
#include "daw/pro_tools/pro_tools_windows.h"
#include "daw/session_information.h"
#include "platform/file_dialogs.h"
#include "platform/platform.h"
#include "platform/process_runner.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_tile.h"
#include "ui/sessions/session_dialog_frame.h"
#include "ui/shell/navigator.h"
#include "ui/shell/panel_overlay.h"
#include "ui/shell/routes.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace cadro {

using namespace std::chrono_literals;

namespace {


} // namespace

NextSessionServices &nextSessionServices()
{
    static NextSessionServices services{
        [] { return getProToolsSessionInfo(); },
        [](AppContainer &container, ScreenContext context) { return setSession(container, std::move(context)); },
    };
    return services;
}

NextSessionFlow::NextSessionFlow(QWidget *screen, AppContainer &container)
    : QObject(screen)
    , _screen(screen)
    , _ref(container)
    // The waits' token lives with the screen: an opened session's outputs are still read after
    // the dialog has closed, unless the close icon ended the waits.
    , _waits(new QObject(screen))
{
}

NextSessionFlow::~NextSessionFlow()
{
    // The screen went while the dialog was open: a dialog whose flow is gone only blocks the window.
    if (_dialog)
        QMetaObject::invokeMethod(_dialog, &QDialog::reject, Qt::QueuedConnection);
}

bool NextSessionFlow::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the dialog's own destruction sends events too, and comparing through the
    // guard casts the half-destroyed object back to a QDialog.
    if (event->type() == QEvent::KeyPress && watched == _dialog
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
        return true;
    return QObject::eventFilter(watched, event);
}

QCoro::Task<> NextSessionFlow::run()
{
    QPointer<NextSessionFlow> self(this);
    co_await proToolsRunning(_ref);
    if (!self)
        co_return;
    const Json info = co_await nextSessionServices().proToolsSessionInfo();
    if (!self)
        co_return;
    if (!takeProToolsSession(info))
        console(QStringLiteral("No Pro Tools session to read before the session dialog"));
    buildDialog();
    co_await navigatorKey().showDialog(_dialog);
}

bool NextSessionFlow::takeProToolsSession(const Json &info)
{
    QString name;
    QString path;
    int sampleRate = 0;
    int bitDepth = 0;
    try {
        name = sessionInfoText(info, "session_name");
        path = sessionInfoText(info, "session_path");
        sampleRate = info.at("sample_rate").get<int>();
        bitDepth = info.at("bit_depth").get<int>();
    } catch (const std::exception &) {
        return false;
    }
    SessionInfoNotifier &session = _ref.read(sessionInfoProvider);
    session.setSessionName(name);
    session.setSessionPath(path);
    session.setSessionSampleRate(sampleRate);
    session.setSessionBitDepth(bitDepth);
    return true;
}

void NextSessionFlow::buildDialog()
{
    const SessionDialogFrame frame = sessionDialogFrame(QStringLiteral("nextSessionDialog"));
    QDialog *dialog = frame.dialog;
    _title = frame.title;
    QWidget *tiles = frame.tiles;
    QVBoxLayout *tileColumn = frame.tileColumn;
    connect(frame.close, &QToolButton::clicked, this, &NextSessionFlow::closeByIcon);
    // A tile's task runs on while the flow lives; each one checks that after every wait.
    const QPointer<NextSessionFlow> self(this);
    QWidget *create = cadroTile(QString(), themedIcon("list-add", QStyle::SP_FileDialogNewFolder, dialog),
                                [self] { if (self) detach(self->createSession()); }, tiles);
    _createTile = create->findChild<CadroTile *>();
    tileColumn->addWidget(create);
    tileColumn->addWidget(cadroTile(QStringLiteral("Open existing session"),
                                    themedIcon("folder-open", QStyle::SP_DirOpenIcon, dialog),
                                    [self] { if (self) detach(self->openExistingSession()); }, tiles));
    _importQueueTile = cadroTile(QStringLiteral("Import queue"),
                                 themedIcon("document-import", QStyle::SP_ArrowRight, dialog),
                                 [self] { if (self) detach(self->openImportQueue()); }, tiles);
    tileColumn->addWidget(_importQueueTile);
    // Only the close icon closes it: no Escape, no click outside.
    dialog->installEventFilter(this);
    _dialog = dialog;
    redraw();
    connect(&_ref.read(utilityStatesProvider), &ChangeNotifier::changed, dialog, [this] { redraw(); });
}

void NextSessionFlow::redraw()
{
    const UtilityStates &flags = _ref.read(utilityStatesProvider);
    const bool proTools = flags.runningDaw == RunningDaws::ProTools;
    _title->setText(proTools ? QStringLiteral("Select your Pro Tools session") : QStringLiteral("Select your Logic Pro project"));
    _createTile->setText(proTools ? QStringLiteral("Create new Pro Tools session") : QStringLiteral("Create Logic Pro project"));
    _createTile->updateGeometry();
    _importQueueTile->setVisible(flags.isProtoolsSet);
}

QCoro::Task<> NextSessionFlow::createSession()
{
    if (_ref.read(utilityStatesProvider).runningDaw == RunningDaws::ProTools)
        co_await createProToolsSession();
    else
        co_await createLogicProject();
}

QCoro::Task<> NextSessionFlow::createProToolsSession()
{
    QPointer<NextSessionFlow> self(this);
    const SessionInfoNotifier &session = _ref.read(sessionInfoProvider);
    console(QStringLiteral("here {") + session.sessionName + QStringLiteral("}"));
    if (!session.sessionName.isEmpty() && session.sessionName != QLatin1String(SessionInfoNotifier::proToolsClosed))
        co_await closeSession();
    else
        co_await runOpenLogged({QStringLiteral("-a"), QStringLiteral("Pro Tools")});
    if (!self || ended())
        co_return;
    co_await newSession();
    for (;;) {
        if (!self || ended())
            co_return;
        console(QStringLiteral("looping"));
        const Json info = co_await nextSessionServices().proToolsSessionInfo();
        if (!self || ended())
            co_return;
        if (takeProToolsSession(info))
            break;
        console(QStringLiteral("error"));
        co_await delay(2s);
    }
    co_await nextSessionServices().setSession(_ref, ScreenContext(_waits, _ref.read(overlayPanelsProvider)));
    if (!self || ended())
        co_return;
    co_await focusCadro();
    if (self)
        finish();
}

QCoro::Task<> NextSessionFlow::createLogicProject()
{
    QPointer<NextSessionFlow> self(this);
    SessionInfoNotifier &session = _ref.read(sessionInfoProvider);
    session.isLoading = true;
    _logicWaiting = true;
    co_await newLogicSession();
    for (;;) {
        if (!self || ended())
            co_return;
        console(QStringLiteral("session aneme ") + session.sessionName);
        const bool ready = co_await setLogicProSessionInfo(_ref);
        if (!self || ended())
            co_return;
        if (ready)
            break;
        co_await delay(1s);
    }
    co_await setLogicProSessionInfo(_ref);
    if (!self || ended())
        co_return;
    session.isLoading = false;
    _logicWaiting = false;
    co_await focusCadro();
    if (self)
        finish();
}

QCoro::Task<> NextSessionFlow::openExistingSession()
{
    QPointer<NextSessionFlow> self(this);
    const bool proToolsSet = _ref.read(utilityStatesProvider).isProtoolsSet;
    FileDialogOptions options;
    options.extensions = proToolsSet ? QStringList{QStringLiteral("ptx"), QStringLiteral("ptxt")}
                                     : QStringList{QStringLiteral("logicx")};
    const QStringList picked = co_await platform().fileDialogs().pickFiles(options);
    if (!self || ended() || picked.isEmpty())
        co_return;
    co_await runOpenLogged({picked.first()});
    if (!self || ended())
        co_return;
    if (proToolsSet)
        detach(nextSessionServices().setSession(_ref, ScreenContext(_waits, _ref.read(overlayPanelsProvider))));
    for (;;) {
        console(QStringLiteral("looping"));
        const std::optional<CompanionSession> answer = co_await getCompanionSession();
        if (!self || ended())
            co_return;
        if (answer) {
            SessionInfoNotifier &session = _ref.read(sessionInfoProvider);
            session.setSessionName(answer->name);
            session.setSessionPath(answer->path);
            session.setSessionSampleRate(answer->sampleRate);
            session.setSessionBitDepth(answer->bitDepth);
            break;
        }
        console(QStringLiteral("error"));
        co_await delay(2s);
        if (!self || ended())
            co_return;
    }
    co_await focusCadro();
    if (self)
        finish();
}

QCoro::Task<> NextSessionFlow::openImportQueue()
{
    QPointer<NextSessionFlow> self(this);
    QPointer<QWidget> pushed = navigatorKey().pushNamed(QString::fromLatin1(multiImportScreen), _ref);
    if (!pushed)
        co_return;
    // The dialog is window-modal: it would stand in front of the pushed screen and block it.
    if (_dialog)
        _dialog->hide();
    co_await Navigator::closed(pushed);
    if (self && !ended())
        _dialog->show();
}

void NextSessionFlow::closeByIcon()
{
    // The waits end here: no further attempt, nothing more written, no second close.
    delete _waits;
    if (_logicWaiting) {
        _ref.read(sessionInfoProvider).isLoading = false;
        _logicWaiting = false;
    }
    finish();
}

void NextSessionFlow::finish()
{
    if (_ended)
        return;
    _ended = true;
    if (_dialog)
        _dialog->accept();
}

QCoro::Task<> sessionDialogProToolsBatchImport(QWidget *context, AppContainer &container)
{
    QPointer<NextSessionFlow> flow = new NextSessionFlow(context, container);
    co_await flow->run();
    if (flow)
        flow->deleteLater();
}

QCoro::Task<> clearSession(AppContainer &container)
{
    InstrumentNotifier &tracks = container.read(instrumentNotifierProvider);
    tracks.tracks = std::make_shared<InstrumentList>();
    tracks.history = Json::array();
    container.read(fileProvider).resetFiles();
    container.read(sessionInfoProvider).resetValues();
    container.read(importStateFlowProvider).notifyListeners();
    navigatorKey().pushNamed(QString::fromLatin1(homeScreen), container);
    co_return;
}

} // namespace cadro
