// The census's screens of the import side: the start screen, the track list with its menu and
// queue banner, batch rename, the next-session and session dialogs, the routing page with its
// menus and the batch import.
#include "census_world.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/cadro_session.h"
#include "core/import/instrument.h"
#include "core/import/instrument_class.h"
#include "core/route_output.h"
#include "flows/import/file_notifier.h"
#include "flows/sessions/queued_session_switch.h"
#include "state/import_preferences.h"
#include "state/providers.h"
#include "support/test_support.h"
#include "state/utility_states.h"
#include "ui/import/batch_rename.h"
#include "ui/import/home.h"
#include "ui/import/multi_import.h"
#include "ui/import/next_session_dialog.h"
#include "ui/import/routing_page.h"
#include "ui/sessions/session_dialogs.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QMenu>
#include <QTest>

#include <algorithm>

namespace cadro::test {

namespace census_import {

/** A processed track of the workspace, its file read as a 48 kHz, 24 bit mono file. */
InstrumentRef track(AppContainer &container, const QString &name, Argb color, const QString &type)
{
    // The path and the file name differ only by the "/stems/" directory. For example, name "Kick"
    // gives "/stems/Demo Song_Kick.wav" and "Demo Song_Kick.wav".
    const QString path = QStringLiteral("/stems/Demo Song_") + name + QStringLiteral(".wav");
    // The metadata's 48000 sample rate and 24 bit depth match the session values that
    // givenWorkspace sets, and the file made from the path is the one pushed into fileProvider
    // below.
    auto made = std::make_shared<Instrument>(QStringLiteral("Demo Song_") + name + QStringLiteral(".wav"), name, color,
                                             Json{{"channels", 1}, {"sample_rate", 48000}, {"bit_depth", 24}}, type, makeFile(path));
    // Only instrumentType is lower-cased, so "Kick" is stored as "kick" there, while the
    // constructor's type argument keeps its case.
    made->instrumentType = type.toLower();
    made->processed = true;
    // The track and its file are each appended to a separate list. A second call with the same
    // name adds a second entry rather than replacing the first.
    container.read(instrumentNotifierProvider).tracks->push_back(made);
    container.read(fileProvider).files->push_back(made->file);
    return made;
}

/** The demo's session with two recognised tracks, the DAW's outputs and buses known. */
void givenWorkspace(AppContainer &container)
{
    // Preferences are loaded through run before any state below is set, so the flags and tracks
    // are written over whatever the load leaves.
    run(loadImportPreferences(container));
    // The batch has been read through: nothing waits for a stereo-to-mono copy.
    container.read(importStateFlowProvider).isStereoToMonoInImport = false;
    // Both the running and the current DAW are set to Pro Tools, so the import screens see the
    // same DAW either way.
    UtilityStates &flags = container.read(utilityStatesProvider);
    flags.runningDaw = RunningDaws::ProTools;
    flags.currentDaw = Daw::ProTools;
    SessionInfoNotifier &session = container.read(sessionInfoProvider);
    session.sessionName = QStringLiteral("Demo Song");
    session.sessionPath = QStringLiteral("/Sessions/Demo Song/Demo Song.ptx");
    session.setSessionSampleRate(48000);
    session.setSessionBitDepth(24);
    // The type passed for each track equals its name, so the two tracks land in two different
    // types: "kick" and "violin" after lower-casing.
    track(container, QStringLiteral("Kick"), 0xFF5B7A1F, QStringLiteral("Kick"));
    track(container, QStringLiteral("Violin"), 0xFF3D1459, QStringLiteral("Violin"));
    RouteOutputNotifier &routes = container.read(routeOutputProvider);
    // Four routes, two of type "out" and two of type "bus", are appended to routeOutputs.
    // census_settings' givenRoutes builds the same four.
    for (const auto &[name, type] : {std::pair{"Active. Out 1-2", "out"}, std::pair{"Active. Out 3-4", "out"},
                                     std::pair{"Active. Drums Bus", "bus"}, std::pair{"Active. Vox Bus", "bus"}})
        routes.routeOutputs->push_back(std::make_shared<RouteOutput>(QString::fromLatin1(name), QString::fromLatin1(type)));
}

/** Two sessions in the import queue, each with its tracks. */
void givenImportQueue(AppContainer &container)
{
    for (const char *name : {"Second Song", "Third Song With A Longer Name"}) {
        MultiTrackImportData data;
        // The display name and the file name are the same string.
        data.name = data.fileName = QString::fromLatin1(name);
        // Both %1 take the same argument. For example, "Second Song" gives "/Sessions/Second
        // Song/Second Song.ptx".
        data.path = QStringLiteral("/Sessions/%1/%1.ptx").arg(QString::fromLatin1(name));
        data.stripSilence = true;
        // Each session gets the same three tracks, all with one colour, empty metadata, type
        // "drums" and the path "/stems/x.wav". Three tracks times two sessions makes six
        // instruments in the queue.
        for (const char *trackName : {"Bass", "Lead Vox", "Piano"}) {
            auto queued = std::make_shared<Instrument>(QString::fromLatin1(trackName) + QStringLiteral(".wav"),
                                                       QString::fromLatin1(trackName), 0xFF102E52, Json::object(),
                                                       QStringLiteral("drums"), makeFile(QStringLiteral("/stems/x.wav")));
            queued->processed = true;
            data.tracks.push_back(queued);
        }
        // data is moved into the session at the end of each pass, so it is not read again after
        // this call.
        container.read(importSessionStateProvider)
            .addSession(std::make_shared<CadroSession>(QString::fromLatin1(name), data.path, Daw::ProTools, std::move(data)));
    }
}

/** The DAW's switch to a queued session never ends: the walk screens show their first session opening. */
void holdSessionSwitches(AppContainer &container)
{
    // The replacement coroutine waits an hour at a time in an endless loop, so the task it returns
    // never completes.
    container.read(queuedSessionServicesProvider).openSession = [](QString, Daw) -> QCoro::Task<> {
        for (;;)
            co_await delay(std::chrono::hours(1));
    };
}

Home *givenHome(CensusWorld &world)
{
    // The Home is handed to the navigator through world.push, which processes pending events
    // before returning.
    auto *home = new Home(false, world.container);
    world.push(home);
    return home;
}

/** The track list of the demo's two tracks. */
Home *givenTrackList(CensusWorld &world)
{
    // The workspace is filled before the Home is made, so the two tracks are already in the
    // container when it is built.
    givenWorkspace(world.container);
    Home *home = givenHome(world);
    // shown waits up to five seconds for a visible "trackRows". A miss is added to the world's
    // notes rather than failing the screen.
    world.shown(QStringLiteral("trackRows"));
    return home;
}

void rightClickFirstRow(CensusWorld &world)
{
    // The cast is null when nothing visible named "trackRows" appeared or it is not an item view;
    // the function then returns with no menu recorded.
    auto *rows = qobject_cast<QAbstractItemView *>(world.shown(QStringLiteral("trackRows")));
    if (!rows)
        return;
    // The click point is three quarters of the viewport's width and 20 pixels from its top. For a
    // 400 pixel wide viewport that is (300, 20).
    QTest::mouseClick(rows->viewport(), Qt::RightButton, {}, QPoint(rows->viewport()->width() * 3 / 4, 20));
    // The menu is appended to world.menus only when a popup opens within the wait. Otherwise
    // waitFor records the note instead.
    if (world.waitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }, QStringLiteral("the track menu opens")))
        world.menus << qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

QMenu *routeMenu(CensusWorld &world)
{
    givenWorkspace(world.container);
    // The routing flag is set before the page is constructed.
    world.container.read(routeOutputProvider).routing = true;
    world.push(new RoutingPage(world.container));
    // Once the outputs are given: the page's redraw then would take the menu's button with it.
    world.waitFor(
        [&world] {
            // Every track must have a non-null outputRoute. With an empty track list all_of is
            // true at once, and the wait ends immediately.
            const InstrumentList &tracks = *world.container.read(instrumentNotifierProvider).tracks;
            return std::all_of(tracks.begin(), tracks.end(), [](const InstrumentRef &t) { return t->outputRoute != nullptr; });
        },
        QStringLiteral("every track gets an output"));
    QCoreApplication::processEvents();
    // The menu comes from the visible button "selectRoutingButtonIcon"; it is null if that button
    // never shows.
    return world.menuOf(QStringLiteral("selectRoutingButtonIcon"));
}

void sessionDialog(CensusWorld &world, void (*open)(QWidget *, AppContainer &), const char *name)
{
    // The dialog is opened with the Home as its parent widget. open returns nothing to await, so
    // the wait for the named dialog follows directly.
    Home *home = givenHome(world);
    open(home, world.container);
    world.dialog(QString::fromLatin1(name));
}

} // namespace census_import

