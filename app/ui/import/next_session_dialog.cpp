/*
 * Builds and runs the next-session dialog. NextSessionDialog owns a NextSessionFlow, waits for its
 * prepare step, and then builds a SessionDialogFrame with create, open and import-queue tiles.
 * Tile clicks hand an option to start, which runs it through the flow. Each flow change reaches
 * showFlowState, which finishes the frame once the flow has ended and shows the flow's failure.
 * The import-queue tile hides the dialog while the pushed batch-import screen is open, and shows
 * it again afterwards unless the flow or the frame has ended.
 */
#include "ui/import/next_session_dialog.h"

#include "core/async.h"
#include "daw/session_information.h"
#include "flows/import/import_workspace_reset.h"
#include "flows/import/track_list_queue_flow.h"
#include "state/providers.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/cadro_tile.h"
#include "ui/sessions/session_dialog_frame.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"

#include <QDialog>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadro {

std::unique_ptr<NextSessionServices> buildNextSessionServices(AppContainer &)
{
    return std::make_unique<NextSessionServices>(NextSessionServices{
        [] { return getProToolsSessionInfo(); },
        [](AppContainer &container, ScreenContext context) { return setSession(container, std::move(context)); },
    });
}

namespace {

/** The next-session reads as a session-opening flow takes them. */
SessionReads nextSessionReads(const NextSessionServices &services)
{
    // SessionReads' session setter takes a third bool that this adapter drops, so each call
    // reaches services.setSession with only the container and the context.
    return {services.proToolsSessionInfo, [setSession = services.setSession](AppContainer &container, ScreenContext context, bool) {
                return setSession(container, std::move(context));
            }};
}

} // namespace

NextSessionDialog::NextSessionDialog(QWidget *screen, AppContainer &container)
    : QObject(screen)
    , _ref(container)
    , _flow(container, nextSessionReads(container.read(nextSessionServicesProvider)), screen)
{
    connect(&_flow, &ChangeNotifier::changed, this, &NextSessionDialog::showFlowState);
}

void NextSessionDialog::start(std::function<QCoro::Task<>(NextSessionFlow &)> option)
{
    // One option at a time: a click while an option runs, or after the flow or the frame has
    // ended, is dropped rather than queued.
    if (_flow.running() || _flow.ended() || (_frame && _frame->ended()))
        return;
    // The wrapper lets runOption call the option with this dialog's own flow; the task is handed
    // to detach rather than awaited by the click handler.
    detach(_flow.runOption([flow = &_flow, option = std::move(option)] { return option(*flow); }));
}

void NextSessionDialog::showFlowState()
{
    // Flow changes can arrive during prepare, before build has made the frame; they are ignored
    // until then.
    if (!_frame)
        return;
    if (_flow.ended())
        _frame->finish();
    _frame->showFailure(_flow.failure());
}

QCoro::Task<> NextSessionDialog::run()
{
    // The dialog may be deleted while prepare is awaited, so build only runs if it still exists.
    QPointer<NextSessionDialog> self(this);
    co_await _flow.prepare();
    if (!self)
        co_return;
    build();
    // run completes only when the frame's show does, which is what the caller awaits before
    // deleting the dialog.
    co_await _frame->show();
}

void NextSessionDialog::build()
{
    _frame = new SessionDialogFrame(QStringLiteral("nextSessionDialog"), this);
    QDialog *dialog = _frame->dialog();
    QWidget *tiles = _frame->tiles();
    QVBoxLayout *tileColumn = _frame->tileColumn();
    // Both ways of closing go through the flow; its change then reaches showFlowState, which
    // finishes the frame.
    connect(_frame->closeIcon(), &QToolButton::clicked, this, [this] { _flow.close(); });
    connect(_frame, &SessionDialogFrame::closed, this, [this] { _flow.finish(); });
    // A tile's task runs on while the flow lives; each one checks that after every wait.
    const QPointer<NextSessionDialog> self(this);
    // The text starts empty because redraw fills it from the flow's createText.
    _createTile = new CadroTile(QString(), appIcon(AppIcon::newSession));
    connect(_createTile, &CadroTile::clicked, this,
            [self] { if (self) self->start([](NextSessionFlow &flow) { return flow.createSession(); }); });
    tileColumn->addWidget(cadroTile(_createTile, tiles));
    auto *open = new CadroTile(QStringLiteral("Open existing session"), appIcon(AppIcon::folder));
    connect(open, &CadroTile::clicked, this, [self] {
        if (self)
            self->start([](NextSessionFlow &flow) { return flow.openExistingSession(); });
    });
    tileColumn->addWidget(cadroTile(open, tiles));
    auto *queue = new CadroTile(QStringLiteral("Import queue"), appIcon(AppIcon::import));
    connect(queue, &CadroTile::clicked, this, [self] { if (self) detach(self->openImportQueue()); });
    _importQueueTile = cadroTile(queue, tiles);
    tileColumn->addWidget(_importQueueTile);
    redraw();
    // The dialog widget is the connection's context, so redraws stop once that widget is gone.
    connect(&_ref.read(utilityStatesProvider), &ChangeNotifier::changed, dialog, [this] { redraw(); });
}

void NextSessionDialog::redraw()
{
    _frame->title()->setText(_flow.title());
    _createTile->setText(_flow.createText());
    _createTile->updateGeometry();
    _importQueueTile->setVisible(_flow.offersImportQueue());
}

QCoro::Task<> NextSessionDialog::openImportQueue()
{
    QPointer<NextSessionDialog> self(this);
    AppContainer *ref = &_ref;
    // Shared so the push callback can record the pushed screen; it stays null if openBatchImport
    // never pushes.
    auto pushed = std::make_shared<QPointer<QWidget>>();
    co_await TrackListQueueFlow::openBatchImport(
        _ref, [ref, pushed] { *pushed = navigatorKey().pushNamed(QString::fromLatin1(multiImportScreen), *ref); },
        [self](const QString &why) {
            if (self && self->_frame)
                self->_frame->showFailure(why);
        });
    // Nothing was pushed, or the dialog is gone: the dialog is left as it stands.
    if (!self || !*pushed)
        co_return;
    // A refusal said before is over now.
    _frame->showFailure(_flow.failure());
    // The dialog is window-modal: it would stand in front of the pushed screen and block it.
    if (QDialog *dialog = _frame->dialog())
        dialog->hide();
    // Waits for the pushed screen to close; the dialog comes back only while both the flow and the
    // frame are still open.
    co_await Navigator::closed(*pushed);
    if (self && !_flow.ended() && !_frame->ended())
        _frame->dialog()->show();
}

QCoro::Task<> sessionDialogProToolsBatchImport(QWidget *context, AppContainer &container)
{
    // Guarded because the dialog is a child of `context` and can be deleted with it while run is
    // awaited.
    QPointer<NextSessionDialog> dialog = new NextSessionDialog(context, container);
    co_await dialog->run();
    if (dialog)
        dialog->deleteLater();
}

QCoro::Task<> clearSession(AppContainer &container)
{
    emptyImportWorkspace(container);
    navigatorKey().pushNamed(QString::fromLatin1(homeScreen), container);
    // The co_return makes this a coroutine although it never waits.
    co_return;
}

} // namespace cadro
