// The batch import against the scripting stand-in, the osascript stand-in and a companion test server.
#include "daw/pro_tools/pro_tools_batch_import.h"

#include "core/app_container.h"
#include "core/async.h"
#include "daw/daw_colors.h"
#include "daw/import_ledger.h"
#include "state/import_settings.h"
#include "state/providers.h"

#include "support/companion_test_server.h"
#include "support/log_capture.h"
#include "support/ptsl_sim_process.h"
#include "support/qt_printers.h"
#include "support/standins.h"
#include "support/test_support.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

constexpr Argb black = 0xFF000000;

// A Logic Pro palette colour that has no Pro Tools cell of its own, and the cell it comes closest to.
std::pair<Argb, QString> logicOnlyColor()
{
    for (const auto &[color, number] : logicColorNumbers()) {
        if (proToolsColorCells().count(color) == 0 && logicColorsToProTools().count(number) == 1)
            return {color, logicColorsToProTools().at(number)};
    }
    throw std::runtime_error("every Logic colour has a cell");
}

const QString folderInputsLog = QStringLiteral("Drums - Routing Folder Track \n@@@Cadro@@@\nBus A\n");

Json batchSession()
{
    return Json::parse(R"({"name": "Song", "tracks": [
        {"name": "Drums", "type": "TT_RoutingFolder"},
        {"name": "Snare", "type": "TT_Audio"},
        {"name": "Bass", "type": "TT_Audio"}]})");
}

class BatchImportTest : public ::testing::Test
{
protected:
    /** `simArguments` are options of the scripting stand-in, such as commands it refuses. */
    explicit BatchImportTest(const QStringList &simArguments = {})
        : sim(batchSession(), simArguments)
    {
    }

    void SetUp() override
    {
        previousScale = timeScale();
        setTimeScale(0.001);
        auto types = std::make_shared<InstrumentTypeList>();
        types->push_back(std::make_shared<InstrumentType>("kick", "Kick Drum"));
        types->push_back(std::make_shared<InstrumentType>("snare", "Snare Drum"));
        container.read(instrumentProvider).instruments->push_back(std::make_shared<InstrumentClass>("Drums", 0xFF00BE3D, types));
        osascript.onScriptContaining("pop up button 1", {.err = folderInputsLog});
        InstrumentNotifier &settings = notifier();
        settings.importSettings = StoredChoice<ProToolsImportAudio>::fromText("2");
        settings.clipRenameSettings = StoredChoice<ProToolsClipRenaming>::fromText("1");
    }
    void TearDown() override { setTimeScale(previousScale); }

    InstrumentNotifier &notifier() { return container.read(instrumentNotifierProvider); }

    InstrumentRef add(const QString &fileName, const QString &name, const QString &type, std::optional<QString> instrumentType,
                      std::optional<QString> route, Argb color = black, Json info = Json::object())
    {
        const QString path = sim.folder().file(fileName);
        QFile audio(path);
        audio.open(QIODevice::WriteOnly);
        audio.write("RIFF");
        auto track = std::make_shared<Instrument>(fileName, name, color, info, type, makeFile(path));
        track->instrumentType = instrumentType;
        if (route)
            track->outputRoute = std::make_shared<RouteOutput>(*route, "bus");
        notifier().tracks->push_back(track);
        return track;
    }

    void intoFolders(bool on)
    {
        RouteOutputNotifier &routes = container.read(routeOutputProvider);
        routes.routing = on;
        routes.moveTracks = on;
    }

    /** The scripts that give the new tracks their colour, as "cell row_column" or "none". */
    QStringList colorClicks() const
    {
        static const QRegularExpression cell(QStringLiteral("click UI element (\\d+) of row (\\d+)"));
        QStringList out;
        for (const QString &script : osascript.scripts()) {
            if (const auto m = cell.match(script); m.hasMatch())
                out.append(QStringLiteral("cell %1_%2").arg(m.captured(2), m.captured(1)));
            else if (script.contains(QLatin1String("windowX + windowWidth - 40")))
                out.append(QStringLiteral("none"));
        }
        return out;
    }

