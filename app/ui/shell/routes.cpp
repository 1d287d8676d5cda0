/*
 * Binds each screen name from routes.h to a factory that builds that screen's widget. Every
 * factory passes the route's container; Home and ExportMain also get the typed arguments pushed
 * with the route, and the other screens take the container alone.
 */
#include "ui/shell/routes.h"

#include "ui/account/login.h"
#include "ui/account/onboarding.h"
#include "ui/account/sign_up.h"
#include "ui/export/export_main.h"
#include "ui/export/exported_prints.h"
#include "ui/import/home.h"
#include "ui/import/multi_import.h"
#include "ui/import/routing_page.h"
#include "ui/shell/navigator.h"

namespace cadro {

namespace {

// A route pushed without its arguments gets their defaults.
template<typename Arguments>
Arguments argumentsOf(const RouteArguments &route)
{
    // std::any_cast on a pointer gives null when the value is empty or of another type. So a push
    // of Home with no value, or with ExportMainArguments, yields HomeArguments{} with
    // openSessionDialog false instead of throwing.
    const auto *given = std::any_cast<Arguments>(&route.value);
    return given ? *given : Arguments{};
}

} // namespace

void registerRoutes(Navigator &navigator)
{
    // The names are Latin-1 constants converted to QString here, the same way callers convert them
    // for pushNamed, so the keys match.
    navigator.registerScreen(QString::fromLatin1(homeScreen), [](const RouteArguments &route) {
        return new Home(argumentsOf<HomeArguments>(route).openSessionDialog, route.container);
    });
    navigator.registerScreen(QString::fromLatin1(routingPageScreen),
                             [](const RouteArguments &route) { return new RoutingPage(route.container); });
    navigator.registerScreen(QString::fromLatin1(multiImportScreen),
                             [](const RouteArguments &route) { return new MultiImport(route.container); });
    navigator.registerScreen(QString::fromLatin1(exportMainScreen), [](const RouteArguments &route) {
        // The arguments are fetched once and spread over the constructor; without them the
        // workspace opens fresh, with no dialog and no recalled data.
        const auto arguments = argumentsOf<ExportMainArguments>(route);
        return new ExportMain(arguments.openAddPrintDialog, arguments.recalledExportData, arguments.recalledRouteOutputs,
                              route.container);
    });
    navigator.registerScreen(QString::fromLatin1(exportedPrintsScreen),
                             [](const RouteArguments &route) { return new ExportedPrints(route.container); });
    navigator.registerScreen(QString::fromLatin1(loginScreen), [](const RouteArguments &route) { return new Login(route.container); });
    navigator.registerScreen(QString::fromLatin1(signUpScreen), [](const RouteArguments &route) { return new SignUp(route.container); });
    navigator.registerScreen(QString::fromLatin1(verificationScreen),
                             [](const RouteArguments &route) { return new VerificatonScreen(route.container); });
    navigator.registerScreen(QString::fromLatin1(onboardingScreen), [](const RouteArguments &route) { return new Onboarding(route.container); });
}

} // namespace cadro
