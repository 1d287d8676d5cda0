/*
 * Tests ExportDataModel, the export settings record that also holds prints, favourite prints,
 * session tracks and a list of extra audio format sets. A fully populated stored text checks that
 * fromJson and toJson round-trip byte for byte, and that absent, null and mistyped keys behave as
 * intended. Copies made through JSON are checked for independence at every depth. The rest checks
 * that each operation notifies the model's listeners once, that held prints pass their changes on
 * to it, and the rules for removing selected prints, appending session tracks by name and
 * replacing prints by index.
 */
#include "core/export/export_data_model.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;
using cadro::test::notificationsOf;

namespace {

// Two prints as they sit inside a stored model: mixPrint goes under prints and acapellaPrint under
// favoritePrints. Channel, route, timeline and solo flag differ between them, so a mix-up between
// the two lists would show.
constexpr const char *mixPrint
    = R"({"index":1,"name":"Mix","categories":[],"format":{"channel":"stereo","individualTracks":true},)"
      R"("tracks":[{"id":"t1","name":"Kick","type":"audio","category":"","input":"","output":"","color":"ff102e52",)"
      R"("selected":true,"exportable":true}],"selected":true,"paths":[],"favorite":true,"fromShortcut":false,)"
      R"("audioInfo":[],"routeOutput":null,"isNOTExportable":false,"startTime":"","stopTime":"",)"
      R"("selectionTimeline":{},"isSetSoloExport":true})";

constexpr const char *acapellaPrint
    = R"({"index":2,"name":"Acapella","categories":[],"format":{"channel":"mono","individualTracks":false},)"
      R"("tracks":[],"selected":false,"paths":[],"favorite":true,"fromShortcut":true,)"
      R"("audioInfo":[],"routeOutput":{"name":"Out 1-2","type":"out"},"isNOTExportable":false,"startTime":"0",)"
      R"("stopTime":"9","selectionTimeline":{"in_time":"0"},"isSetSoloExport":false})";

// An export model with every value away from its default, as the queue writes it.
const std::string storedModel
    = std::string(R"({"baseFileName":"Song_","fileSuffixes":"v2","audioFormat":"aiff","method":"offline",)"
                  R"("includeMp3":true,"includeMaster":false,"bounceSecondCyclePass":true,"includeAudioTail":false,)"
                  R"("addToProject":true,"includeAutomations":true,"bypassEffects":true,"normalize":"overload",)"
                  R"("fileFormat":"multipleMono","mp3Quality":"low","bitDepth":16,"sampleRate":48000,)"
                  R"("location":{"isSessionFolder":false,"customDirectory":"/Users/me/Out"},"prints":[)")
      + mixPrint + R"(],"sessionTracks":[{"id":"t9","name":"Bass","type":"aux","category":"Music","input":"In 1",)"
      + R"("output":"Out 1-2","color":"1a000000","selected":false,"exportable":false}],)"
      + R"("routeOutput":{"name":"Bus 1-2","type":"bus"},"favoritePrints":[)" + acapellaPrint
      + R"(],"completedPrints":2,"multipleAudioFormats":[)"
      + R"({"audioFormat":"wav","includeMp3":false,"includeAudioTail":true,"addToProject":false,)"
      + R"("includeAutomations":false,"bypassEffects":false,"normalize":"off","fileFormat":"interleaved",)"
      + R"("mp3Quality":"high","bitDepth":24,"sampleRate":48000,"routeOutput":{"name":"Out 1-2","type":"out"},)"
      + R"("bounceSecondCyclePass":false},)"
      + R"({"audioFormat":"aiff","includeMp3":true,"includeAudioTail":false,"addToProject":true,)"
      + R"("includeAutomations":true,"bypassEffects":true,"normalize":"on","fileFormat":"mono",)"
      + R"("mp3Quality":"medium","bitDepth":16,"sampleRate":44100,"routeOutput":null,"bounceSecondCyclePass":true}],)"
      + R"("usePrefixSampleRate":true})";

// Copies by a full JSON round trip, so only what toJson writes survives. Timeline recall and the
// project fields therefore return to their defaults (checked below).
ExportDataRef copyOf(const ExportDataModel &model)
{
    return ExportDataModel::fromJson(model.toJson());
}

// Index 0, a stereo format without individual tracks and no tracks; only the name, selection and
// favourite flag vary.
PrintRef print(const char *name, bool selected, bool favorite)
{
    PrintOptions options;
    options.favorite = favorite;
    return std::make_shared<PrintModel>(0, name, std::make_shared<FormatModel>(Channel::stereo, false), TrackList{},
                                        selected, options);
}

TrackRef track(const char *name)
{
    // Tracks built here differ only by name, which is what setSessionTracksSingular compares.
    return std::make_shared<TrackModel>(std::nullopt, name, TrackType::audio, "", "", "", 0xFF000000, true);
}

QStringList namesOf(const PrintList &prints)
{
    QStringList names;
    for (const auto &p : prints)
        names.append(p->name);
    return names;
}

} // namespace

