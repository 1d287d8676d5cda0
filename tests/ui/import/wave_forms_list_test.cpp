/*
 * Tests the track list's state through its keyboard shortcuts, its bottom bar, its change
 * notifications and its file picker. The fixture combines a screen fixture with TrackListTracks,
 * which adds tracks into the container handed back by tracksContainer. A WaveFormsState is built
 * on that container after a fake hot-key manager has been installed. Keys are registered when the
 * state is loaded and are fired by identifier through the fake, the way the platform manager would
 * fire them. Most tests set the shared providers directly and then call redraw, so that the state
 * takes fresh copies before the bar or the tracks are read.
 */
#include "flows/import/file_notifier.h"
#include "ui/import/wave_forms.h"

#include "core/app_container.h"
#include "flows/sessions/batch_walks.h"
#include "platform/platform.h"
#include "state/providers.h"
#include "support/fake_platform.h"
#include "support/fake_window.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"
#include "support/screen_fixture.h"
#include "support/test_support.h"
#include "support/track_list_tracks.h"
#include "ui/shell/navigator.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace cadro;
using namespace cadro::test;

namespace {

// These are two distinct colours, so a track's colour shows which class it was last moved to.
constexpr Argb listDrums = 0xFFAA0000;
constexpr Argb listVocals = 0xFF0000AA;

class TrackListTest : public ScreenFixture, protected TrackListTracks
{
protected:
    // The fake manager is installed before the state is made and loaded, so the keys the state
    // registers land in the fake, where press can fire them.
    void SetUp() override
    {
        platform().setHotKeyManager(hotKeys);
        state = std::make_unique<WaveFormsState>(container);
    }
    // The state is destroyed before the screen fixture's own teardown runs.
    void TearDown() override
    {
        state.reset();
        ScreenFixture::TearDown();
    }

    // TrackListTracks adds its tracks into this container, the same one the state reads.
    AppContainer &tracksContainer() override { return container; }

    /** Presses the list's key with this identifier, as the manager would. */
    void press(const std::optional<HotKey> &key) { run(hotKeys->press(key->identifier)); }

