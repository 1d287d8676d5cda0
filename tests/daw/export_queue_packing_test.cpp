// Packing the open session, with its export model, for the export queue.
#include "daw/export_queue_packing.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/export/audio_format_list.h"
#include "daw/session_packing.h"
#include "state/providers.h"
#include "support/export_queue_entries.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace cadro;
using namespace cadro::test;

namespace {

// Fixture that joins gtest to the ExportQueueEntries mixin, which is templated on this class;
// givenSession, entry, queue, logicReads and logicPath come from that base, because the fixture
// itself only adds a log and a container.
class ExportQueuePackingTest : public ::testing::Test, public ExportQueueEntries<ExportQueuePackingTest>
{
    // LogicProjectReaderFake is templated on this fixture, and this friend declaration lets it
    // reach the fixture's non-public members.
    friend LogicProjectReaderFake<ExportQueuePackingTest>;

protected:
    // Each test starts with the Logic reader installed, so packing a Logic entry can count reads
    // and return logicPath.
    void SetUp() override { givenLogicReader(); }


    // Declared before the container, so it is constructed first and destroyed last; the tests look
    // for DEBUG lines written while packing.
    LogCapture log;
    AppContainer container;
};

} // namespace

// One print-queue pack must give a session whose format sets, tracks and route outputs are new
// objects with the same values, such as bit depth 16 and parent "Drums". A second pack of the same
// session path must replace the queued entry at its index instead of appending.
TEST_F(ExportQueuePackingTest, CopiesShareNothingKeepParentsAndTheSamePathReplacesInPlace)
{
    ExportDataModel &live = container.read(exportProvider);
    auto &sets = container.read(exportAudioFormatsProvider).audioFormats;
    // Two sets, a default one and one with bitDepth 16, so the copy can be checked by value while
    // its pointers differ from the originals.
    sets = {std::make_shared<MultipleAudioFormatModel>(), std::make_shared<MultipleAudioFormatModel>(AudioFormatOptions{.bitDepth = 16})};
    live.sessionTracks->push_back(std::make_shared<TrackModel>("1", "Kick", TrackType::audio, "", "", "Drums", 0xFF000000, false, "Drums"));
    live.sessionTracks->push_back(std::make_shared<TrackModel>("2", "Drums", TrackType::routingFolder, "", "", "", 0xFF000000, false));
    addPrint(live, "Mix", true);
    // The log further down expects "Out 1-2", so the "Active. " prefix of this output is left out
    // of the name that gets logged.
    container.read(routeOutputProvider).exportOutputs->push_back(std::make_shared<RouteOutput>("Active. Out 1-2", "out"));
    givenSession(RunningDaws::ProTools, "Song", "/Sessions/Song.ptx");

    const CadroSessionRef first = run(packAndQueueExportSession(container, Daw::ProTools, ExportPackingCaller::printQueue));
    ASSERT_NE(first, nullptr);
    // This compares shared_ptr identity: after packing, the live model holds the very set objects
    // of the print settings.
    EXPECT_EQ(live.multipleAudioFormats, sets) << "the print settings' sets become the live model's own";
    const ExportDataModel &copy = *first->exportData;
    ASSERT_EQ(copy.multipleAudioFormats.size(), 2u);
    EXPECT_NE(copy.multipleAudioFormats[1], sets[1]);
    EXPECT_EQ(copy.multipleAudioFormats[1]->bitDepth, 16);
    ASSERT_EQ(copy.sessionTracks->size(), 2u);
    EXPECT_NE(copy.sessionTracks->at(0), live.sessionTracks->at(0));
    EXPECT_EQ(copy.sessionTracks->at(0)->parent, "Drums") << "the parent survives the copy";
    ASSERT_EQ(first->routeOutputs.size(), 1u);
    // The packed output must be a separate object from both the live model's routeOutput and the
    // provider's export output.
    EXPECT_NE(first->routeOutputs[0], live.routeOutput);
    EXPECT_NE(first->routeOutputs[0], container.read(routeOutputProvider).exportOutputs->at(0));
    EXPECT_TRUE(log.has(QStringLiteral("DEBUG SESSION CREATE: Route output 0: Out 1-2"))) << log.dump();
    EXPECT_TRUE(log.has(QStringLiteral("DEBUG SYNC: Format 1 - AudioFormat.wav@44100Hz@16bit"))) << log.dump();

    // Later edits do not reach the entry; the same path again replaces it where it stands.
    live.prints.front()->name = QStringLiteral("Edited");
    // Adding a second entry at another path gives a queue of two, so a replacement can be told
    // apart from an append by index and size.
    container.read(exportSessionStateProvider).addSession(entry("Other", "/Sessions/Other.ptx"));
    ASSERT_EQ(queue().size(), 2u);
    // The live print was renamed "Edited" above, yet the queued copy still reads "Mix": the entry
    // shares no object with the live model.
    EXPECT_EQ(queue()[0]->exportData->prints.front()->name, "Mix");
    const CadroSessionRef second = run(packAndQueueExportSession(container, Daw::ProTools, ExportPackingCaller::addToQueue));
    ASSERT_EQ(queue().size(), 2u);
    // The same path "/Sessions/Song.ptx" packed again takes index 0 with the new session, and the
    // size stays 2.
    EXPECT_EQ(queue()[0], second);
    EXPECT_EQ(queue()[0]->exportData->prints.front()->name, "Edited");
    EXPECT_TRUE(log.has(QStringLiteral("DEBUG SESSION CREATE DIALOG: Capturing 1 route outputs for session (deep copies)")));
}

