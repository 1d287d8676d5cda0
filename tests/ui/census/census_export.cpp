// The census's screens of the export side: the workspace with its prints, queue panel and menus,
// the print dialog, the print settings of both DAWs, the Samply picker in both states with its
// small dialogs, and the bounce page.
#include "census_world.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/cadro_session.h"
#include "core/export/audio_format_list.h"
#include "core/export/export_data_model.h"
#include "core/export/print_model.h"
#include "core/route_output.h"
#include "flows/export/export_main_state.h"
#include "flows/export/exported_prints_state.h"
#include "flows/export/print_edit_flow.h"
#include "flows/export/samply_projects.h"
#include "flows/sessions/queued_session_switch.h"
#include "platform/samply_token.h"
#include "state/providers.h"
#include "state/utility_states.h"
#include "state/web_settings.h"
#include "support/print_session.h"
#include "support/test_support.h"
#include "ui/export/add_or_edit_print_dialog.h"
#include "ui/export/category_decision_dialog.h"
#include "ui/export/export_main.h"
#include "ui/export/exported_prints.h"
#include "ui/export/print_audio_format_section.h"
#include "ui/export/print_settings_dialog.h"
#include "ui/export/samply_dialogs.h"
#include "ui/export/samply_filesystem.h"

#include <QDialog>
#include <QTest>

