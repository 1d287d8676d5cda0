/*
 * Carries out the side rail's actions on the app's shared state and the outside world, reading
 * each provider through the container it holds by reference. markModule writes the current
 * module's name into the utility states. The four open methods each build a URL and await
 * launchUrl: the account page comes from the web domain setting, and the others come from a
 * preference key with a default. signOut awaits the back-end sign-out first, so if that throws, no
 * state has changed yet.
 */
#include "flows/shell/side_bar_flow.h"

#include "core/app_container.h"
#include "core/logging.h"
#include "daw/services/manager_repository.h"
#include "flows/import/file_notifier.h"
#include "platform/backend_client.h"
#include "platform/launch_url.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "state/providers.h"

namespace cadro {

SideBarFlow::SideBarFlow(AppContainer &container)
    : _ref(container)
{
}

// Any module other than importing is stored as "Export".
void SideBarFlow::markModule(Module module)
{
    _ref.read(utilityStatesProvider)
        .setCurrentModule(module == Module::importing ? QStringLiteral("Import") : QStringLiteral("Export"));
}

QCoro::Task<> SideBarFlow::openAccount()
{
    co_await launchUrl(_ref.read(webSettingsProvider).webDomain + QStringLiteral("/account"));
}

QCoro::Task<> SideBarFlow::openManual()
{
    co_await launchUrl(webPageUrl(platform().preferences(), manualUrlKey, defaultManualUrl));
}

QCoro::Task<> SideBarFlow::openFeatureRequest()
{
    co_await launchUrl(webPageUrl(platform().preferences(), featureRequestUrlKey, defaultFeatureRequestUrl));
}

QCoro::Task<> SideBarFlow::openReportIssue()
{
    co_await launchUrl(webPageUrl(platform().preferences(), reportIssueUrlKey, defaultReportIssueUrl));
}

QCoro::Task<> SideBarFlow::signOut()
{
    co_await platform().backend().signOut();
    // Gone before anything redraws: whoever reads the lists next finds them empty.
    InstrumentNotifier &instruments = _ref.read(instrumentNotifierProvider);
    instruments.tracks = std::make_shared<InstrumentList>();
    instruments.history = Json::array();
    _ref.read(fileProvider).files = std::make_shared<FileList>();
    _ref.read(utilityStatesProvider).setCurrentModule(QStringLiteral("Import"));
    try {
        // This runs after local state is already cleared, so a failed logout request still leaves
        // the app signed out locally. Only std::exception is caught here; anything else thrown
        // propagates to the caller.
        co_await requestManager(QStringLiteral("/logout"));
    } catch (const std::exception &error) {
        qCWarning(lcApp).noquote() << QStringLiteral("Error logging out: ") + what(error);
    }
}

} // namespace cadro