// queueDaw picks the DAW. With only Pro Tools running, a Logic choice still gives Pro Tools; with
// Logic alone or both running, the chosen DAW is used. The Logic project path is read only when
// the entry is for Logic.
TEST_F(ExportQueuePackingTest, ChoosesTheDawAndRefusesWithoutAnOpenSession)
{
    struct DawCase
    {
        RunningDaws running;
        Daw chosen;
        Daw expected;
        // The number of Logic project path reads expected while packing this case: 1 for a Logic
        // entry, 0 otherwise.
        int logicReads;
    };
    for (const DawCase &c : std::vector<DawCase>{{RunningDaws::ProTools, Daw::Logic, Daw::ProTools, 0},
                                                 {RunningDaws::Logic, Daw::Logic, Daw::Logic, 1},
                                                 {RunningDaws::Both, Daw::ProTools, Daw::ProTools, 0},
                                                 {RunningDaws::Both, Daw::Logic, Daw::Logic, 1}}) {
        // The counter and path live on the fixture across loop iterations, so they are reset
        // before each case.
        logicReads = 0;
        logicPath = QStringLiteral("/Projects/Song.logicx");
        givenSession(c.running, "Song", "/Sessions/Song.ptx", c.chosen);
        const Daw daw = queueDaw(container);
        EXPECT_EQ(daw, c.expected) << runningDawsKey(c.running).toStdString() << " " << dawName(c.chosen).toStdString();
        const auto session = run(packAndQueueExportSession(container, daw, ExportPackingCaller::print));
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(logicReads, c.logicReads) << "Logic Pro's path is read only for a Logic Pro entry";
        // A Logic entry takes its path from the Logic reader, and a Pro Tools entry takes the
        // session path it was given.
        EXPECT_EQ(session->path, c.logicReads ? "/Projects/Song.logicx" : "/Sessions/Song.ptx");
    }

    // The queue is emptied first so that each refusal below can be shown by a queue that stays
    // empty.
    container.read(exportSessionStateProvider).clearSessions();
    struct Refusal
    {
        const char *name;
        const char *path;
        Daw daw;
        bool logicRead;
    };
    // Refused cases: an empty session name, the closed marker name of either DAW, an empty path,
    // and a Logic entry whose reader returns no path.
    for (const Refusal &c : std::vector<Refusal>{{"", "/Sessions/Song.ptx", Daw::ProTools, true},
                                                 {"@@@PROTOOLSCLOSED@@@", "/Sessions/Song.ptx", Daw::ProTools, true},
                                                 {"@@@LOGICCLOSED@@@", "/Projects/Song.logicx", Daw::Logic, true},
                                                 {"Song", "", Daw::ProTools, true},
                                                 {"Song", "/Projects/Old.logicx", Daw::Logic, false}}) {
        givenSession(RunningDaws::Both, c.name, c.path);
        // With logicRead false the reader returns nullopt, the case where Logic has no project
        // path to give.
        logicPath = c.logicRead ? std::optional<QString>(QString::fromLatin1(c.path)) : std::nullopt;
        EXPECT_EQ(run(packAndQueueExportSession(container, c.daw, ExportPackingCaller::printQueue)), nullptr) << c.name << c.path;
        EXPECT_TRUE(queue().empty()) << c.name << " " << c.path;
    }
}