TEST(ExportDataModel, RoundTrip_IsByteExact)
{
    const auto model = ExportDataModel::fromJson(Json::parse(storedModel));
    // Byte-exact means every key is written, in the stored order, with the same number and string
    // forms it was read from.
    EXPECT_EQ(model->toJson().dump(), storedModel);
}

TEST(ExportDataModel, FromJson_ReadsEveryField)
{
    const auto m = ExportDataModel::fromJson(Json::parse(storedModel));
    EXPECT_EQ(m->baseFileName, "Song_");
    EXPECT_EQ(m->formatOptions.audioFormat, AudioFormat::aiff);
    EXPECT_EQ(m->method, Method::offline);
    EXPECT_FALSE(m->includeMaster);
    EXPECT_EQ(m->formatOptions.bitDepth, 16);
    EXPECT_EQ(m->formatOptions.sampleRate, 48000);
    ASSERT_NE(m->location, nullptr);
    EXPECT_FALSE(m->location->isSessionFolder);
    EXPECT_EQ(m->location->customDirectory, "/Users/me/Out");
    ASSERT_EQ(m->prints.size(), 1u);
    EXPECT_EQ(m->prints[0]->tracks.at(0)->color, 0xFF102E52u);
    ASSERT_EQ(m->sessionTracks->size(), 1u);
    EXPECT_FALSE(m->sessionTracks->at(0)->isExportable);
    EXPECT_EQ(m->routeOutput->getDisplayName(), "Bus 1-2");
    ASSERT_EQ(m->favoritePrints.size(), 1u);
    EXPECT_EQ(m->favoritePrints[0]->selectionTimeline, Json::parse(R"({"in_time":"0"})"));
    ASSERT_EQ(m->multipleAudioFormats.size(), 2u);
    EXPECT_EQ(m->multipleAudioFormats[1]->mp3Quality, MP3Quality::medium);
    EXPECT_TRUE(m->usePrefixSampleRate);
    EXPECT_EQ(m->completedPrints, 2);
}

TEST(ExportDataModel, FromJson_EmptyOrNullKeysGiveTheConstructorDefaults)
{
    // The default-constructed model's output is the reference: fromJson must reproduce it exactly
    // when given nothing usable.
    const std::string defaults = ExportDataModel().toJson().dump();
    EXPECT_EQ(defaults,
              R"({"baseFileName":"","fileSuffixes":"","audioFormat":"wav","method":"auto","includeMp3":false,)"
              R"("includeMaster":true,"bounceSecondCyclePass":false,"includeAudioTail":true,"addToProject":false,)"
              R"("includeAutomations":false,"bypassEffects":false,"normalize":"off","fileFormat":"interleaved",)"
              R"("mp3Quality":"high","bitDepth":24,"sampleRate":44100,"location":null,"prints":[],)"
              R"("sessionTracks":[],"routeOutput":null,"favoritePrints":[],"completedPrints":0,)"
              R"("multipleAudioFormats":[],"usePrefixSampleRate":false})");

    Json nulls = Json::parse(storedModel);
    // Every top-level key, nested lists and records included, is set to null and must act like an
    // absent key.
    for (auto &[key, value] : nulls.items())
        value = nullptr;
    for (const Json &map : {Json::object(), nulls}) {
        const auto m = ExportDataModel::fromJson(map);
        EXPECT_EQ(m->toJson().dump(), defaults) << map.dump();
        // Timeline recall and the project id are not written by toJson (see the deep-copy test),
        // so a model read from JSON holds their defaults.
        EXPECT_TRUE(m->timelineRecall);
        EXPECT_FALSE(m->samplyProjectId.has_value());
        EXPECT_EQ(m->location, nullptr);
    }
}