    PtslSimProcess sim;
    ScopedEnvironmentVariable ptslAddress{"CADRO_PTSL_ADDRESS", sim.address().toUtf8()};
    OsascriptStandIn osascript;
    CompanionTestServer companion;
    AppContainer container;
    double previousScale = 1.0;
};

} // namespace

TEST_F(BatchImportTest, ImportsOneGroupPerClassRouteAndTypeIntoTheRoutingFolders)
{
    const Argb kickColor = proToolsColorCells().begin()->first;
    const auto [logicColor, logicCell] = logicOnlyColor();
    const InstrumentRef kick = add("Kick.wav", "Kick In", "drums", "kick", "Bus A", kickColor);
    const InstrumentRef vox = add("Vox.wav", "Vox", "others", "vox", std::nullopt, black);
    const InstrumentRef snare = add("Snare.wav", "Snare", "Drums", "snare", "Active. Bus A", logicColor);
    const InstrumentRef room = add("Room.wav", "Room", "Drums", "kick", "Bus A", kickColor, Json{{"is_silence", "True"}});
    const InstrumentRef kickOut = add("Kick2.wav", "Kick Out", "Drums", "kick", "Bus A", kickColor);
    int notified = 0;
    QObject::connect(&notifier(), &ChangeNotifier::changed, [&] { ++notified; });
    intoFolders(true);
    LogCapture log;

    run(createCommandBatch(container));

    // The folder fed by Bus A is selected first, then the last track imported into it;
    // the others group has no folder and selects its route's name, which Pro Tools lacks.
    EXPECT_EQ(sim.steps(), QStringList({"SetTrackOpenState", "Select Drums", "Import Kick.wav, Kick2.wav",
                                        "RenameTrack Kick -> Kick In", "RenameTrack Kick2 -> Kick Out", "Select Kick Out",
                                        "Import Snare.wav", "RenameTrack Snare.1 -> Snare 1", "Select default",
                                        "Import Vox.wav"}))
        << sim.steps().join('\n').toStdString();
    EXPECT_EQ(colorClicks(), QStringList({"cell " + proToolsColorCells().at(kickColor), "cell " + logicCell, "none"}));

    EXPECT_EQ(snare->name, "Snare 1");
    EXPECT_EQ(snare->fieldName(), "Snare 1");
    EXPECT_EQ(kickOut->name, "Kick Out");
    EXPECT_EQ(room->name, "Room");
    EXPECT_EQ(notifier().tracks->size(), 5u);
    EXPECT_EQ(notifier().tracks->at(2), snare);
    EXPECT_GE(notified, 4);
    EXPECT_TRUE(log.has("DEBUG: First use of routing folder \"Drums\", selecting folder")) << log.dump();
    EXPECT_TRUE(log.has("DEBUG: Selecting last imported track \"Kick Out\" in \"Drums\"")) << log.dump();

    QStringList parents;
    const Json state = sim.state();
    for (const Json &track : state["tracks"])
        parents.append(QString::fromStdString(track["name"].get<std::string>() + "<" + track.value("parent_folder_name", std::string())));
    EXPECT_TRUE(parents.contains("Kick In<Drums")) << parents.join('|').toStdString();
    EXPECT_TRUE(parents.contains("Snare 1<Drums")) << parents.join('|').toStdString();
}

TEST_F(BatchImportTest, WithoutFoldersClearsTheSelectionAndStillReadsTheFolderInputs)
{
    add("Kick.wav", "Kick", "Drums", "kick", "Bus A");
    add("Bass.wav", "Bass", "Bass", "bass", "Bus B"); // no class of that name: goes nowhere
    add("Gtr.wav", "Gtr", "Others", "gtr", "Bus B");
    container.read(routeOutputProvider).routing = true; // routing alone does not move tracks

    run(createCommandBatch(container));

    EXPECT_EQ(sim.steps(), QStringList({"Select ", "Import Kick.wav", "Select ", "Import Gtr.wav"}))
        << sim.steps().join('\n').toStdString();
    const QStringList scripts = osascript.scripts();
    EXPECT_TRUE(std::any_of(scripts.begin(), scripts.end(), [](const QString &s) { return s.contains("pop up button 1"); }));
}

