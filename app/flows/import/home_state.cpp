/*
 * Runs the import start screen's start-up activities and the administrator start of the companion
 * server. initState launches them as detached coroutines, and each one checks a QPointer to the
 * state after every await, so work that outlives the screen returns without touching it. Results
 * land in public flags (serverRunning, warmUpTimedOut, preferencesSet), followed by
 * notifyListeners, for the screen to read. buildHomeServices supplies the real DAW and companion
 * calls behind HomeServices.
 */
#include "flows/import/home_state.h"

#include "core/async.h"
#include "core/in_flight_limit.h"
#include "core/logging.h"
#include "daw/daw_presence_monitor.h"
#include "daw/import_ledger.h"
#include "daw/services/companion_programs.h"
#include "daw/services/installed_versions.h"
#include "daw/services/local_server_repository.h"
#include "daw/services/manager_repository.h"
#include "daw/session_information.h"
#include "flows/import/unfinished_imports_notice.h"
#include "platform/platform.h"
#include "platform/process_runner.h"
#include "state/import_preferences.h"
#include "state/providers.h"
#include "state/usage_reports.h"

#include <QPointer>
#include <QTimer>

#include <chrono>

namespace cadro {

using namespace std::chrono_literals;

std::unique_ptr<HomeServices> buildHomeServices(AppContainer &)
{
    // Aggregate initialisation fills runningDaw, presenceMonitor, startServerAsAdministrator and
    // companionPortHolder in that order, so the lambdas must stay in field order.
    return std::make_unique<HomeServices>(HomeServices{
        [](AppContainer &container) { return getRunningDaw(container); },
        [](ScreenContext context, AppContainer &container) {
            return perpetualCheckProtools(std::move(context), container);
        },
        [] { return runCommandAsSudo(); },
        [] { return checkCompanionPort(); },
    });
}

HomeState::HomeState(QObject *screen, bool openSessionDialog, AppContainer &container, HomeServices services,
                     HomePresenter presenter)
    : ChangeNotifier(screen)
    , _screen(screen)
    , _openSessionDialog(openSessionDialog)
    , _ref(container)
    , _services(std::move(services))
    , _presenter(std::move(presenter))
{
    // A drop's requests may find another program at the port later on; the screen says so then.
    connect(&companionPortWatch(), &ChangeNotifier::changed, this, &HomeState::notifyListeners);
}

QString HomeState::companionPortTaken() const
{
    return companionPortTakenNotice();
}

HomeState::~HomeState()
{
    // The flag is shared with the running walks, whose own copies keep it alive after this state
    // is gone, so they still see the cancel.
    _walksCancelled->store(true);
}

void HomeState::initState()
{
    // Runs synchronously, before any of the detached activities starts.
    tellOfUnfinishedImports();
    detach(initManagerModule());
    detach(initWarmUp());
    detach(initAll());
    detach(_services.presenceMonitor(ScreenContext(_screen, _ref.read(overlayPanelsProvider)), _ref));
}

void HomeState::tellOfUnfinishedImports()
{
    // The queued sessions, and with them the cards that could retry, are gone after a restart.
    if (!_presenter.tellUnfinishedImports)
        return;
    // The presenter is checked first, so with no way to tell the user, the unfinished entries are
    // left in the ledger.
    if (const auto notice = unfinishedImportsNotice(_ref.read(importLedgerProvider).takeUnfinishedFromEarlierStart()))
        _presenter.tellUnfinishedImports(notice->title, notice->message);
}

QCoro::Task<> HomeState::initManagerModule()
{
    detach(sendScreenToPostHog(QStringLiteral("Import Screen"), _ref));
    // A failed request is only logged; the screen is not told.
    try {
        const QByteArray data = co_await requestManager(QStringLiteral("/module?module=import"));
        qCInfo(lcApp).noquote() << QString::fromUtf8(data);
    } catch (const std::exception &e) {
        qCWarning(lcApp).noquote() << QStringLiteral("Error: ") + QString::fromUtf8(e.what());
    }
}

QCoro::Task<> HomeState::initWarmUp()
{
    // The timer is this state's child, so it goes with the screen.
    _warmUpTimer = new QTimer(this);
    _warmUpTimer->setInterval(scaled(1s));
    connect(_warmUpTimer, &QTimer::timeout, this, [this] {
        // The counter starts at 0, so warmUpTimedOut is set on the 25th tick and the timer stops
        // there.
        if (++_warmUpTicks > 24) {
            warmUpTimedOut = true;
            _warmUpTimer->stop();
        }
    });
    _warmUpTimer->start();
    co_await warmUpcheck();
}

QCoro::Task<> HomeState::warmUpcheck()
{
    QPointer<HomeState> self(this);
    const QString probe = QStringLiteral("nc -z 0.0.0.0 %1").arg(companionServerPort());
    while (!serverRunning) {
        bool answered = false;
        CompanionPortHolder holder = CompanionPortHolder::unknown;
        try {
            // turn lives to the end of the try block, so the probe and the holder question both
            // run within one turn of the companion request limit.
            const auto turn = co_await companionRequestLimit().acquire();
            const ProcessResult result =
                co_await platform().processRunner().run(commandRequest(QStringLiteral("sh"), {QStringLiteral("-c"), probe}));
            answered = result.exitCode == 0;
            // Something listens: it must show it is Cadro's companion before it counts as one.
            if (answered)
                holder = co_await _services.companionPortHolder();
        } catch (const std::exception &e) {
            qCWarning(lcApp).noquote() << QStringLiteral("Error: ") + QString::fromUtf8(e.what());
        }
        if (!self)
            co_return;
        // A failed probe or an exception leaves holder at unknown, so that pass counts as not
        // running.
        answered = answered && holder == CompanionPortHolder::companion;
        serverRunning = answered;
        qCInfo(lcApp).noquote() << (answered ? QStringLiteral("Server is running") : QStringLiteral("Server is not running"));
        notifyListeners();
        // One probe about each second; while the state lives, the loop ends only once the
        // companion answers.
        co_await delay(1s);
        if (!self)
            co_return;
    }
    // Once the server runs, a timeout reported earlier is withdrawn.
    warmUpTimedOut = false;
    notifyListeners();
}

QCoro::Task<> HomeState::initAll()
{
    QPointer<HomeState> self(this);
    // The container is taken before the awaits, so the calls below reach it without going through
    // this.
    AppContainer &ref = _ref;
    co_await getPreferences();
    if (!self)
        co_return;
    co_await getDawInstalled(ref);
    if (!self)
        co_return;
    co_await _services.runningDaw(ref);
    if (!self)
        co_return;
    // Starts only after the running DAW was probed, because checkimport reads that result.
    detach(checkimport());
}

QCoro::Task<> HomeState::getPreferences()
{
    QPointer<HomeState> self(this);
    const bool confirmed = co_await loadImportPreferences(_ref);
    if (!self)
        co_return;
    preferencesSet = confirmed;
    notifyListeners();
}

QCoro::Task<> HomeState::checkimport()
{
    if (!_openSessionDialog)
        co_return;
    // With no probe result the optional is empty: neither comparison holds, and no dialog opens.
    const std::optional<RunningDaws> runningDaw = _ref.read(utilityStatesProvider).runningDaw;
    if (soleRunningDaw(runningDaw))
        _presenter.openNextSessionDialog();
    else if (runningDaw == RunningDaws::None || runningDaw == RunningDaws::Both)
        _presenter.openSessionDialogAll();
}

QCoro::Task<> HomeState::checkRoot()
{
    try {
        co_await _services.startServerAsAdministrator();
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        qCWarning(lcApp).noquote() << QStringLiteral("Error: ") + text;
        // The error text goes to the screen unchanged.
        emit failed(text);
    }
}

} // namespace cadro