using namespace census_import;

// Each entry pairs a screen's name with a function that builds that screen inside a CensusWorld.
std::vector<CensusScreen> importScreens()
{
    return {
        {QStringLiteral("import start"), [](CensusWorld &world) { givenHome(world); }},
        {QStringLiteral("import start, session changed"),
         [](CensusWorld &world) {
             // changedSession is set before the Home exists, and the screen then waits for its
             // "sessionChangedCard".
             world.container.read(sessionInfoProvider).changedSession = true;
             givenHome(world);
             world.shown(QStringLiteral("sessionChangedCard"));
         }},
        {QStringLiteral("track list"), [](CensusWorld &world) { givenTrackList(world); }},
        {QStringLiteral("track list with the import queue"),
         [](CensusWorld &world) {
             // The queue is filled before the track list, so both sessions are queued when the
             // Home is built. Clicking "batchChevron" afterwards expands the queue banner.
             givenImportQueue(world.container);
             givenTrackList(world);
             world.click(QStringLiteral("batchChevron"));
         }},
        {QStringLiteral("import queue menu"),
         [](CensusWorld &world) {
             givenImportQueue(world.container);
             givenTrackList(world);
             world.menuOf(QStringLiteral("queueMenuButton"));
         }},
        {QStringLiteral("import queue row menu"),
         [](CensusWorld &world) {
             givenImportQueue(world.container);
             givenTrackList(world);
             // The row menu button is only looked for after the chevron is clicked.
             world.click(QStringLiteral("batchChevron"));
             world.menuOf(QStringLiteral("rowMenuButton0"));
         }},
        {QStringLiteral("track menu"),
         [](CensusWorld &world) {
             givenTrackList(world);
             rightClickFirstRow(world);
         }},
        {QStringLiteral("track menu, move to category"),
         [](CensusWorld &world) {
             givenTrackList(world);
             rightClickFirstRow(world);
             // menu is null when no popup opened. submenu then returns null without a note.
             auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
             QString title;
             if (menu) {
                 // title ends as the text of the last action that carries a submenu. If there is
                 // none, title stays empty and submenu notes that no such submenu exists.
                 for (QAction *action : menu->actions())
                     title = action->menu() ? action->text() : title;
             }
             world.submenu(menu, title);
         }},
        {QStringLiteral("batch rename"),
         [](CensusWorld &world) {
             Home *home = givenTrackList(world);
             // Every track is selected before the rename starts.
             for (const InstrumentRef &made : *world.container.read(instrumentNotifierProvider).tracks)
                 made->isSelected = true;
             // start detaches the rename task and processes events, and the dialog is then waited
             // for by its object name.
             world.start(batchRename(home, world.container));
             world.dialog(QStringLiteral("batchRenameDialog"));
         }},
        {QStringLiteral("next-session dialog"),
         [](CensusWorld &world) {
             givenImportQueue(world.container);
             Home *home = givenTrackList(world);
             // The queue is given before the track list here as well.
             world.start(sessionDialogProToolsBatchImport(home, world.container));
             world.dialog(QStringLiteral("nextSessionDialog"));
         }},
        {QStringLiteral("session dialog, both DAWs"),
         [](CensusWorld &world) { sessionDialog(world, &sessionDialogAll, "sessionDialogAll"); }},
        {QStringLiteral("session dialog, Pro Tools"),
         [](CensusWorld &world) { sessionDialog(world, &sessionDialogProTools, "sessionDialogProTools"); }},
        {QStringLiteral("session dialog, Logic Pro"),
         [](CensusWorld &world) { sessionDialog(world, &sessionDialogLogicPro, "sessionDialogLogicPro"); }},
        {QStringLiteral("session dialog, export queue"),
         [](CensusWorld &world) { sessionDialog(world, &sessionDialogProToolsBatch, "sessionDialogProToolsBatch"); }},
        {QStringLiteral("session dialog, no DAW"),
         [](CensusWorld &world) { sessionDialog(world, &sessionDialogNone, "sessionDialogNone"); }},
        {QStringLiteral("routing page"),
         [](CensusWorld &world) {
             // Unlike routeMenu, this screen does not wait for each track to get an output before
             // looking for "routingRow".
             givenWorkspace(world.container);
             world.container.read(routeOutputProvider).routing = true;
             world.push(new RoutingPage(world.container));
             world.shown(QStringLiteral("routingRow"));
         }},
        {QStringLiteral("routing page, route menu"), [](CensusWorld &world) { routeMenu(world); }},
        {QStringLiteral("routing page, outputs"),
         [](CensusWorld &world) { world.submenu(routeMenu(world), QStringLiteral("Output")); }},
        {QStringLiteral("routing page, buses"), [](CensusWorld &world) { world.submenu(routeMenu(world), QStringLiteral("Bus")); }},
        {QStringLiteral("batch import"),
         [](CensusWorld &world) {
             givenImportQueue(world.container);
             // The session switch is stubbed before MultiImport is pushed, so the stub is already
             // in place when the screen is built.
             holdSessionSwitches(world.container);
             world.push(new MultiImport(world.container));
         }},
    };
}

} // namespace cadro::test