TEST(ExportDataModel, FromJson_EnumerationsMatchNamesExactly)
{
    // AIFF and ON miss only by case and fall back to wav and off. The integer 1 falls back to
    // interleaved. The valid names beside them are still read.
    const auto m = ExportDataModel::fromJson(
        Json::parse(R"({"audioFormat":"AIFF","method":"offline","mp3Quality":"low","normalize":"ON","fileFormat":1})"));
    EXPECT_EQ(m->formatOptions.audioFormat, AudioFormat::wav);
    EXPECT_EQ(m->method, Method::offline);
    EXPECT_EQ(m->formatOptions.mp3Quality, MP3Quality::low);
    EXPECT_EQ(m->formatOptions.normalize, Normalize::off);
    EXPECT_EQ(m->formatOptions.fileFormat, FileFormat::interleaved);
    // Auto misses too, but the fallback for method is autoMethod.
    EXPECT_EQ(ExportDataModel::fromJson(Json::parse(R"({"method":"Auto"})"))->method, Method::autoMethod);
}

TEST(ExportDataModel, FromJson_WrongTypesThrowHereAndInNestedRecords)
{
    // Errors must surface from the top level and from each nested record: prints, tracks,
    // location, route and format sets. EXPECT_ANY_THROW is used because a print without a channel
    // fails with a runtime error that is not a JsonTypeError (see the print tests).
    const char *texts[] = {
        R"({"baseFileName":3})",
        R"({"bitDepth":"24"})",
        R"({"includeMaster":"true"})",
        R"({"completedPrints":1.5})",
        R"({"prints":{}})",
        R"({"prints":[{"name":"no format"}]})",
        R"({"sessionTracks":[{"name":"Kick"}]})",
        R"({"favoritePrints":"Mix"})",
        R"({"location":{"isSessionFolder":"yes"}})",
        R"({"location":"/Users/me"})",
        R"({"routeOutput":{"type":"bus"}})",
        R"({"multipleAudioFormats":[{"bitDepth":"16"}]})",
    };
    for (const char *text : texts)
        EXPECT_ANY_THROW(ExportDataModel::fromJson(Json::parse(text))) << text;
}

TEST(ExportDataModel, DeepCopy_EditsOfTheCopyLeaveTheOriginalAlone)
{
    const auto original = ExportDataModel::fromJson(Json::parse(storedModel));
    // These values are not written by toJson, so the JSON copy must drop them.
    original->setTimelineRecall(false);
    original->setSamplyProjectID("p1");
    original->setSamplyProjectName("Album");
    // A favourite that is also among the prints.
    original->addFavoritePrint(original->prints.at(0));

    const auto copy = copyOf(*original);
    EXPECT_TRUE(copy->timelineRecall);
    EXPECT_FALSE(copy->samplyProjectId.has_value());
    EXPECT_FALSE(copy->samplyProjectName.has_value());
    ASSERT_EQ(copy->favoritePrints.size(), 2u);
    EXPECT_NE(copy->favoritePrints[1], copy->prints[0]);

    // Edits the copy at every depth: a print, its track, its paths, the print list, a format set,
    // the format list, the location and the session track list.
    copy->prints[0]->name = "Changed";
    copy->prints[0]->tracks.at(0)->selected = false;
    copy->prints[0]->addPaths({"/tmp/Changed.wav"});
    copy->addPrint(print("Extra", true, false));
    copy->multipleAudioFormats[0]->setSampleRate(96000);
    copy->multipleAudioFormats.pop_back();
    copy->location->customDirectory = "/elsewhere";
    copy->sessionTracks->clear();

    // None of those edits reaches the original, so the copy shares no print, track, format set,
    // location or list with it.
    EXPECT_EQ(original->prints.size(), 1u);
    EXPECT_EQ(original->prints[0]->name, "Mix");
    EXPECT_TRUE(original->prints[0]->tracks.at(0)->selected);
    EXPECT_TRUE(original->prints[0]->paths.isEmpty());
    ASSERT_EQ(original->multipleAudioFormats.size(), 2u);
    EXPECT_EQ(original->multipleAudioFormats[0]->sampleRate, 48000);
    EXPECT_EQ(original->location->customDirectory, "/Users/me/Out");
    EXPECT_EQ(original->sessionTracks->size(), 1u);
}