TEST_F(BatchImportTest, AFailedFolderInputReadEndsTheBatchBeforeTheFirstImport)
{
    add("Kick.wav", "Kick", "Drums", "kick", "Bus A");
    OsascriptStandIn failing; // takes over from the fixture's stand-in while it lives
    failing.onScriptMatching("^", {.err = "execution error: no Edit window (-1719)\n", .exitCode = 1});
    intoFolders(true);
    EXPECT_EQ(failureOf(createCommandBatch(container)), "execution error: no Edit window (-1719)");
    for (const QString &step : sim.steps())
        EXPECT_FALSE(step.startsWith("Import")) << step.toStdString();
}

TEST_F(BatchImportTest, AFailingGroupIsLoggedAndTheNextGoesOn)
{
    const InstrumentRef kick = add("Kick.wav", "Kick A", "Drums", "kick", "Bus A");
    const InstrumentRef snare = add("Snare2.wav", "Snare B", "Drums", "snare", "Bus A");
    QFile::remove(kick->file->path);
    LogCapture log;

    const ImportReport report = run(createCommandBatch(container));

    EXPECT_TRUE(log.hasPrefix("Import failed for Kick Drum: ")) << log.dump();
    EXPECT_EQ(kick->name, "Kick A");
    EXPECT_EQ(snare->name, "Snare B");
    EXPECT_TRUE(sim.steps().contains("RenameTrack Snare2 -> Snare B")) << sim.steps().join('\n').toStdString();
    // The card names the missing track and Pro Tools' own reason, not its JSON.
    EXPECT_EQ(report.tracksNotImported(), QStringList{"Kick A"});
    EXPECT_TRUE(report.sentence().startsWith("Not imported: Kick A. Pro Tools refused the import: no file "))
        << report.sentence().toStdString();
}

// Pro Tools gets track names without control or bidirectional characters, whatever the name field
// held; the file is imported under its own name, which stays as it is on disk.
TEST_F(BatchImportTest, TrackNamesReachProToolsWithoutControlOrBidiCharacters_TheFileKeepsItsName)
{
    const QString fileName = QStringLiteral("Lead\rVox\t\u202E2.wav");
    const InstrumentRef vox = add(fileName, QStringLiteral("Lead\rVox\t\u202E2"), "Drums", "kick", std::nullopt);
    vox->nameController->setText(QStringLiteral("\u2066Lead\rVox\t\u202E2\u2069"));

    const ImportReport report = run(createCommandBatch(container));

    EXPECT_EQ(sim.steps(), QStringList({"Select ", "Import " + fileName, "RenameTrack Lead\rVox\t\u202E2 -> LeadVox2"}))
        << sim.steps().join('\n').toStdString();
    EXPECT_EQ(vox->name, "LeadVox2");
    EXPECT_EQ(vox->fieldName(), "LeadVox2");
    EXPECT_EQ(vox->oldName, fileName);
    EXPECT_TRUE(QFile::exists(sim.folder().file(fileName)));
    EXPECT_EQ(vox->file->path, sim.folder().file(fileName));
    EXPECT_TRUE(report.tracksNotImported().isEmpty()) << report.sentence().toStdString();
}

