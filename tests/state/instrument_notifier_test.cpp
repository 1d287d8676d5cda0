/*
 * Checks InstrumentNotifier, the container-provided state that holds the imported track list along
 * with the naming, import, colour-code, strip-silence and stereo/mono settings. Tests build tracks
 * with makeTrack and either place them directly through given or go through the notifier's own
 * operations. A counting listener then confirms how many notifications each change sends. Colour
 * tests first load the template instrument classes from instrumentProvider, because recolouring
 * looks up a track's class by its instrumentType. preferences is declared before container, so it
 * is built first and destroyed last.
 */
#include "state/instrument_notifier.h"

#include "core/import/pro_tools_palette.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/import_settings.h"
#include "state/providers.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;

namespace {

constexpr Argb black = 0xFF000000;
// Every makeTrack track starts grey, so a track that is still grey after recolouring was left
// untouched.
constexpr Argb grey = 0xFF808080;

// The file path defaults to "/stems/<name>.wav" and the type to "pending"; an explicit path lets
// two tracks share one file, so one removal by path can drop both.
InstrumentRef makeTrack(const QString &name, const QString &type = "pending",
                        std::optional<QString> instrumentType = std::nullopt, const QString &path = {})
{
    auto track = std::make_shared<Instrument>(name + ".wav", name, grey, Json::object(), type,
                                              makeFile(path.isEmpty() ? "/stems/" + name + ".wav" : path));
    // The constructor call above takes no instrument type, so it is assigned here and stays
    // std::nullopt unless one is given.
    track->instrumentType = std::move(instrumentType);
    return track;
}

class InstrumentNotifierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The notifier lives inside container, so this pointer stays valid only while the
        // fixture's container exists.
        notifier = &container.read(instrumentNotifierProvider);
        // Every notification increments notified, so each test can compare the total against an
        // exact expected count.
        notifier->addListener([this] { ++notified; });
    }

    InstrumentRef given(InstrumentRef track)
    {
        // Pushing straight into the shared list skips addInstrument and sends no notification, so
        // setup leaves notified at 0.
        notifier->tracks->push_back(track);
        return track;
    }
    QStringList names() const
    {
        QStringList out;
        // Names are read in list order, so comparisons also check ordering after removals and
        // replacements.
        for (const auto &t : *notifier->tracks)
            out << t->name;
        return out;
    }

    test::ScopedPreferences preferences;
    AppContainer container;
    InstrumentNotifier *notifier = nullptr;
    int notified = 0;
};

} // namespace

TEST_F(InstrumentNotifierTest, Settings_StartAtTheirDefaults)
{
    const InstrumentNotifier &n = *notifier;
    EXPECT_TRUE(n.tracks->empty());
    EXPECT_FALSE(n.presetName || n.exportPresetName);
    EXPECT_EQ(QStringList({n.renamingStyle.text(), n.importSettings.text(), n.importSettingsLogic.text(),
                           n.clipRenameSettings.text(), n.clipRenameSettingsLogic.text(), n.trackRenameSettings.text(),
                           n.colorCodeSettings.text(), n.colorCodeSettingsLogic.text()}),
              QStringList({"3", "1", "1", "1", "1", "1", "Color palette", "Color palette"}));
    EXPECT_EQ(n.trackHeight, 2);
    EXPECT_TRUE(n.isStripSilenceActive && n.isStereoMonoActive);
    EXPECT_EQ((std::vector<double>{n.stripTreshold, n.stripDuration, n.clipStart, n.clipEnd, n.stripTresholdLogic,
                                   n.minimunTime, n.preAttack, n.postRelease}),
              (std::vector<double>{-90.0, 4000.0, 336.0, 336.0, -80.0, 1.5, 0.25, 0.5}));
    EXPECT_TRUE(n.history.is_array() && n.history.empty());
    // By default all three stereo rows hold value "2", their second option.
    EXPECT_EQ(n.stereoMono.dump(),
              R"([{"title":"Stereo file, mono content","value":"2","options":[{"value":"1","label":"No Conversion"},)"
              R"({"value":"2","label":"Convert to Mono"}]},)"
              R"({"title":"Stereo file, hard-panned L","value":"2","options":[{"value":"1","label":"No Conversion"},)"
              R"({"value":"2","label":"Convert to Mono, Left Channel"}]},)"
              R"({"title":"Stereo file, hard-panned R","value":"2","options":[{"value":"1","label":"No Conversion"},)"
              R"({"value":"2","label":"Convert to Mono, Right Channel"}]}])");
}