TEST(ExportDataModel, Operations_NotifyOnceEach)
{
    ExportDataModel m;
    const auto p = print("Mix", true, false);
    // The operations run in order on one model, so each sees the state the earlier ones left.
    // updatePrint(0) replaces p, which was added just before. removePrint(p) then finds no p but
    // still notifies. removeSelectedPrints runs on what is left.
    const std::vector<std::pair<const char *, std::function<void()>>> operations{
        {"setMethod", [&] { m.setMethod(Method::online); }},
        {"setLocation", [&] { m.setLocation(std::make_shared<LocationModel>(true, "")); }},
        {"setSampleRate", [&] { m.setSampleRate(48000); }},
        {"setBitDepth", [&] { m.setBitDepth(32); }},
        {"setTimelineRecall", [&] { m.setTimelineRecall(false); }},
        {"setMasterLogic", [&] { m.setMasterLogic(); }},
        {"setSamplyProjectID", [&] { m.setSamplyProjectID("1"); }},
        {"setSamplyProjectName", [&] { m.setSamplyProjectName("A"); }},
        {"emptySamplyProjectSelection", [&] { m.emptySamplyProjectSelection(); }},
        {"setSessionTracks", [&] { m.setSessionTracks(std::make_shared<TrackList>()); }},
        {"setSessionTracksSingular", [&] { m.setSessionTracksSingular({track("Kick"), track("Kick")}); }},
        {"addPrint", [&] { m.addPrint(p); }},
        {"updatePrint", [&] { m.updatePrint(0, print("Other", false, false)); }},
        {"removePrint", [&] { m.removePrint(p); }},
        {"addFavoritePrint", [&] { m.addFavoritePrint(p); }},
        {"removeSelectedPrints", [&] { m.removeSelectedPrints(true); }},
    };
    for (const auto &[name, operation] : operations)
        EXPECT_EQ(notificationsOf(m, operation), 1) << name;
    EXPECT_EQ(m.method, Method::online);
    // setSamplyProjectID followed by emptySamplyProjectSelection leaves no project id.
    EXPECT_FALSE(m.samplyProjectId.has_value());
    // The two tracks both named Kick add only one track to the empty list set just before.
    ASSERT_EQ(m.sessionTracks->size(), 1u);
}

TEST(ExportDataModel, Prints_ChangesOfHeldPrintsReachTheModelOnly)
{
    // The model is held by pointer so it can be reset further down while its prints are still
    // held.
    auto m = ExportDataModel::fromJson(Json::parse(storedModel));
    const auto read = m->prints.at(0);
    const auto favorite = m->favoritePrints.at(0);
    const auto added = print("Added", true, false);
    const auto replaced = print("Replaced", true, false);
    m->addPrint(added);
    m->addPrint(replaced);
    // Index 2 is where replaced sits, so the new print takes its place and replaced drops out of
    // the model.
    m->updatePrint(2, print("New", true, false));
    const auto fresh = m->prints.at(2);

    // Prints read from JSON, added with addPrint or placed by updatePrint pass their change on
    // once. A favourite read from JSON and the replaced print pass on nothing.
    EXPECT_EQ(notificationsOf(*m, [&] { read->setFavorites(); }), 1);
    EXPECT_EQ(notificationsOf(*m, [&] { added->setFavorites(); }), 1);
    EXPECT_EQ(notificationsOf(*m, [&] { fresh->setFavorites(); }), 1);
    EXPECT_EQ(notificationsOf(*m, [&] { favorite->setFavorites(); }), 0);
    EXPECT_EQ(notificationsOf(*m, [&] { replaced->setFavorites(); }), 0);

    m->removePrint(added);
    // Once removed, a print is no longer heard.
    EXPECT_EQ(notificationsOf(*m, [&] { added->setFavorites(); }), 0);

    // Prints outliving their model must not call into it.
    m.reset();
    read->setFavorites();
    fresh->setFavorites();
}