TEST(ProToolsColorName, FollowsTheColourCodingSetting)
{
    const auto &[cellColor, cell] = *proToolsColorCells().begin();
    const auto [logicColor, logicCell] = logicOnlyColor();
    const Argb unknown = 0xFF123457;
    ASSERT_EQ(proToolsColorCells().count(unknown) + logicColorNumbers().count(unknown), 0u);

    struct Case
    {
        Argb color;
        QString setting;
        QString expected;
    };
    const Case cases[] = {
        {black, "Color palette", "None"},
        {black, "Default", "None"}, // black has no cell: no colour, and the batch goes on
        {black, "None", "None"},
        {cellColor, "Color palette", cell},
        {cellColor, "Default", cell},
        {cellColor, "None", "None"},
        {logicColor, "Color palette", logicCell},
        {logicColor, "Default", "1_1"},
        {unknown, "Color palette", "1_1"},
        {unknown, "Default", "1_1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(proToolsColorName(c.color, StoredChoice<ProToolsColorStyle>::fromText(c.setting)), c.expected) << std::hex << c.color << " " << c.setting.toStdString();
}

TEST_F(BatchImportTest, NamesTypesByTheLiveClasses)
{
    EXPECT_EQ(getInstrumentTypeNamebyId(container, "snare"), "Snare Drum");
    EXPECT_EQ(getInstrumentTypeNamebyId(container, "tuba"), "Unknown");
}

namespace {

const QString diskFull = QStringLiteral(R"({"command_error_type":"PT_UnknownError","command_error_message":"Disk is full"})");

struct FaultCase
{
    const char *what;
    QStringList simArguments;
    /** osascript's answer to the folder inputs' script: refused with this text. */
    const char *folderScriptRefusal = nullptr;
    QStringList notImported;
    /** The list's names after the batch, Kick's then Snare's. */
    QStringList names;
    QString sentence;
};

void PrintTo(const FaultCase &c, std::ostream *out)
{
    *out << c.what;
}

class BatchFaultTest : public BatchImportTest, public ::testing::WithParamInterface<FaultCase>
{
protected:
    BatchFaultTest()
        : BatchImportTest(GetParam().simArguments)
    {
    }
};

} // namespace

// What Pro Tools refused is never lost: the report names the tracks and says why, the list
// shows the names the tracks really have, and the tracks that landed stay.
TEST_P(BatchFaultTest, EveryRefusalIsInTheReport)
{
    const FaultCase &c = GetParam();
    const InstrumentRef kick = add("Kick.wav", "Kick", "Drums", "kick", "Bus A");
    const InstrumentRef snare = add("Snare.wav", "Snare", "Drums", "snare", "Bus A");
    container.read(sessionInfoProvider).sessionPath = "/S/Song.ptx";
    std::optional<OsascriptStandIn> refusing;
    if (c.folderScriptRefusal) {
        refusing.emplace();
        refusing->onScriptMatching("^", {.err = QString::fromLatin1(c.folderScriptRefusal), .exitCode = 1});
    }

    ImportReport report;
    try {
        report = run(createCommandBatch(container));
    } catch (const ImportIncomplete &incomplete) {
        report = incomplete.report();
    }

    EXPECT_EQ(report.tracksNotImported(), c.notImported);
    EXPECT_EQ(report.sentence(), c.sentence);
    EXPECT_EQ((QStringList{kick->fieldName(), snare->fieldName()}), c.names);
    EXPECT_EQ(kick->name, kick->fieldName());
    // Only what went in is remembered as in the session.
    const ImportLedger &ledger = container.read(importLedgerProvider);
    EXPECT_EQ(ledger.landedAs("/S/Song.ptx", *kick).has_value(), !c.notImported.contains("Kick"));
    EXPECT_EQ(ledger.landedAs("/S/Song.ptx", *snare).has_value(), !c.notImported.contains("Snare"));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, BatchFaultTest,
    ::testing::Values(
        FaultCase{"import refused", {"--fail", "Import=" + diskFull}, nullptr, {"Kick", "Snare"}, {"Kick", "Snare"},
                  "Not imported: Kick, Snare. Pro Tools refused the import: Disk is full. Import again to add the missing "
                  "tracks; the ones that landed are not imported twice."},
        FaultCase{"import refused once", {"--fail-once", "Import=" + diskFull}, nullptr, {"Kick"}, {"Kick", "Snare 1"},
                  "Not imported: Kick. Pro Tools refused the import: Disk is full. Import again to add the missing tracks; "
                  "the ones that landed are not imported twice."},
        FaultCase{"rename refused", {"--fail", "RenameTargetTrack=" + diskFull}, nullptr, {}, {"Kick", "Snare.1"},
                  "Not renamed: Snare (left as \"Snare.1\"). Pro Tools refused the rename: Disk is full. Rename them in "
                  "the session."},
        FaultCase{"rename answered unsuccessful", {"--reply", R"(RenameTargetTrack={"success": false})"}, nullptr, {},
                  {"Kick", "Snare.1"},
                  "Not renamed: Snare (left as \"Snare.1\"). Pro Tools did not rename it. Rename them in the session."},
        FaultCase{"folders unreadable", {}, "execution error: Not authorized to send Apple events to System Events. (-1743)\n",
                  {"Kick", "Snare"}, {"Kick", "Snare"},
                  "Not imported: Kick, Snare. Cadro is not allowed to control Pro Tools; allow it under System Settings > "
                  "Privacy & Security > Automation. Import again to add the missing tracks; the ones that landed are not "
                  "imported twice."}),
    [](const ::testing::TestParamInfo<FaultCase> &info) {
        QString name = QString::fromLatin1(info.param.what);
        name.remove(QLatin1Char(' '));
        return name.toStdString();
    });

// Asked again before its run finished, the batch brings in only what is missing: what landed
// before and is still in the session stays out under the name it has there, and is named as kept
// out; a track taken out of the session comes again.
TEST_F(BatchImportTest, AgainAfterAPartialImport_AddsOnlyTheMissingTracks)
{
    const InstrumentRef kick = add("Kick.wav", "Kick", "Drums", "kick", "Bus A");
    const InstrumentRef snare = add("Snare.wav", "Snare", "Drums", "snare", "Bus A");
    container.read(sessionInfoProvider).sessionPath = "/S/Song.ptx";
    ImportLedger &ledger = container.read(importLedgerProvider);
    // Kick is in from before under its new name; the user renamed Snare's row back meanwhile.
    run(createCommandBatch(container));
    EXPECT_EQ(ledger.takeSkipped(), QStringList{}) << "a first run keeps nothing out";
    snare->nameController->setText("Snare");
    const qsizetype before = sim.steps().size();

    EXPECT_TRUE(run(createCommandBatch(container)).isEmpty());
    EXPECT_EQ(sim.steps().mid(before).filter(QRegularExpression("^Import")), QStringList{}) << "nothing twice";
    EXPECT_EQ(snare->fieldName(), "Snare 1") << "the list shows the name the track has in the session";
    EXPECT_EQ(ledger.takeSkipped(), (QStringList{"Kick", "Snare 1"}));

    // A landed track that is no longer in the session (its name gone) is imported again.
    ledger.landed("/S/Song.ptx", *kick, "Kick Gone");
    const qsizetype second = sim.steps().size();
    EXPECT_TRUE(run(createCommandBatch(container)).isEmpty());
    EXPECT_EQ(sim.steps().mid(second).filter(QRegularExpression("^Import")), QStringList{"Import Kick.wav"});
    EXPECT_EQ(ledger.takeSkipped(), QStringList{"Snare 1"});

    // Another session knows nothing of these.
    container.read(sessionInfoProvider).sessionPath = "/S/Other.ptx";
    const qsizetype third = sim.steps().size();
    run(createCommandBatch(container));
    EXPECT_EQ(sim.steps().mid(third).filter(QRegularExpression("^Import")), (QStringList{"Import Kick.wav", "Import Snare.wav"}));
}

// What a run landed belongs to that run's tracks: the same files dropped anew (stems printed
// again) go in whole, and so do the same tracks once their run finished.
TEST_F(BatchImportTest, NewTracksOrAFinishedRun_ImportEverythingAgain)
{
    const InstrumentRef kick = add("Kick.wav", "Kick", "Drums", "kick", "Bus A");
    container.read(sessionInfoProvider).sessionPath = "/S/Song.ptx";
    ImportLedger &ledger = container.read(importLedgerProvider);
    run(createCommandBatch(container));

    // Dropped again: the same path, another file of another drop.
    const InstrumentRef again = std::make_shared<Instrument>("Kick.wav", "Kick", black, Json::object(), "Drums", makeFile(kick->file->path));
    again->instrumentType = kick->instrumentType;
    again->outputRoute = kick->outputRoute;
    *notifier().tracks = {again};
    qsizetype before = sim.steps().size();
    run(createCommandBatch(container));
    EXPECT_EQ(sim.steps().mid(before).filter(QRegularExpression("^Import")), QStringList{"Import Kick.wav"});
    EXPECT_EQ(ledger.takeSkipped(), QStringList{});

    // The same tracks, once their run is done.
    ledger.finish();
    before = sim.steps().size();
    run(createCommandBatch(container));
    EXPECT_EQ(sim.steps().mid(before).filter(QRegularExpression("^Import")), QStringList{"Import Kick.wav"});
}