TEST_F(InstrumentNotifierTest, ListOperations_NotifyOnceEach)
{
    const auto kick = makeTrack("Kick", "drums", "Kick", "/stems/shared.wav");
    const auto kick2 = makeTrack("Kick 2", "drums", "Kick", "/stems/shared.wav");
    const auto vox = makeTrack("Vox", "vocals", "Vocal");
    notifier->addInstrument(kick);
    notifier->addInstrument(kick2);
    notifier->addInstrument(vox);
    notifier->addInstrument(makeTrack("No file"));
    // The file is cleared after adding, so removal by path must get past a track whose file is
    // null.
    notifier->tracks->back()->file = nullptr;
    EXPECT_EQ(notified, 4);

    // Both Kick tracks share this path and go in one call that notifies once, taking the count
    // from 4 to 5.
    notifier->removeInstrument("/stems/shared.wav");
    EXPECT_EQ(names(), QStringList({"Vox", "No file"}));
    EXPECT_EQ(notified, 5);

    vox->isSelected = true;
    notifier->removeSelectedInstruments();
    EXPECT_EQ(names(), QStringList({"No file"}));
    EXPECT_EQ(notified, 6);

    // held keeps the old list alive; it still has one element afterwards, so clearInstruments
    // installs a new list instead of emptying the shared one.
    const auto held = notifier->tracks;
    notifier->clearInstruments();
    EXPECT_TRUE(notifier->tracks->empty());
    EXPECT_EQ(held->size(), 1u);
    EXPECT_EQ(notified, 7);
}

TEST_F(InstrumentNotifierTest, UpdateInstrument_ReplacesByIdOrDoesNothing)
{
    const auto kick = given(makeTrack("Kick"));
    given(makeTrack("Snare"));

    // deepCopy gives the copy a new id, so an update with it matches no track.
    const auto copy = kick->deepCopy();
    notifier->updateInstrument(copy);
    EXPECT_EQ(notified, 0); // a copy has an identity of its own

    copy->id = kick->id;
    copy->name = "Kick In";
    notifier->updateInstrument(copy);
    EXPECT_EQ(notified, 1);
    // The list now holds the copy's pointer in the original's place, not the original with changed
    // fields.
    EXPECT_EQ(notifier->tracks->front(), copy);
    EXPECT_EQ(names(), QStringList({"Kick In", "Snare"}));
}

TEST_F(InstrumentNotifierTest, ReColorInstruments_UsesTheCapitalisedTypeAsKey)
{
    const Argb red = 0xFFFF0000;
    const auto drums = given(makeTrack("Kick", "drums", "Kick"));
    drums->routeSet = true;
    const auto others = given(makeTrack("Noise", "others", "Noise"));
    const auto backing = given(makeTrack("Bv", "backing vocal", "Backing vocal"));
    const auto empty = given(makeTrack("Blank", ""));
    // This JSON snapshot, with only the colour put back, shows that recolouring changed nothing
    // else, including routeSet.
    const Json before = drums->toJson().map;

    // Type "drums" is found under key "Drums", while "backing vocal" is not found under "Backing
    // Vocal"; the whole call notifies once.
    notifier->reColorInstruments({{"Drums", red}, {"Backing Vocal", 0xFFBB471B}});
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(drums->color, red);
    Json after = drums->toJson().map;
    after["color"] = before["color"];
    EXPECT_EQ(after, before);
    // No class id matches these keys: they keep their colours.
    EXPECT_EQ(others->color, grey);
    EXPECT_EQ(backing->color, grey);
    EXPECT_EQ(empty->color, grey);
}