TEST(ExportDataModel, RemoveSelectedPrints_KeepsSelectedFavouritesUnlessAsked)
{
    ExportDataModel m;
    // Plain is unselected, Chosen is selected, Kept is selected and flagged favourite, and Fav is
    // flagged favourite but unselected.
    for (const auto &p : {print("Plain", false, false), print("Chosen", true, false), print("Kept", true, true),
                          print("Fav", false, true)})
        m.addPrint(p);
    m.addFavoritePrint(m.prints[2]);

    // With false, selected Chosen goes but selected favourite Kept stays. With true, Kept goes as
    // well. Unselected prints stay either way, and favoritePrints still holds Kept afterwards.
    m.removeSelectedPrints(false);
    EXPECT_EQ(namesOf(m.prints), QStringList({"Plain", "Kept", "Fav"}));
    m.removeSelectedPrints(true);
    EXPECT_EQ(namesOf(m.prints), QStringList({"Plain", "Fav"}));
    EXPECT_EQ(namesOf(m.favoritePrints), QStringList({"Kept"}));
}

TEST(ExportDataModel, SessionTracks_SharedListAndAppendsByName)
{
    ExportDataModel m;
    auto list = std::make_shared<TrackList>(TrackList{track("Kick")});
    // setSessionTracks keeps the given shared list itself, so a track pushed onto it later shows
    // in the model.
    m.setSessionTracks(list);
    list->push_back(track("Snare"));
    EXPECT_EQ(m.sessionTracks->size(), 2u);

    const auto bass = track("Bass");
    // Appending to Kick and Snare: Kick and Snare are skipped, the first Bass is appended, and the
    // second Bass repeats its name and is skipped. That gives three tracks with bass last.
    m.setSessionTracksSingular({track("Kick"), bass, track("Bass"), track("Snare")});
    ASSERT_EQ(m.sessionTracks->size(), 3u);
    EXPECT_EQ(m.sessionTracks->at(2), bass);

    // A call that adds no track still notifies once.
    EXPECT_EQ(notificationsOf(m, [&] { m.setSessionTracksSingular({track("Kick")}); }), 1);
    EXPECT_EQ(m.sessionTracks->size(), 3u);
}

TEST(ExportDataModel, UpdatePrint_OutsideTheListThrows)
{
    ExportDataModel m;
    // updatePrint throws std::out_of_range for an index outside the list, on an empty list and for
    // a negative index alike, instead of growing the list.
    EXPECT_THROW(m.updatePrint(0, print("Mix", true, false)), std::out_of_range);
    m.addPrint(print("Mix", true, false));
    EXPECT_THROW(m.updatePrint(-1, print("Mix", true, false)), std::out_of_range);
}

TEST(ExportDataModel, ToString_OneLinePerItem)
{
    const auto m = ExportDataModel::fromJson(Json::parse(storedModel));
    const QString text = m->toString();
    // Each item line starts with six spaces and shows enumerations in their Type.value form.
    EXPECT_TRUE(text.startsWith("      Base File Name: Song_\n"
                                "      File Suffixes: v2\n"
                                "      Audio Format: AudioFormat.aiff\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("\n      Method: Method.offline\n"));
    EXPECT_TRUE(text.contains("\n      Prints: Mix\n"));
    // The text ends with the last item's newline followed by four spaces.
    EXPECT_TRUE(text.endsWith("\n      Completed Prints: 2\n    ")) << text.toStdString();
    // 21 newlines means 21 item lines, each closed by one newline.
    EXPECT_EQ(text.count('\n'), 21);
    // A null location is shown as Not set.
    EXPECT_TRUE(ExportDataModel().toString().contains("\n      Location: Not set\n"));
}