namespace cadro::test {

namespace census_export {

// Adds a print to the export model. Session tracks whose names are in tracks are copied, and only
// the copies are marked selected. Names not found among the session tracks add nothing. The new
// print's first argument is the count of prints before it, so the four prints in
// givenExportSession get 0 to 3 when the model starts empty.
PrintRef print(AppContainer &container, const QString &name, bool individual, bool solo, bool favorite, QStringList tracks)
{
    ExportDataModel &model = container.read(exportProvider);
    TrackList chosen;
    for (const TrackRef &track : *model.sessionTracks) {
        if (tracks.contains(track->name)) {
            auto copy = track->copyWith();
            copy->selected = true;
            chosen.push_back(copy);
        }
    }
    PrintOptions options;
    options.isSetSoloExport = solo;
    options.favorite = favorite;
    // individual goes to the stereo format model, which gives the third print its individual
    // format.
    auto made = std::make_shared<PrintModel>(int(model.prints.size()), name, std::make_shared<FormatModel>(Channel::stereo, individual),
                                             chosen, true, options);
    model.prints.push_back(made);
    return made;
}

/** The demo's session in Pro Tools: its tracks and buses, two export categories and four prints. */
void givenExportSession(AppContainer &container, RunningDaws running = RunningDaws::ProTools)
{
    // Only RunningDaws::Logic maps to Daw::Logic; every other value, None included, sets
    // Daw::ProTools.
    UtilityStates &flags = container.read(utilityStatesProvider);
    flags.runningDaw = running;
    flags.currentDaw = running == RunningDaws::Logic ? Daw::Logic : Daw::ProTools;
    flags.currentModule = QStringLiteral("Export");
    SessionInfoNotifier &session = container.read(sessionInfoProvider);
    session.sessionName = QStringLiteral("Demo Song");
    session.sessionPath = QStringLiteral("/Sessions/Demo Song/Demo Song.ptx");
    session.setSessionSampleRate(48000);
    session.setSessionBitDepth(24);
    givenPrintSession(container);
    // Inserts the output at the front of the export outputs, so it is listed first.
    container.read(routeOutputProvider).exportOutputs->insert(container.read(routeOutputProvider).exportOutputs->begin(),
                                                              std::make_shared<RouteOutput>(QStringLiteral("Out 1-2"), QStringLiteral("out")));
    // The names must be tracks that givenPrintSession put in the session, or the print gets no
    // tracks; the last print's long name makes the table shorten it.
    print(container, QStringLiteral("Drums stem"), false, true, true, {QStringLiteral("T3"), QStringLiteral("T4")});
    print(container, QStringLiteral("Instrumental"), false, false, false, {QStringLiteral("T7"), QStringLiteral("T8")});
    print(container, QStringLiteral("Stems"), true, true, false, {QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T5")});
    print(container, QStringLiteral("A print with a name long enough to be shortened in the table"), false, true, false,
          {QStringLiteral("T1")});
}

/** The export workspace over the demo's session; its start-up reads nothing, the outputs being known. */
QWidget *exportWorkspace(CensusWorld &world, RunningDaws running = RunningDaws::ProTools)
{
    // The session is set before the workspace is built, and the three categories are added only
    // after printRow0 has shown.
    givenExportSession(world.container, running);
    auto *workspace = new ExportMain(false, nullptr, nullptr, world.container);
    world.push(workspace);
    world.shown(QStringLiteral("printRow0"));
    givenExportCategories(world.container, 3);
    return workspace;
}

/** Two sessions in the export queue, each with the workspace's prints. */
void givenExportQueue(AppContainer &container)
{
    const ExportDataModel &model = container.read(exportProvider);
    // Each queued session gets its own copy of the current export data through a JSON round trip,
    // made from the workspace's model.
    for (const char *name : {"Second Song", "Third Song With A Longer Name"}) {
        auto data = ExportDataModel::fromJson(model.toJson());
        container.read(exportSessionStateProvider)
            .addSession(std::make_shared<CadroSession>(QString::fromLatin1(name),
                                                       QStringLiteral("/Sessions/%1/%1.ptx").arg(QString::fromLatin1(name)),
                                                       Daw::ProTools, data));
    }
}

QDialog *printSettings(CensusWorld &world, RunningDaws running = RunningDaws::ProTools)
{
    QWidget *workspace = exportWorkspace(world, running);
    world.start(showPrintPreparationDialog(workspace, world.container));
    return world.dialog(QStringLiteral("printSettingsDialog"));
}

void givenSamply(AppContainer &container, bool signedIn)
{
    container.read(webSettingsProvider).setSamply(true, QStringLiteral("https://samply.example/auth/partner/samply"),
                                                  QStringLiteral("https://api.samply.example"));
    run(writeSamplyToken(signedIn ? QStringLiteral("census-samply-token") : QString()));
    // The project loader ignores its argument and returns three projects; the third has only an
    // id, with no name or creator.
    container.read(samplyProjectsProvider).setLoader([](QString) -> QCoro::Task<Json> {
        co_return Json::array({Json{{"id", "p1"}, {"name", "Demo Song mixes"}, {"creator", Json{{"displayName", "Demo User"}}}},
                               Json{{"id", "p2"}, {"name", "Album masters, second round with notes"},
                                    {"creator", Json{{"displayName", "A collaborator with a long name"}}}},
                               Json{{"id", "p3"}}});
    });
    ExportDataModel &model = container.read(exportProvider);
    // Only a signed-in world preselects project p1 in the export model.
    if (signedIn) {
        model.setSamplyProjectID(QStringLiteral("p1"));
        model.setSamplyProjectName(QStringLiteral("Demo Song mixes"));
    }
}

// Builds the print settings over the workspace, then opens the picker from there.
QDialog *samplyPicker(CensusWorld &world, bool signedIn)
{
    givenSamply(world.container, signedIn);
    printSettings(world);
    world.start(showSamplyFilesystem(world.container));
    return world.dialog(QStringLiteral("samplyFilesystem"));
}

/** The bounce page with the first session's prints under way: one bounced, one uploading, the rest queued. */
void bouncePage(CensusWorld &world)
{
    givenSamply(world.container, true);
    exportWorkspace(world);
    givenExportQueue(world.container);
    // openSession never finishes: it waits an hour at a time without end, so the walk stays at
    // opening the first session until the state below is set by hand.
    world.container.read(queuedSessionServicesProvider).openSession = [](QString, Daw) -> QCoro::Task<> {
        for (;;)
            co_await delay(std::chrono::hours(1));
    };
    // The print settings' two formats, which the rows show as chips.
    AudioFormatList &formats = world.container.read(exportAudioFormatsProvider);
    // Two formats, and only the second set to 48000, so the rows' chips show two different
    // formats.
    formats.addAudioFormat();
    formats.addAudioFormat();
    formats.audioFormats.back()->setSampleRate(48000);
    world.container.read(exportProvider).setMultipleAudioFormats(formats.audioFormats);
    auto *page = new ExportedPrints(world.container);
    world.push(page);
    ExportedPrintsState &state = page->state();
    // Waits until the page begins opening the first session, which shows the walk has started,
    // before its state is rewritten.
    world.waitFor([&state] { return state.openingSession.has_value(); }, QStringLiteral("the walk opens the first session"));
    // Where a walk stands after the first session opened and its first print was bounced.
    state.openingSession.reset();
    state.initPrintsBatch(0, *state.queue().front()->exportData);
    state.printStates.at(0).started = state.printStates.at(0).done = true;
    state.printStates.at(1).started = state.printStates.at(1).uploading = true;
    state.resumeIndex = 1;
    state.expandedSessions = {0, 1};
    state.samplyProject = QStringLiteral("Demo Song mixes");
    state.notifyListeners();
}

} // namespace census_export

using namespace census_export;

// Each entry names a capture and its setup; most build on exportWorkspace, so they share the demo
// session, its four prints and three categories.
std::vector<CensusScreen> exportScreens()
{
    return {
        {QStringLiteral("export workspace, no DAW"),
         [](CensusWorld &world) {
             // With no running DAW the workspace shows its empty state, so givenExportSession is
             // not called here.
             world.container.read(utilityStatesProvider).runningDaw = RunningDaws::None;
             world.push(new ExportMain(false, nullptr, nullptr, world.container));
             world.shown(QStringLiteral("emptyState"));
         }},
        {QStringLiteral("export workspace"), [](CensusWorld &world) { exportWorkspace(world); }},
        {QStringLiteral("export workspace, Logic Pro"), [](CensusWorld &world) { exportWorkspace(world, RunningDaws::Logic); }},
        {QStringLiteral("export workspace, print menu"),
         [](CensusWorld &world) {
             exportWorkspace(world);
             world.menuOf(QStringLiteral("rowMenu"));
         }},
        {QStringLiteral("export workspace with the export queue"),
         [](CensusWorld &world) {
             QWidget *workspace = exportWorkspace(world);
             givenExportQueue(world.container);
             // Clicks 40 pixels in from the header's left and halfway down to open the queue; the
             // click is skipped if shown returns null.
             if (QWidget *header = world.shown(QStringLiteral("queueHeader"), workspace))
                 QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(40, header->height() / 2));
             world.shown(QStringLiteral("queueRow0"));
         }},
        {QStringLiteral("export queue menu"),
         [](CensusWorld &world) {
             exportWorkspace(world);
             givenExportQueue(world.container);
             world.menuOf(QStringLiteral("queueMenu"));
         }},
        {QStringLiteral("delete prints"),
         [](CensusWorld &world) {
             exportWorkspace(world);
             world.click(QStringLiteral("Clear selected"));
             world.dialog(QStringLiteral("deletePrintsDialog"));
         }},
        {QStringLiteral("print dialog, new print"),
         [](CensusWorld &world) {
             QWidget *workspace = exportWorkspace(world);
             // Starts the dialog coroutine with std::nullopt and a print built by newPrintFor, the
             // new-print case of the dialog.
             world.start(addOrEditPrintDialog(workspace, world.container, std::nullopt, newPrintFor(world.container)));
             world.dialog(QStringLiteral("addOrEditPrintDialog"));
         }},
        {QStringLiteral("print dialog, Logic Pro"),
         [](CensusWorld &world) {
             QWidget *workspace = exportWorkspace(world, RunningDaws::Logic);
             showAddOrEditPrintDialog(workspace, world.container, 2);
             world.dialog(QStringLiteral("addOrEditPrintDialog"));
             world.shown(QStringLiteral("logicTracksView"));
         }},
        {QStringLiteral("print dialog, edit print"),
         [](CensusWorld &world) {
             QWidget *workspace = exportWorkspace(world);
             showAddOrEditPrintDialog(workspace, world.container, 1);
             world.dialog(QStringLiteral("addOrEditPrintDialog"));
         }},
        {QStringLiteral("print dialog, type menu"),
         [](CensusWorld &world) {
             QWidget *workspace = exportWorkspace(world);
             showAddOrEditPrintDialog(workspace, world.container, 0);
             QDialog *dialog = world.dialog(QStringLiteral("addOrEditPrintDialog"));
             world.menuOf(QStringLiteral("printType"), dialog);
         }},
        {QStringLiteral("add a category"),
         [](CensusWorld &world) {
             QWidget *workspace = exportWorkspace(world);
             showAddOrEditPrintDialog(workspace, world.container, 0);
             world.dialog(QStringLiteral("addOrEditPrintDialog"));
             world.start(showDecisionDialog(world.container));
             world.dialog(QStringLiteral("decisionDialog"));
         }},
        {QStringLiteral("print settings, Pro Tools"), [](CensusWorld &world) { printSettings(world); }},
        {QStringLiteral("print settings, Logic Pro"), [](CensusWorld &world) { printSettings(world, RunningDaws::Logic); }},
        {QStringLiteral("print settings, six formats"),
         [](CensusWorld &world) {
             QDialog *dialog = printSettings(world);
             // Five clicks on top of the format the dialog starts with make the six formats of
             // this capture's name.
             for (int i = 0; i < 5; ++i)
                 world.click(QStringLiteral("addAudioFormat"), dialog);
         }},
        {QStringLiteral("print settings, mix source menu"),
         [](CensusWorld &world) {
             QDialog *dialog = printSettings(world);
             world.menuOf(QStringLiteral("selectMixSourcePrint"), dialog);
         }},
        {QStringLiteral("print settings, delete a format"),
         [](CensusWorld &world) {
             printSettings(world);
             // No parent and a no-op callback: only the dialog's look is captured.
             world.start(showDeleteConfirmationDialog(nullptr, [] {}));
             world.dialog(QStringLiteral("deleteAudioFormatDialog"));
         }},
        {QStringLiteral("Samply sign-in"), [](CensusWorld &world) { samplyPicker(world, false); }},
        {QStringLiteral("Samply library"),
         [](CensusWorld &world) {
             QDialog *picker = samplyPicker(world, true);
             world.shown(QStringLiteral("samplyProjectRow"), picker);
         }},
        {QStringLiteral("Samply project name"),
         [](CensusWorld &world) {
             samplyPicker(world, true);
             // The name dialog is awaited in a started coroutine, so it stays open for
             // world.dialog to find.
             world.start([]() -> QCoro::Task<> { co_await showProjectNameDialog(QStringLiteral("Demo Song")); }());
             world.dialog(QStringLiteral("samplyProjectNameDialog"));
         }},
        {QStringLiteral("Samply error"),
         [](CensusWorld &world) {
             samplyPicker(world, true);
             world.start(showErrorDialog(QStringLiteral("Failed to create project: please check your internet connection and try again.")));
             world.dialog(QStringLiteral("samplyErrorDialog"));
         }},
        {QStringLiteral("bounce page"), [](CensusWorld &world) { bouncePage(world); }},
    };
}

} // namespace cadro::test