TEST_F(InstrumentNotifierTest, RecolorTracks_FollowsTheColourCodingOfTheRunningDaw)
{
    struct Case
    {
        std::optional<RunningDaws> runningDaw;
        const char *proToolsMode;
        const char *logicMode;
        // Expected colours follow the order of the four tracks built in the loop.
        std::vector<Argb> colours; // kick, vox, unknown type, pending
        int notifications;
    };
    const Argb drums = 0xFF57741F, vocals = 0xFFBD1916, fallback = defaultTrackColor;
    // With Pro Tools or no DAW known, the Pro Tools mode decides: palette colours matching tracks,
    // Default paints all defaultTrackColor, None paints black, Auto leaves all alone. With Logic,
    // the Logic mode decides, and None leaves tracks alone. The notification count equals the
    // number of tracks recoloured.
    const Case cases[] = {
        {RunningDaws::ProTools, "Color palette", "None", {drums, vocals, grey, grey}, 2},
        {std::nullopt, "Color palette", "Default", {drums, vocals, grey, grey}, 2},
        {RunningDaws::Both, "Default", "None", {fallback, fallback, fallback, fallback}, 4},
        {RunningDaws::ProTools, "None", "Default", {black, black, black, black}, 4},
        {RunningDaws::ProTools, "Auto (24)", "Default", {grey, grey, grey, grey}, 0},
        {RunningDaws::Logic, "None", "Color palette", {drums, vocals, grey, grey}, 2},
        {RunningDaws::Logic, "None", "Default", {fallback, fallback, fallback, fallback}, 4},
        {RunningDaws::Logic, "None", "Auto (24)", {fallback, fallback, fallback, fallback}, 4},
        {RunningDaws::Logic, "Default", "Auto (96)", {fallback, fallback, fallback, fallback}, 4},
        {RunningDaws::Logic, "Default", "None", {grey, grey, grey, grey}, 0},
        {RunningDaws::None, "Something else", "Default", {grey, grey, grey, grey}, 0},
    };
    // Palette mode needs the template classes loaded; "kick" and "VOCAL" still match despite their
    // case.
    container.read(instrumentProvider).addTemplateInstruments();
    for (const auto &c : cases) {
        SCOPED_TRACE(runningDawsKey(c.runningDaw).toStdString() + " / " + c.proToolsMode + " / " + c.logicMode);
        // Each case gets a fresh grey list, because the previous case recoloured the tracks in
        // place.
        notifier->tracks = std::make_shared<InstrumentList>(InstrumentList{
            makeTrack("Kick", "drums", "kick"), makeTrack("Vox", "vocals", "VOCAL"),
            makeTrack("Odd", "others", "Didgeridoo"), makeTrack("Wait")});
        container.read(utilityStatesProvider).runningDaw = c.runningDaw;
        notifier->colorCodeSettings = StoredChoice<ProToolsColorStyle>::fromText(c.proToolsMode);
        notifier->colorCodeSettingsLogic = StoredChoice<LogicColorStyle>::fromText(c.logicMode);
        notified = 0;

        // test::run drives recolorTracks to completion before the colours are read.
        test::run(recolorTracks(container));
        std::vector<Argb> colours;
        for (const auto &t : *notifier->tracks)
            colours.push_back(t->color);
        EXPECT_EQ(colours, c.colours);
        EXPECT_EQ(notified, c.notifications);
    }
}

TEST_F(InstrumentNotifierTest, RecolorTracks_ATypeInSeveralClassesTakesTheLastClassColour)
{
    auto &classes = container.read(instrumentProvider);
    classes.addTemplateInstruments();
    auto kicks = std::make_shared<InstrumentTypeList>(InstrumentTypeList{std::make_shared<InstrumentType>("Kick", "Kick")});
    // The added class comes after the templates that also hold Kick, so its colour is the one
    // written last.
    classes.addInstrument(std::make_shared<InstrumentClass>("Kicks", 0xFF00BE3D, kicks));
    const auto kick = given(makeTrack("Kick", "drums", "Kick"));

    test::run(recolorTracks(container));
    EXPECT_EQ(kick->color, 0xFF00BE3Du);
    EXPECT_EQ(notified, 2); // once per matching class
}

TEST_F(InstrumentNotifierTest, RecolorTracks_AListenerThatResizesTheListFailsTheWalk)
{
    given(makeTrack("Kick"));
    given(makeTrack("Snare"));
    notifier->colorCodeSettings = StoredChoice<ProToolsColorStyle>::fromText("Default");
    // With Default mode every track is recoloured, so this listener grows the list while it is
    // still being walked.
    notifier->addListener([this] { notifier->tracks->push_back(makeTrack("More")); });
    EXPECT_EQ(test::failureOf(recolorTracks(container)), "Concurrent modification during iteration of the track list");
}

TEST_F(InstrumentNotifierTest, GetStereoMonoSettings_SummarisesTheActiveRows)
{
    struct Case
    {
        const char *mono;
        const char *left;
        const char *right;
        const char *summary;
    };
    // "all" means every row is "2"; a mono row of "2" otherwise gives "fake_stereo"; a mono row of
    // "1" with either panned row at "2" gives "panning"; all "1" gives "none".
    const Case cases[] = {
        {"2", "2", "2", "all"},         {"1", "2", "2", "panning"},     {"2", "1", "1", "fake_stereo"},
        {"1", "1", "1", "none"},        {"1", "2", "1", "panning"},     {"1", "1", "2", "panning"},
        {"2", "2", "1", "fake_stereo"}, {"2", "1", "2", "fake_stereo"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.mono) + c.left + c.right);
        notifier->stereoMono = InstrumentNotifier::defaultStereoMono();
        notifier->stereoMono[0]["value"] = c.mono;
        notifier->stereoMono[1]["value"] = c.left;
        notifier->stereoMono[2]["value"] = c.right;
        EXPECT_EQ(notifier->getStereoMonoSettings(), c.summary);
    }

    // Rows are found by title, wherever a stored list puts them.
    notifier->stereoMono = Json::array({InstrumentNotifier::defaultStereoMono()[2]});
    EXPECT_EQ(notifier->getStereoMonoSettings(), "panning");
    notifier->stereoMono = Json::array();
    EXPECT_EQ(notifier->getStereoMonoSettings(), "none");
}

