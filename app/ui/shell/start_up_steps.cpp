#include "ui/shell/start_up_steps.h"

#include "core/app_container.h"
#include "core/async.h"
#include "daw/services/companion_programs.h"
#include "platform/folder_rights.h"
#include "platform/permissions.h"
#include "platform/platform.h"
#include "state/save_session_crypto.h"
#include "ui/controls/app_colors.h"
#include "ui/shell/deep_links.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"
#include "ui/shell/update_prompt.h"

#include <chrono>
#include <memory>

namespace cadro {

namespace {

// A companion folder Cadro may not run from is told over whatever screen shows, not only logged:
// without its companion Cadro cannot import.
QCoro::Task<> startCompanion()
{
    try {
        co_await initLocalServer(platform().backend());
    } catch (const ForeignFolder &error) {
        navigatorKey().showSnackBar(QString::fromUtf8(error.what()), failedFill, std::chrono::seconds(30));
    }
}

} // namespace

StartUpSteps accountStartUpSteps(AppContainer &container)
{
    // The container lives for the whole run, so the steps may keep it.
    AppContainer *shared = &container;
    StartUpSteps steps;
    steps.requestAutomationPermissions = &cadro::requestAutomationPermissions;
    steps.requestAssistiveAccess = &cadro::requestAssistiveAccess;
    steps.checkAccessibilityPermissions = &cadro::checkAccessibilityPermissions;
    steps.initLocalServer = &startCompanion;
    steps.restartLocalServer = [] { return cadro::restartLocalServer(platform().backend()); };
    steps.managerKeepAlive = &cadro::managerCadroManager;
    steps.runUpdater = &cadro::runCadroUpdater;
    auto subscription = std::make_shared<std::unique_ptr<DeepLinkSubscription>>();
    steps.initDeepLinks = [subscription, shared](DeepLinkSource &source) {
        *subscription = std::make_unique<DeepLinkSubscription>(source, *shared);
        detach(saveSessionCryptoContinuosly());
    };
    steps.cancelDeepLinks = [subscription] { subscription->reset(); };
    steps.createHome = [shared] { return navigatorKey().makeNamed(QString::fromLatin1(loginScreen), *shared); };
    return steps;
}

} // namespace cadro
