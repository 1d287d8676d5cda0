// The census's screens of the settings: both tabs of the import settings with their menus and
// palettes, the restore alert, the strip-silence and stereo-to-mono dialogs, the instruments
// editor with an alert, and the export categories with their menus.
#include "census_world.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/route_output.h"
#include "state/import_preferences.h"
#include "state/providers.h"
#include "state/utility_states.h"
#include "support/print_session.h"
#include "support/test_support.h"
#include "ui/import/home.h"
#include "ui/settings/custom_instruments.h"
#include "ui/settings/export_settings_dialog.h"
#include "ui/settings/settings_dialog.h"
#include "ui/settings/stereo_mono_dialog.h"
#include "ui/settings/strip_silence_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QVariantAnimation>

namespace cadro::test {

namespace census_settings {

void givenRoutes(AppContainer &container)
{
    RouteOutputNotifier &routes = container.read(routeOutputProvider);
    // These are the same four routes, two of type "out" and two of type "bus", that
    // census_import's givenWorkspace adds.
    for (const auto &[name, type] : {std::pair{"Active. Out 1-2", "out"}, std::pair{"Active. Out 3-4", "out"},
                                     std::pair{"Active. Drums Bus", "bus"}, std::pair{"Active. Vox Bus", "bus"}})
        routes.routeOutputs->push_back(std::make_shared<RouteOutput>(QString::fromLatin1(name), QString::fromLatin1(type)));
    *routes.exportOutputs = *routes.routeOutputs;
}

/** The import settings over the bare root, with the template categories and the DAW's routes. */
QDialog *settings(CensusWorld &world, RunningDaws running = RunningDaws::ProTools)
{
    // Only RunningDaws::Logic maps to Daw::Logic. Every other running DAW, including the default,
    // gives Daw::ProTools.
    world.container.read(utilityStatesProvider).runningDaw = running;
    world.container.read(utilityStatesProvider).currentDaw = running == RunningDaws::Logic ? Daw::Logic : Daw::ProTools;
    // Preferences are loaded before the routes are added and before the dialog opens.
    run(loadImportPreferences(world.container));
    givenRoutes(world.container);
    // Over the import workspace, as its top bar opens them.
    world.push(new Home(false, world.container));
    // The settings task runs detached. The returned dialog is null if no visible "settingsDialog"
    // opens within the five second wait.
    world.start(showSettings(world.container));
    return world.dialog(QStringLiteral("settingsDialog"));
}

/** Once the row that opens its palette has grown to its height: the rows below move with it. */
void openedUp(CensusWorld &world)
{
    // The wait ends once no child QVariantAnimation named "categoryRowResize" is left under the
    // window. If that animation was never made, it ends at once.
    world.waitFor([&world] { return !world.window.findChild<QVariantAnimation *>(QStringLiteral("categoryRowResize")); },
                  QStringLiteral("the category row opens up"));
}

QDialog *moduleTab(CensusWorld &world)
{
    QDialog *dialog = settings(world);
    // Index 1 is the second tab. Nothing changes when there is no dialog or no tab widget.
    if (auto *tabs = dialog ? dialog->findChild<QTabWidget *>() : nullptr)
        tabs->setCurrentIndex(1);
    return dialog;
}

QDialog *instrumentsEditor(CensusWorld &world)
{
    settings(world);
    // The instruments editor opens from the "instrumentsCell" button inside the settings dialog
    // made just above.
    world.click(QStringLiteral("instrumentsCell"));
    return world.dialog(QStringLiteral("customInstrumentsDialog"));
}

QDialog *exportSettings(CensusWorld &world)
{
    // Unlike settings, this helper neither loads preferences nor pushes a Home: the export dialog
    // opens straight over the root.
    givenRoutes(world.container);
    givenExportCategories(world.container, 4);
    // The dialog is started only after the routes and categories are in the container.
    world.start(showExportSettings(world.container));
    return world.dialog(QStringLiteral("exportSettingsDialog"));
}

} // namespace census_settings

using namespace census_settings;

std::vector<CensusScreen> settingsScreens()
{
    return {
        {QStringLiteral("settings, import track"), [](CensusWorld &world) { settings(world); }},
        {QStringLiteral("settings, import track, Logic Pro"), [](CensusWorld &world) { settings(world, RunningDaws::Logic); }},
        {QStringLiteral("settings, preset menu"),
         [](CensusWorld &world) {
             settings(world);
             world.menuOf(QStringLiteral("presetMenuButton"));
         }},
        {QStringLiteral("settings, Pro Tools palette"),
         [](CensusWorld &world) {
             settings(world);
             // Both palette screens click the same "colorCell". The picker they wait for is
             // "InstrumentColorPicker" under Pro Tools and "InstrumentColorPickerLogic" under
             // Logic.
             world.click(QStringLiteral("colorCell"));
             world.shown(QStringLiteral("InstrumentColorPicker"));
             openedUp(world);
         }},
        {QStringLiteral("settings, Logic Pro palette"),
         [](CensusWorld &world) {
             settings(world, RunningDaws::Logic);
             world.click(QStringLiteral("colorCell"));
             world.shown(QStringLiteral("InstrumentColorPickerLogic"));
             openedUp(world);
         }},
        {QStringLiteral("settings, category route menu"),
         [](CensusWorld &world) {
             settings(world);
             world.menuOf(QStringLiteral("selectRoutingButton"));
         }},
        {QStringLiteral("settings, category outputs"),
         [](CensusWorld &world) {
             settings(world);
             // menuOf returns null when the button never shows; submenu then returns null too.
             QMenu *menu = world.menuOf(QStringLiteral("selectRoutingButton"));
             world.submenu(menu, QStringLiteral("Output"));
         }},
        {QStringLiteral("settings, delete category"),
         [](CensusWorld &world) {
             settings(world);
             // "deleteCategory" is searched for over the whole window, not only inside the dialog.
             world.menuOf(QStringLiteral("deleteCategory"));
         }},
        {QStringLiteral("settings, module"), [](CensusWorld &world) { moduleTab(world); }},
        {QStringLiteral("settings, restore alert"),
         [](CensusWorld &world) {
             QDialog *dialog = moduleTab(world);
             // The button is found by its object name, so "Restore to default" must be that name.
             // The search is limited to the settings dialog.
             world.click(QStringLiteral("Restore to default"), dialog);
             world.dialog(QStringLiteral("restoreSettingsAlert"));
         }},
        {QStringLiteral("strip silence, Pro Tools"),
         [](CensusWorld &world) {
             world.start(showStripSilenceOverlay(world.container));
             world.dialog(QStringLiteral("stripSilenceDialog"));
         }},
        {QStringLiteral("strip silence, Logic Pro"),
         [](CensusWorld &world) {
             world.start(showStripSilenceLogicOverlay(world.container));
             world.dialog(QStringLiteral("stripSilenceDialog"));
         }},
        {QStringLiteral("stereo-to-mono"),
         [](CensusWorld &world) {
             world.start(showStereoMonoConversionOverlay(world.container));
             world.dialog(QStringLiteral("stereoMonoDialog"));
         }},
        {QStringLiteral("instruments, default"), [](CensusWorld &world) { instrumentsEditor(world); }},
        {QStringLiteral("instruments, custom"),
         [](CensusWorld &world) {
             QDialog *editor = instrumentsEditor(world);
             // The editor's second tab is selected before "addNew" is clicked. If the tab widget
             // is missing, the click happens on whichever tab is showing.
             if (auto *tabs = editor ? editor->findChild<QTabWidget *>(QStringLiteral("instrumentTabs")) : nullptr)
                 tabs->setCurrentIndex(1);
             world.click(QStringLiteral("addNew"), editor);
             // "deleteInstrument" is looked for only inside the editor, after the new entry has
             // been added.
             world.shown(QStringLiteral("deleteInstrument"), editor);
         }},
        {QStringLiteral("settings alert"),
         [](CensusWorld &world) {
             settings(world);
             // The coroutine lambda is called on the spot, and the resulting task goes to start.
             // Its container argument is not used inside.
             world.start([](AppContainer *) -> QCoro::Task<> {
                 // The alert gets one button, "Close", paired with true.
                 co_await settingsAlert(QStringLiteral("settingsNotSaved"), QStringLiteral("Settings not saved"),
                                        QStringLiteral("The import settings were not saved: the settings file cannot be "
                                                       "written. Check that the disk has room."),
                                        {{QStringLiteral("Close"), true}});
             }(&world.container));
             world.dialog(QStringLiteral("settingsNotSaved"));
         }},
        {QStringLiteral("export settings"), [](CensusWorld &world) { exportSettings(world); }},
        {QStringLiteral("export settings, preset menu"),
         [](CensusWorld &world) {
             exportSettings(world);
             world.menuOf(QStringLiteral("exportPresetMenu"));
         }},
        {QStringLiteral("export settings, route menu"),
         [](CensusWorld &world) {
             QDialog *dialog = exportSettings(world);
             // The route menu is looked for inside the export dialog. The delete menu below is
             // searched over the whole window.
             world.menuOf(QStringLiteral("selectOutputCategory"), dialog);
         }},
        {QStringLiteral("export settings, delete category"),
         [](CensusWorld &world) {
             exportSettings(world);
             world.menuOf(QStringLiteral("deleteCategory"));
         }},
    };
}

} // namespace cadro::test