TEST_F(InstrumentNotifierTest, GetInstrumentClass_FirstClassHoldingTheTypeElseOthers)
{
    auto &classes = container.read(instrumentProvider);
    classes.addTemplateInstruments();
    // The result is the class's name-controller text, so renaming the drums class to "My Drums"
    // changes what is returned.
    const InstrumentClassList percussionThenDrums{classes.templateInstruments[0], classes.templateInstruments[1]};
    classes.templateInstruments[1]->nameController->setText("My Drums");

    EXPECT_EQ(InstrumentNotifier::getInstrumentClass(percussionThenDrums, *makeTrack("K", "drums", "kick")), "My Drums");
    EXPECT_EQ(InstrumentNotifier::getInstrumentClass(percussionThenDrums, *makeTrack("X", "others", "Didgeridoo")),
              "Others");
    // A pending track with no instrument type matches no class and falls back to "Others".
    EXPECT_EQ(InstrumentNotifier::getInstrumentClass(percussionThenDrums, *makeTrack("P")), "Others");

    // The class id and the type's name match too; a class without types never does.
    EXPECT_EQ(InstrumentNotifier::getInstrumentClass(*classes.instruments, *makeTrack("S", "", "SYNTH")), "Synth");
    EXPECT_EQ(InstrumentNotifier::getInstrumentClass(*classes.instruments, *makeTrack("B", "", "backing vocal")),
              "Backing Vocal");
    EXPECT_EQ(InstrumentNotifier::getInstrumentClass(*classes.instruments, *makeTrack("G", "", "guitars")), "Guitars");
    // This class's id equals "guitars" apart from case, but it has a null type list, so the lookup
    // still falls back to "Others".
    const InstrumentClassList empty{std::make_shared<InstrumentClass>("Guitars", 1, nullptr)};
    EXPECT_EQ(InstrumentNotifier::getInstrumentClass(empty, *makeTrack("G", "", "guitars")), "Others");
}

TEST_F(InstrumentNotifierTest, HistoryEntries_HaveTheUndoKeysInOrder)
{
    const auto track = makeTrack("Kick");
    const std::string id = track->id.toString(QUuid::WithoutBraces).toStdString();
    EXPECT_EQ(InstrumentNotifier::renameHistoryEntry(*track, "Kick", "Kick In").dump(),
              R"({"id":")" + id + R"(","type":"rename","old_name":"Kick","new_name":"Kick In"})");
    // Key order differs between the two entries; the colour is written as the unsigned decimal of
    // 0xFF57741F, 4283921439.
    EXPECT_EQ(InstrumentNotifier::moveHistoryEntry(*track, "drums", 0xFF57741F).dump(),
              R"({"type":"move","id":")" + id + R"(","old_type":"drums","color":4283921439})");
}

TEST_F(InstrumentNotifierTest, Setters_NotifyOnceEach)
{
    // Each of the five setters stores its value and notifies once, so the count reaches 5.
    notifier->setColorCodeSetting(StoredChoice<ProToolsColorStyle>::fromText("None"));
    notifier->setColorCodeSettingLogic(StoredChoice<LogicColorStyle>::fromText("Auto (24)"));
    notifier->setRenamingStyle(StoredChoice<NamingStyle>::fromText("1"));
    notifier->setStripSilenceActive(false);
    notifier->setStereoMonoActive(false);
    EXPECT_EQ(notified, 5);
    EXPECT_EQ(notifier->colorCodeSettingsLogic.text(), "Auto (24)");
    EXPECT_FALSE(notifier->isStereoMonoActive);
}

TEST(ImportStateProviders, ClassesBuildTheTypeListAndShareIt)
{
    test::ScopedPreferences preferences;
    AppContainer container;
    // Reading instrumentProvider builds instrumentTypeProvider as a dependency, and repeated reads
    // return the same object.
    EXPECT_FALSE(container.isBuilt(&instrumentTypeProvider));
    auto &classes = container.read(instrumentProvider);
    EXPECT_TRUE(container.isBuilt(&instrumentTypeProvider));
    EXPECT_EQ(&classes, &container.read(instrumentProvider));
    EXPECT_EQ(&container.read(instrumentNotifierProvider), &container.read(instrumentNotifierProvider));
}
