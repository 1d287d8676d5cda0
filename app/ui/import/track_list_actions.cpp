/*
 * Starts the track list's queue actions and opens what they answer. Each public function runs its
 * step inside TrackListQueueFlow::runAction, which the other queue actions also go through, and
 * hands the answer to openQueueAnswer. That first shows any failure in a snack bar and then pushes
 * the screen, or opens and awaits the session dialog, that the answer names. A screen passed in is
 * guarded: once it is deleted, the failure still shows but nothing opens.
 */
#include "ui/import/track_list_actions.h"

#include "core/app_container.h"
#include "core/async.h"
#include "flows/import/track_list_queue_flow.h"
#include "ui/controls/app_colors.h"
#include "ui/sessions/session_dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"

#include <QPointer>
#include <QWidget>

#include <chrono>

using namespace std::chrono_literals;

namespace cadro {

namespace {

/**
 * Opens what the queue flow answered; a session dialog is waited for until it has closed, as part
 * of its action. With a screen given, nothing opens once it is gone; the failure shows all the same.
 */
QCoro::Task<> openQueueAnswer(TrackListQueueFlow::Answer answer, QPointer<QWidget> screen, bool screenGiven, AppContainer *ref)
{
    using Next = TrackListQueueFlow::Next;
    // Shown before the screen check, so the failure appears even when nothing else will open.
    if (!answer.failure.isEmpty())
        navigatorKey().showSnackBar(answer.failure, failedFill, 3s);
    // A screen passed in and since deleted stops here; with none passed, dialogs open over the
    // navigator's current screen.
    if (screenGiven && !screen)
        co_return;
    QWidget *context = screen ? screen.data() : navigatorKey().current();
    switch (answer.next) {
    case Next::nothing:
        break;
    case Next::routingPage:
        navigatorKey().pushNamed(QString::fromLatin1(routingPageScreen), *ref);
        break;
    case Next::batchImport:
        navigatorKey().pushNamed(QString::fromLatin1(multiImportScreen), *ref);
        break;
    case Next::chooseSession:
        // Dialogs are awaited, so the queue action lasts until the dialog closes.
        co_await showSessionDialog(SessionDialogKind::all, context, *ref);
        break;
    case Next::proToolsSession:
        co_await showSessionDialog(SessionDialogKind::proTools, context, *ref);
        break;
    case Next::logicSession:
        co_await showSessionDialog(SessionDialogKind::logicPro, context, *ref);
        break;
    case Next::noDawSession:
        co_await showSessionDialog(SessionDialogKind::none, context, *ref);
        break;
    case Next::freshHomeAsking:
        navigatorKey().pushNamed(QString::fromLatin1(homeScreen), *ref);
        // Two Homes: a plain one, then one with HomeArguments{true} above it.
        navigatorKey().pushNamed(QString::fromLatin1(homeScreen), *ref, HomeArguments{true});
        break;
    }
}

} // namespace

void trackListImportOrRouting(QWidget *screen, AppContainer &container)
{
    AppContainer *ref = &container;
    const QPointer<QWidget> guarded(screen);
    // Recorded apart from the pointer, since a null QPointer cannot tell "none given" from
    // "deleted since".
    const bool screenGiven = screen != nullptr;
    detach(TrackListQueueFlow::runAction(container, [ref, guarded, screenGiven]() -> QCoro::Task<> {
        TrackListQueueFlow flow(*ref);
        const QPointer<QWidget> screen = guarded;
        const TrackListQueueFlow::Answer answer
            = co_await flow.importOrRouting(screen ? screen.data() : navigatorKey().current());
        co_await openQueueAnswer(answer, screen, screenGiven, ref);
    }));
}

void trackListNext(QWidget *screen, AppContainer &container)
{
    AppContainer *ref = &container;
    const QPointer<QWidget> guarded(screen);
    detach(TrackListQueueFlow::runAction(container, [ref, guarded]() -> QCoro::Task<> {
        const QPointer<QWidget> screen = guarded;
        // next answers at once, without a wait; passing false means a deleted screen falls back to
        // the current one instead of stopping.
        co_await openQueueAnswer(TrackListQueueFlow(*ref).next(), screen, false, ref);
    }));
}

void trackListAddToQueue(AppContainer &container)
{
    AppContainer *ref = &container;
    detach(TrackListQueueFlow::runAction(container, [ref]() -> QCoro::Task<> {
        TrackListQueueFlow flow(*ref);
        // With no screen, any dialog opens over the navigator's current screen.
        co_await openQueueAnswer(co_await flow.addToQueue(), nullptr, false, ref);
    }));
}

void trackListClear(AppContainer &container)
{
    AppContainer *ref = &container;
    detach(TrackListQueueFlow::runAction(container, [ref]() -> QCoro::Task<> {
        TrackListQueueFlow(*ref).clear();
        // Home is pushed as a new screen once the flow has cleared.
        navigatorKey().pushNamed(QString::fromLatin1(homeScreen), *ref);
        co_return;
    }));
}

} // namespace cadro