    LogCapture log;
    AppContainer container;
    // The manager is shared with the platform, so the test can inspect its registered keys and
    // fire them.
    std::shared_ptr<FakeHotKeyManager> hotKeys = std::make_shared<FakeHotKeyManager>(std::make_shared<QStringList>());
    // The state is held in a unique_ptr so that tests can destroy it early and watch its keys go
    // away.
    std::unique_ptr<WaveFormsState> state;
};

TEST_F(TrackListTest, CmdA_MarksEveryTrackButNothingWhileANameIsEdited)
{
    addTracks(3);
    run(state->loadAll());
    (*instruments().tracks)[1]->selected = true;
    // While track 1 has selected set, Cmd+A marks nothing.
    press(state->hotKeys().cmdA);
    EXPECT_TRUE(marked().empty());

    (*instruments().tracks)[1]->selected = false;
    press(state->hotKeys().cmdA);
    EXPECT_EQ(marked(), (std::set<int>{0, 1, 2}));
}

TEST_F(TrackListTest, CmdZ_WalksBackTypedLettersOneAtATime)
{
    const InstrumentRef kick = addTrack(QStringLiteral("Kick"));
    run(state->loadAll());
    // Each of the four edits adds one history step, so four presses of Cmd+Z walk back through
    // "Bas", "Ba", "B" and the original "Kick".
    for (const QString &typed : {"B", "Ba", "Bas", "Bass"})
        state->rename().edit(kick, typed);
    EXPECT_EQ(kick->name, "Bass");

    QStringList seen;
    for (int i = 0; i < 4; ++i) {
        press(state->hotKeys().cmdZ);
        // Both the track's name and its text controller are recorded, so the check also shows that
        // the edit field follows every step back.
        seen << kick->name + "/" + kick->nameController->text;
    }
    EXPECT_EQ(seen, (QStringList{"Bas/Bas", "Ba/Ba", "B/B", "Kick/Kick"}));
    EXPECT_TRUE(instruments().history.empty());
    // A fifth press, with the history empty, leaves the name unchanged.
    press(state->hotKeys().cmdZ);
    EXPECT_EQ(kick->name, "Kick") << "an empty history does nothing";
}

TEST_F(TrackListTest, CmdZ_UndoesATwoTrackMoveOneTrackPerPressAndSortsAgain)
{
    // Drums is placed before Vocals in the class list. That order is why the undone tracks end up
    // sorted ahead of Lead.
    auto drums = std::make_shared<InstrumentClass>(
        "Drums", listDrums,
        std::make_shared<InstrumentTypeList>(InstrumentTypeList{std::make_shared<InstrumentType>("kick", "Kick"),
                                                                std::make_shared<InstrumentType>("snare", "Snare")}));
    auto vocals = std::make_shared<InstrumentClass>(
        "Vocals", listVocals, std::make_shared<InstrumentTypeList>(InstrumentTypeList{std::make_shared<InstrumentType>("lead", "Lead")}));
    *container.read(instrumentProvider).instruments = {drums, vocals};

    // Kick and Snare were moved to Vocals in one step and sorted after Lead.
    const InstrumentRef lead = addTrack(QStringLiteral("Lead"), QStringLiteral("vocals"), listVocals);
    const InstrumentRef kick = addTrack(QStringLiteral("Kick"), QStringLiteral("vocals"), listVocals);
    const InstrumentRef snare = addTrack(QStringLiteral("Snare"), QStringLiteral("vocals"), listVocals);
    lead->instrumentType = QStringLiteral("lead");
    kick->instrumentType = QStringLiteral("kick");
    snare->instrumentType = QStringLiteral("snare");
    // Each entry keeps the type and colour to go back to. Snare is pushed last, so the first press
    // undoes Snare.
    instruments().history.push_back(InstrumentNotifier::moveHistoryEntry(*kick, QStringLiteral("drums"), listDrums));
    instruments().history.push_back(InstrumentNotifier::moveHistoryEntry(*snare, QStringLiteral("drums"), listDrums));
    run(state->loadAll());

    press(state->hotKeys().cmdZ);
    EXPECT_EQ(snare->type, "drums");
    EXPECT_EQ(snare->color, listDrums);
    EXPECT_EQ(kick->type, "vocals") << "one step per press";
    EXPECT_EQ(instruments().history.size(), 1u);

    press(state->hotKeys().cmdZ);
    EXPECT_EQ(kick->type, "drums");
    EXPECT_EQ(kick->color, listDrums);
    QStringList order;
    for (const auto &t : *instruments().tracks)
        order << t->name;
    // With both tracks back in Drums, the list sorts again by class order: Kick, Snare, then Lead.
    EXPECT_EQ(order, (QStringList{"Kick", "Snare", "Lead"})) << "an undone move sorts the list again";
}

TEST_F(TrackListTest, HotKeys_RegisteredOnceDroppedOnDisposalShiftKept)
{
    addTracks(1);
    run(state->loadAll());
    // Loading a second time must not register the keys again; four keys are expected, not eight.
    run(state->loadAll());
    ASSERT_EQ(hotKeys->keys.size(), 4u) << "Cmd+Z, Cmd+Shift+S, Cmd+A and Shift, once";
    EXPECT_EQ(state->hotKeys().cmdZ->modifiers, Qt::ControlModifier);
    EXPECT_EQ(state->hotKeys().cmdShiftS->modifiers, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(state->hotKeys().cmdA->key, Qt::Key_A);

    QString shift;
    // The Shift key's identifier is found by its key code, because the state exposes no field for
    // it.
    for (const auto &[identifier, entry] : hotKeys->keys) {
        if (entry.first.key == Qt::Key_Shift)
            shift = identifier;
    }
    ASSERT_FALSE(shift.isEmpty());
    run(hotKeys->press(shift));
    EXPECT_TRUE(log.has("Shift key down")) << log.dump();

    // The state is destroyed, and pending events are processed before the keys are counted. Only
    // Shift may remain, under the same identifier.
    state.reset();
    QCoreApplication::processEvents();
    ASSERT_EQ(hotKeys->keys.size(), 1u);
    EXPECT_EQ(hotKeys->keys.begin()->first, shift);
}

TEST_F(TrackListTest, HotKeys_AListBeneathTheCurrentScreenIgnoresItsKeys)
{
    // The fixture's own state is dropped, so only the two lists made below are in play.
    state.reset();
    addTracks(3);
    auto *beneath = new QWidget;
    auto *beneathList = new WaveForms(container, beneath);
    auto *above = new QWidget;
    auto *aboveList = new WaveForms(container, above);
    // The screen holding beneathList is pushed first and the screen holding aboveList is pushed
    // over it, so aboveList's screen is the current one.
    navigatorKey().push(beneath);
    beneathList->open();
    run(beneathList->state()->loadAll());
    navigatorKey().push(above);
    aboveList->open();
    run(aboveList->state()->loadAll());

    // The key of the list beneath fires but marks nothing. The key of the list on the current
    // screen marks all three tracks.
    press(beneathList->state()->hotKeys().cmdA);
    EXPECT_TRUE(marked().empty()) << "the list beneath did something";
    press(aboveList->state()->hotKeys().cmdA);
    EXPECT_EQ(marked(), (std::set<int>{0, 1, 2}));
}

TEST_F(TrackListTest, BottomBar_ProgressLineAndButtonsByState)
{
    // Each case sets the processing flags, the loading flag, the routing flag, the session name
    // and how many of three tracks are processed or converted. It then gives the progress line,
    // the spinner, the queue button and the main button expected. For example, stereo-to-mono with
    // one track converted reads "Processing Stereo to Mono 1 of 3".
    const struct
    {
        const char *name;
        bool processing;
        bool stereoToMono;
        bool loading;
        bool routing;
        const char *session;
        int processed;
        int converted;
        const char *progress;
        bool spinner;
        bool queueShown;
        bool queueEnabled;
        const char *main;
        bool mainEnabled;
        bool arrow;
    } cases[] = {
        {"recognition running", true, false, false, false, "Song", 1, 0, "Processed 1 of 3 tracks...", true, true, true, "Import", false, false},
        {"stereo to mono running", false, true, false, false, "Song", 3, 1, "Processing Stereo to Mono 1 of 3", true, true, true, "Import", false, false},
        {"nothing processed", true, false, false, false, "Song", 0, 0, "Processed 0 of 3 tracks...", true, true, false, "Import", false, false},
        {"done, session known", false, false, false, false, "Song", 3, 0, "All 3 files have been processed", false, true, true, "Import", true, false},
        {"done, routing on", false, false, false, true, "Song", 3, 0, "All 3 files have been processed", false, false, false, "Set routing outputs", true, true},
        {"done, Pro Tools closed", false, false, false, false, "@@@PROTOOLSCLOSED@@@", 3, 0, "All 3 files have been processed", false, true, true, "Next", true, false},
        {"done, Logic closed", false, false, false, false, "@@@LOGICCLOSED@@@", 2, 0, "All 3 files have been processed", false, true, true, "Next", true, false},
        {"session still being read", false, false, true, false, "", 3, 0, "All 3 files have been processed", false, true, true, "Import", false, false},
        {"no session", false, false, false, false, "", 1, 0, "All 3 files have been processed", false, true, true, "Next", true, false},
    };
    // Three tracks are rebuilt for every case and the file list is set to their files, so no state
    // is carried over from the case before.
    for (const auto &c : cases) {
        instruments().tracks->clear();
        FileList files;
        for (int i = 0; i < 3; ++i) {
            const InstrumentRef t = addTrack(QStringLiteral("T%1").arg(i));
            // Of tracks T0 to T2, the first c.processed are processed. In "recognition running"
            // that is only T0, giving "Processed 1 of 3 tracks...".
            t->processed = i < c.processed;
            t->hasF2m = i < c.converted;
            files.push_back(t->file);
        }
        *container.read(fileProvider).files = files;
        auto &flow = container.read(importStateFlowProvider);
        flow.processing = c.processing;
        flow.isStereoToMonoInImport = c.stereoToMono;
        auto &session = container.read(sessionInfoProvider);
        session.isLoading = c.loading;
        session.sessionName = QString::fromLatin1(c.session);
        container.read(routeOutputProvider).routing = c.routing;
        // redraw takes fresh copies of the providers. Without it, bottomBar would describe the
        // previous case.
        state->redraw();

        const BottomBar bar = state->bottomBar();
        EXPECT_EQ(bar.progress.text, c.progress) << c.name;
        EXPECT_EQ(bar.progress.spinner, c.spinner) << c.name;
        EXPECT_EQ(bar.addToQueueShown, c.queueShown) << c.name;
        // The queue button's enabled state is compared only in cases where the button is shown.
        if (c.queueShown)
            EXPECT_EQ(bar.addToQueueEnabled, c.queueEnabled) << c.name;
        EXPECT_EQ(bar.mainText, c.main) << c.name;
        EXPECT_EQ(bar.mainEnabled, c.mainEnabled) << c.name;
        EXPECT_EQ(bar.mainArrow, c.arrow) << c.name;
    }
}

// A main action that cannot be used says why, the wait the user can act on first; a usable one says nothing.
TEST_F(TrackListTest, BottomBar_ADisabledMainActionSaysWhy)
{
    struct Case
    {
        const char *name;
        int processed;
        bool processing;
        bool loading;
        bool walkUnderWay;
        bool busy;
        QString why;
    };
    // Several conditions can hold in one case. For instance, with nothing read yet, processing is
    // still on, and the expected reason is the one about reading files.
    const Case cases[] = {
        {"nothing read yet", 0, true, false, false, false, "Cadro is still reading the files. Import once they are done."},
        {"nothing could be read", 0, false, false, false, false, "Drop audio files here first."},
        {"recognition running", 1, true, false, false, false, "Cadro is still working on the files. Try again once they are done."},
        {"the session still being read", 3, false, true, false, false,
         "Cadro is still reading the session from the DAW. Try again in a moment."},
        {"a batch walk left under way", 3, false, false, true, false, walkHeldNotice()},
        {"a bounce page holding the DAW", 3, true, false, false, true, walkHeldNotice()},
        {"usable", 3, false, false, false, false, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        instruments().tracks->clear();
        FileList files;
        for (int i = 0; i < 3; ++i) {
            const InstrumentRef t = addTrack(QStringLiteral("T%1").arg(i));
            t->processed = i < c.processed;
            files.push_back(t->file);
        }
        *container.read(fileProvider).files = files;
        container.read(importStateFlowProvider).processing = c.processing;
        container.read(importStateFlowProvider).isStereoToMonoInImport = false;
        SessionInfoNotifier &session = container.read(sessionInfoProvider);
        session.isLoading = c.loading;
        session.sessionName = QStringLiteral("Song");
        container.read(utilityStatesProvider).isBusy = c.busy;
        // The walk stays alive through redraw and the bar check, and it ends with the loop body.
        // The next case therefore starts with no walk under way.
        std::optional<WalkUnderWay> walk;
        if (c.walkUnderWay)
            walk.emplace(container, WalkKind::import);
        state->redraw();

        const BottomBar bar = state->bottomBar();
        // The main button must be enabled exactly when no reason is given.
        EXPECT_EQ(bar.mainEnabled, c.why.isEmpty());
        EXPECT_EQ(bar.mainDisabledReason, c.why);
    }
}

TEST_F(TrackListTest, Changes_EachNotifiesOnceAndTheListenerReadsTheNewCopies)
{
    addTracks(2);
    FileList files;
    for (const auto &t : *instruments().tracks)
        files.push_back(t->file);
    *container.read(fileProvider).files = files;
    auto &flow = container.read(importStateFlowProvider);
    flow.processing = false;
    flow.isStereoToMonoInImport = false;
    state->redraw();
    QStringList seen;
    // The listener reads the bar at the moment it is notified. The check below shows that the
    // copies are already fresh by then.
    state->addListener([&] { seen << state->bottomBar().progress.text; });

    EXPECT_EQ(notificationsOf(*state, [&] { state->selection().markAll(); }), 1) << "a part's change";
    EXPECT_EQ(notificationsOf(*state, [&] { flow.setProcessing(true); }), 1) << "a shared state object's change";
    // After processing is set to true with no track processed, the listener already reads
    // "Processed 0 of 2 tracks...".
    EXPECT_EQ(seen.last(), "Processed 0 of 2 tracks...") << "the copies are taken before the listeners run";

    // The tracks and the classes are watched only from the first frame on, and once.
    EXPECT_EQ(notificationsOf(*state, [&] { instruments().notifyListeners(); }), 0);
    // Before loadEndUser, changes to the tracks reach no listener. After two calls to it, each
    // change still notifies exactly once.
    state->loadEndUser();
    state->loadEndUser();
    EXPECT_EQ(notificationsOf(*state, [&] { instruments().notifyListeners(); }), 1);
    EXPECT_EQ(notificationsOf(*state, [&] { container.read(instrumentProvider).notifyListeners(); }), 1);
}

TEST_F(TrackListTest, ImportMoreTracks_AppendsThePickedFilesAndACancelAddsNothing)
{
    auto dialogs = std::make_shared<FakeFileDialogs>();
    platform().setFileDialogs(dialogs);
    // Only one pick is queued, so the second dialog has nothing to return and acts as a cancel.
    dialogs->pickedFiles = {{QStringLiteral("/stems/Bass.wav"), QStringLiteral("/stems/Pad.aif")}};
    run(state->handleFilePicker());
    run(state->handleFilePicker());
    ASSERT_EQ(dialogs->opened.size(), 2);
    EXPECT_TRUE(dialogs->opened[0].multiple);
    // The picker allows several files at once, of the types wav, aif, aiff and mp3.
    EXPECT_EQ(dialogs->opened[0].extensions, (QStringList{"wav", "aif", "aiff", "mp3"}));
    EXPECT_EQ(container.read(fileProvider).files->size(), 2u) << "the cancelled second dialog added nothing";
}

} // namespace
