#pragma once

#include "core/export/export_data_model.h"
#include "core/route_output.h"

#include <QString>

#include <memory>

namespace cadro {

class Navigator;

// The screens flows and screens open by name, and the arguments each one takes. The table that
// makes them is registerRoutes; a screen never constructs another's class.

/** The import start screen; HomeArguments. */
inline constexpr auto homeScreen = "Home";
/** The routing page. */
inline constexpr auto routingPageScreen = "RoutingPage";
/** The batch import of the queued sessions. */
inline constexpr auto multiImportScreen = "MultiImport";
/** The export workspace; ExportMainArguments. */
inline constexpr auto exportMainScreen = "ExportMain";
/** The bounce page over the export queue. */
inline constexpr auto exportedPrintsScreen = "ExportedPrints";
/** Sign-in, taking the back-end's session as it is. */
inline constexpr auto loginScreen = "Login";
inline constexpr auto signUpScreen = "SignUp";
inline constexpr auto verificationScreen = "VerificatonScreen";
inline constexpr auto onboardingScreen = "Onboarding";

struct HomeArguments
{
    bool openSessionDialog = false;
};

struct ExportMainArguments
{
    bool openAddPrintDialog = false;
    /** A queued session's copy to recall, with its routes; none for a fresh workspace. */
    ExportDataRef recalledExportData;
    std::shared_ptr<RouteList> recalledRouteOutputs;
};

/** Registers every named screen on `navigator`. */
void registerRoutes(Navigator &navigator);

} // namespace cadro
