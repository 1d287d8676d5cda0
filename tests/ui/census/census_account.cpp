// The census's screens of the account and the shell: sign-in, sign-up, the gates, the onboarding,
// the rail's account menu, the update prompt, the quit question and the alerts of links.
#include "census_world.h"

#include "core/app_container.h"
#include "state/overlay_panels.h"
#include "state/providers.h"
#include "state/utility_states.h"
#include "ui/account/check_permissions.h"
#include "ui/account/check_update.h"
#include "ui/account/login.h"
#include "ui/account/onboarding.h"
#include "ui/account/sign_up.h"
#include "ui/import/home.h"
#include "ui/shell/deep_links.h"
#include "ui/shell/quit_prompt.h"
#include "ui/shell/update_prompt.h"

#include <QDialog>

namespace cadro::test {

namespace census_account {

// Builds an onboarding screen, pushes it and jumps straight to the page index given, 0 to 3 in the
// list below.
void onboardingPage(CensusWorld &world, int page)
{
    auto *onboarding = new Onboarding(world.container);
    world.push(onboarding);
    onboarding->goToPage(page);
}

} // namespace census_account

using census_account::onboardingPage;

// Each entry pairs a capture name with a setup that brings that screen, menu or dialog to the
// front; world.waitFor, dialog and shown find their target by object name.
std::vector<CensusScreen> accountScreens()
{
    return {
        {QStringLiteral("sign-in"),
         [](CensusWorld &world) {
             auto *login = new Login(world.container);
             world.push(login);
             // The sign-in screen is captured only once its form is shown, not while it starts up.
             world.waitFor([login] { return login->content() == Login::Content::form; }, QStringLiteral("the sign-in form"));
         }},
        {QStringLiteral("sign-up"), [](CensusWorld &world) { world.push(new SignUp(world.container)); }},
        {QStringLiteral("verification"), [](CensusWorld &world) { world.push(new VerificatonScreen(world.container)); }},
        {QStringLiteral("permission gate"), [](CensusWorld &world) { world.push(new CheckPermissions(world.container)); }},
        {QStringLiteral("required update"),
         [](CensusWorld &world) {
             world.push(new CheckUpdate(QStringLiteral("https://example.com/silicon"), QStringLiteral("https://example.com/intel")));
         }},
        {QStringLiteral("onboarding welcome"), [](CensusWorld &world) { onboardingPage(world, 0); }},
        {QStringLiteral("onboarding choice"), [](CensusWorld &world) { onboardingPage(world, 1); }},
        {QStringLiteral("onboarding test material"), [](CensusWorld &world) { onboardingPage(world, 2); }},
        {QStringLiteral("onboarding loading"), [](CensusWorld &world) { onboardingPage(world, 3); }},
        {QStringLiteral("account menu"),
         [](CensusWorld &world) {
             // The account menu, update prompt, quit question and link alert are each shown over a
             // Home built with false as its first argument.
             world.push(new Home(false, world.container));
             world.menuOf(QStringLiteral("accountMenu"));
         }},
        {QStringLiteral("update prompt"),
         [](CensusWorld &world) {
             world.push(new Home(false, world.container));
             showUpdatePrompt();
         }},
        {QStringLiteral("quit question"),
         [](CensusWorld &world) {
             world.push(new Home(false, world.container));
             // The question is awaited inside a coroutine that the world starts, so the setup
             // returns while the dialog stays open for world.dialog to find.
             world.start([]() -> QCoro::Task<> {
                 co_await quitPresenter().ask(QStringLiteral("An import is running"),
                                              QStringLiteral("Quitting now stops the import of the tracks left."));
             }());
             world.dialog(QStringLiteral("quitQuestion"));
         }},
        {QStringLiteral("link alert"),
         [](CensusWorld &world) {
             world.push(new Home(false, world.container));
             showAlert(QStringLiteral("deepLinkDialog"), QStringLiteral("Hello"), QStringLiteral("Sent by a second start"));
             world.dialog(QStringLiteral("deepLinkDialog"));
         }},
        // Over the bare root: a panel floats over whatever screen shows, and covers it.
        {QStringLiteral("panels over the window"),
         [](CensusWorld &world) {
             // Inserts two panels, a progress panel of the default kind and an error panel with a
             // hint and a no-op retry, so both kinds are captured in one shot.
             OverlayPanels &panels = world.container.read(overlayPanelsProvider);
             OverlayPanel progress;
             progress.text = QStringLiteral("Reading the outputs of Pro Tools...");
             panels.insert(progress);
             OverlayPanel error;
             error.kind = OverlayPanel::Kind::error;
             error.text = QStringLiteral("Pro Tools did not answer");
             error.hint = QStringLiteral("Open Pro Tools and try again.");
             error.retry = [] {};
             panels.insert(error);
             world.shown(QStringLiteral("progressPanel"));
             world.shown(QStringLiteral("errorPanel"));
         }},
    };
}

} // namespace cadro::test
