/*
 * Puts a session dialog flow on screen. `run` awaits the flow's preparation, then builds a frame:
 * its close icon closes the flow, its closing finishes the flow, and it holds one tile per flow
 * option. A tile click starts its option through the flow unless an option is already running or
 * the dialog has ended. The print-queue option queues the session and then opens the bounce page
 * with the frame's dialog hidden. Every flow change finishes the frame once the flow has ended and
 * shows the flow's failure.
 */
#include "ui/sessions/session_dialog.h"

#include "core/async.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/cadro_tile.h"
#include "ui/sessions/print_queue_screens.h"
#include "ui/sessions/session_dialog_frame.h"
#include "ui/sessions/session_dialogs.h"
#include "ui/shell/navigator.h"

#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadro {

namespace {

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
    // A value outside the listed kinds gives an empty name.
    return {};
}

QIcon iconOf(SessionOption::Icon icon)
{
    switch (icon) {
    case SessionOption::Icon::current:
        return appIcon(AppIcon::checkCircle);
    case SessionOption::Icon::open:
        return appIcon(AppIcon::folder);
    case SessionOption::Icon::create:
        return appIcon(AppIcon::newSession);
    case SessionOption::Icon::print:
        return appIcon(AppIcon::print);
    }
    // An unlisted icon gives a null QIcon, so the tile shows no image.
    return {};
}

} // namespace

SessionDialog::SessionDialog(SessionDialogKind kind, QWidget *screen, AppContainer &container)
    : QObject(screen)
    , _ref(container)
    , _flow(kind, container, container.read(sessionDialogServicesProvider), screen)
{
    // Connected before `run`, so changes during preparation also arrive; `showFlowState` ignores
    // them until the frame exists.
    connect(&_flow, &ChangeNotifier::changed, this, &SessionDialog::showFlowState);
}

QCoro::Task<> SessionDialog::run()
{
    QPointer<SessionDialog> self(this);
    co_await _flow.prepare();
    // The screen may be destroyed during preparation, which takes this object with it; then
    // nothing is built.
    if (!self)
        co_return;
    build();
    co_await _frame->show();
}

void SessionDialog::build()
{
    _frame = new SessionDialogFrame(dialogName(_flow.kind()), this);
    connect(_frame->closeIcon(), &QToolButton::clicked, this, [this] { _flow.close(); });
    connect(_frame, &SessionDialogFrame::closed, this, [this] { _flow.finish(); });
    layOutTiles();
}

void SessionDialog::layOutTiles()
{
    _frame->title()->setText(_flow.title());
    // The tile that was tapped may be the one going: it is removed once its click has ended.
    for (QWidget *old : _frame->tiles()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        _frame->tileColumn()->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    const QPointer<SessionDialog> self(this);
    for (const SessionOption &option : _flow.options()) {
        auto *choice = new CadroTile(option.text, iconOf(option.icon));
        // The click lambda holds a QPointer and a copy of the option, so a click that arrives
        // after the dialog is destroyed does nothing.
        connect(choice, &CadroTile::clicked, this, [self, option] {
            if (self)
                self->start(option);
        });
        QWidget *tile = cadroTile(choice, _frame->tiles());
        _frame->tileColumn()->addWidget(tile);
        // Shown now, with the old ones gone: the dialog, sized by its content, measures it once.
        tile->show();
    }
}

void SessionDialog::start(const SessionOption &option)
{
    // One option at a time: a second while one runs is ignored.
    if (_flow.running() || _flow.ended() || _frame->ended())
        return;
    // Options that ask for it rebuild the tiles from the current shared state before they run.
    if (option.refreshFirst)
        layOutTiles();
    if (option.action == SessionOption::Action::printQueue)
        detach(_flow.runOption([this] { return printQueue(); }));
    else
        detach(_flow.runOption([flow = &_flow, action = option.action] { return flow->perform(action); }));
}

void SessionDialog::showFlowState()
{
    if (!_frame)
        return;
    // Finishing the frame comes before showing the failure, so an ended flow still passes its last
    // failure text on.
    if (_flow.ended())
        _frame->finish();
    _frame->showFailure(_flow.failure());
}

QCoro::Task<> SessionDialog::printQueue()
{
    QPointer<SessionDialog> self(this);
    AppContainer &ref = _ref;
    // When nothing can be queued, the snack bar is shown and no bounce page opens.
    if (!co_await _flow.queueForPrinting()) {
        showNoSessionToQueue();
        co_return;
    }
    // If the dialog object is gone, a null dialog is passed, so the bounce page hides nothing.
    co_await openBouncePage(ref, self ? QPointer<QWidget>(_frame->dialog()) : nullptr);
}

} // namespace cadro
