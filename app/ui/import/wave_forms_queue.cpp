// The track list's queue actions: "Import" with routing off, "Next" and "Add to queue".

#include "ui/import/wave_forms_state.h"

#include "core/async.h"
#include "core/logging.h"
#include "daw/session_information.h"
#include "platform/backend_client.h"
#include "platform/platform.h"
#include "state/providers.h"
#include "state/usage_reports.h"
#include "daw/import_packing.h"
#include "ui/import/next_session_dialog.h"
#include "ui/sessions/session_dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"

#include <QPointer>

namespace cadro {

namespace {

// Prefix for the log lines only; the snack bar uses its own wording without it.
const QString queueFailure = QStringLiteral("ERROR: Failed to add session to import queue: ");

// Shows the error in red at the foot of the current screen for three seconds.
void showQueueFailure(const QString &error)
{
    navigatorKey().showSnackBar(QStringLiteral("Failed to add session to queue: ") + error, QColor(Qt::red),
                                std::chrono::seconds(3));
}

} // namespace

bool WaveFormsState::isImportBusy() const
{
    return importFlow().processing || importFlow().isStereoToMonoInImport || _ref.read(sessionInfoProvider).isLoading;
}

// A false result from packing is turned into an exception, so a missing session and a thrown error
// share one log-and-snack-bar path. The next screen is chosen only if the state still exists
// afterwards.
QCoro::Task<> WaveFormsState::importWithoutRouting()
{
    // The state may be deleted during any of the awaits below; `self` is checked before the
    // state's screen or the navigator is used.
    QPointer<WaveFormsState> self(this);
    AppContainer &ref = _ref;
    // Taken before the awaits; if that widget is gone by then, the dialog falls back to the
    // navigator's current screen.
    QPointer<QWidget> screen = qobject_cast<QWidget *>(parent());
    // A failed probe stores nothing: the last known value stays.
    co_await getRunningDaw(ref);
    try {
        if (!co_await packAndQueueImportSession(ref, queueDaw(ref)))
            throw std::runtime_error(noSessionToQueue);
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        qCWarning(lcApp).noquote() << queueFailure + text;
        showQueueFailure(text);
    }
    if (!self)
        co_return;
    // Read after queueing, so this is the value from the probe above, or the last known one if
    // that probe failed.
    const std::optional<RunningDaws> running = ref.read(utilityStatesProvider).runningDaw;
    if (soleRunningDaw(running)) {
        co_await Navigator::closed(navigatorKey().pushNamed(QString::fromLatin1(multiImportScreen), ref));
    } else if (running == RunningDaws::None || running == RunningDaws::Both) {
        sessionDialogAll(screen ? screen.data() : navigatorKey().current(), ref);
    }
}

// Each of Pro Tools, Logic, none and both opens its own session dialog; an empty optional matches
// none of the four and opens nothing.
void WaveFormsState::handleNext()
{
    const std::optional<RunningDaws> running = _ref.read(utilityStatesProvider).runningDaw;
    qCInfo(lcApp).noquote() << QStringLiteral("current daw is ") + runningDawsKey(running);
    QWidget *screen = qobject_cast<QWidget *>(parent());
    if (!screen)
        screen = navigatorKey().current();
    if (running == RunningDaws::ProTools)
        sessionDialogProTools(screen, _ref);
    else if (running == RunningDaws::Logic)
        sessionDialogLogicPro(screen, _ref);
    else if (running == RunningDaws::None)
        sessionDialogNone(screen, _ref);
    else if (running == RunningDaws::Both)
        sessionDialogAll(screen, _ref);
}

// The coroutine captures only the container, not `this`, so it keeps running after the list's
// state is deleted.
void WaveFormsState::handleAddToQueue()
{
    detach([](AppContainer *ref) -> QCoro::Task<> {
        sendBrevoEventOfSignedInUser(QStringLiteral("import_add_to_queue_clicked"));
        try {
            // Without a session to queue the workspace stays as it is, so nothing is lost.
            if (!co_await packAndQueueImportSession(*ref, queueDaw(*ref))) {
                // An empty result is logged and shown; an exception below is only logged, with no
                // snack bar.
                qCWarning(lcApp).noquote() << queueFailure + QString::fromLatin1(noSessionToQueue);
                showQueueFailure(QString::fromLatin1(noSessionToQueue));
                co_return;
            }
            // The workspace is cleared only after a successful queue, then the home screen is
            // pushed.
            co_await clearSession(*ref);
            navigatorKey().pushNamed(QString::fromLatin1(homeScreen), *ref, HomeArguments{true});
        } catch (const std::exception &error) {
            qCWarning(lcApp).noquote() << queueFailure + QString::fromUtf8(error.what());
        }
    }(&_ref));
}

} // namespace cadro
