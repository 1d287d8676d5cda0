/*
 * Tests PrintModel, one export print with its format, tracks, categories, route and timeline,
 * along with FormatModel. A stored print text checks byte-exact round trips, defaults for absent
 * or null keys, keys that are written but never read back, and failures for a missing channel or
 * mistyped values. Two kinds of copy are compared: a JSON round trip that shares nothing and drops
 * bounce results, and copyWith, which keeps most values but shares the categories list. The
 * remaining tests check selected tracks, exportability, and that each operation notifies once.
 */
#include "core/export/print_model.h"

#include <QtGlobal>

#include <gtest/gtest.h>

using namespace cadro;

namespace {

// A stored print as the app writes it: the byte-exact form the favourites and presets keep.
constexpr const char *storedPrint
    = R"({"index":3,"name":"Instrumental","categories":[)"
      R"({"id":"c1","categoryName":"Drums","routeOutput":{"name":"Bus 1-2","type":"bus"},"color":4278255360,"match":true,"selected":false},)"
      R"({"id":"c2","categoryName":"Vox","routeOutput":null,"color":4294919170,"match":false,"selected":true}],)"
      R"("format":{"channel":"stereo","individualTracks":true},"tracks":[)"
      R"({"id":"t1","name":"Kick","type":"audio","category":"Drums","input":"In 1","output":"Bus 1-2","color":"ff00ff00","selected":true,"exportable":true},)"
      R"({"id":"t2","name":"Drums","type":"routingFolder","category":"","input":"","output":"","color":"ff00","selected":false,"exportable":false}],)"
      R"("selected":true,"paths":[],"favorite":false,"fromShortcut":true,"audioInfo":[],)"
      R"("routeOutput":{"name":"Out 1-2","type":"out"},"isNOTExportable":false,"startTime":"00:00:01","stopTime":"00:01:00",)"
      R"("selectionTimeline":{"in_time":"0","out_time":"48000","pre_roll_enabled":true},"isSetSoloExport":false})";

// Only the selected and exportable flags vary between the tracks built here.
TrackRef track(const char *name, bool selected, bool exportable)
{
    return std::make_shared<TrackModel>(std::nullopt, name, TrackType::audio, "", "", "", 0xFF000000, selected,
                                        QString(), exportable);
}

// Reads the stored print afresh on each call, so a test can change its print without affecting any
// other.
PrintRef stored()
{
    return PrintModel::fromJson(Json::parse(storedPrint));
}

/** Collects what the app logs while it lives. */
class LogCapture
{
public:
    // Installing a handler returns the previous one, which the destructor puts back. lines is
    // static because the handler is a plain function with no object to write to.
    LogCapture() { _previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(_previous); }
    static inline QStringList lines;

private:
    // Message type and context are ignored, so a message of any level is collected.
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message) { lines.append(message); }
    QtMessageHandler _previous;
};

} // namespace

TEST(PrintModel, RoundTrip_IsByteExact)
{
    EXPECT_EQ(stored()->toJson().dump(), storedPrint);
}

TEST(PrintModel, FromJson_ReadsEveryField)
{
    const auto p = stored();
    EXPECT_EQ(p->index, 3);
    EXPECT_EQ(p->name, "Instrumental");
    EXPECT_EQ(p->nameController->text, "Instrumental");
    EXPECT_EQ(p->format->channel, Channel::stereo);
    EXPECT_TRUE(p->format->individualTracks);
    ASSERT_EQ(p->tracks.size(), 2u);
    EXPECT_EQ(p->tracks[1]->type, TrackType::routingFolder);
    // The string ff00 parses as the plain hex number 0xFF00, with no alpha byte added.
    EXPECT_EQ(p->tracks[1]->color, 0x0000FF00u);
    ASSERT_EQ(p->categories->size(), 2u);
    EXPECT_EQ(p->categories->at(0)->routeOutput->name, "Bus 1-2");
    EXPECT_TRUE(p->selected);
    EXPECT_FALSE(p->favorite);
    EXPECT_TRUE(p->fromShortcut);
    EXPECT_FALSE(p->isSetSoloExport);
    EXPECT_EQ(p->routeOutput->type, "out");
    EXPECT_EQ(p->startTime, "00:00:01");
    EXPECT_EQ(p->stopTime, "00:01:00");
    // The timeline is an optional Json map kept exactly as stored.
    ASSERT_TRUE(p->selectionTimeline.has_value());
    EXPECT_EQ((*p->selectionTimeline)["pre_roll_enabled"], true);
}

TEST(PrintModel, FromJson_AbsentOrNullKeysTakeDefaultsAndAFavourite)
{
    // The first text has only a format with a channel, which is required. The second also gives
    // every other read key as null.
    const char *texts[] = {
        R"({"format":{"channel":"mono"}})",
        R"({"index":null,"name":null,"categories":null,"format":{"channel":"mono","individualTracks":null},"tracks":null,)"
        R"("selected":null,"favorite":null,"fromShortcut":null,"routeOutput":null,"startTime":null,"stopTime":null,)"
        R"("selectionTimeline":null,"isSetSoloExport":null})",
    };
    for (const char *text : texts) {
        const auto p = PrintModel::fromJson(Json::parse(text));
        EXPECT_EQ(p->index, 0) << text;
        EXPECT_EQ(p->name, "") << text;
        EXPECT_FALSE(p->selected) << text;
        // Unlike the other flags, isSetSoloExport defaults to true.
        EXPECT_TRUE(p->isSetSoloExport) << text;
        EXPECT_FALSE(p->fromShortcut) << text;
        EXPECT_TRUE(p->favorite) << text; // stored favourites carry no flag
        EXPECT_FALSE(p->format->individualTracks) << text;
        EXPECT_TRUE(p->tracks.empty()) << text;
        ASSERT_NE(p->categories, nullptr);
        EXPECT_TRUE(p->categories->empty()) << text;
        EXPECT_EQ(p->routeOutput, nullptr) << text;
        EXPECT_EQ(p->selectionTimeline, Json::object()) << text; // an empty map, not none
        EXPECT_EQ(p->startTime, "") << text;
        EXPECT_EQ(p->stopTime, "") << text;
    }
}

TEST(PrintModel, FromJson_IgnoresWrittenOnlyKeys)
{
    Json map = Json::parse(storedPrint);
    // paths, audioInfo and isNOTExportable are written but never read back. The first two come out
    // empty, and exportability is computed from the tracks instead.
    map["paths"] = Json::array({"/a.wav"});
    map["audioInfo"] = Json::array({Json::object({{"peak", 1}})});
    map["isNOTExportable"] = true;
    const auto p = PrintModel::fromJson(map);
    EXPECT_TRUE(p->paths.isEmpty());
    EXPECT_TRUE(p->audioInfo.empty());
    EXPECT_FALSE(p->isNotExportable());
}

TEST(PrintModel, FromJson_ChannelMustMatch)
{
    // No format, a null or empty format, a null, mis-cased or numeric channel must each fail with
    // a runtime_error that is not a JsonTypeError. JsonTypeError is caught first so the two kinds
    // can be told apart.
    for (const char *text : {"{}", R"({"format":null})", R"({"format":{}})", R"({"format":{"channel":null}})",
                             R"({"format":{"channel":"Stereo"}})", R"({"format":{"channel":2}})"}) {
        try {
            PrintModel::fromJson(Json::parse(text));
            ADD_FAILURE() << "no failure for " << text;
        } catch (const JsonTypeError &) {
            ADD_FAILURE() << "a type error for " << text;
        } catch (const std::runtime_error &) {
        }
    }
}

TEST(PrintModel, FromJson_WrongTypesFail)
{
    const char *const texts[] = {
        R"({"index":"1"})",
        R"({"name":1})",
        R"({"selected":"true"})",
        R"({"favorite":0})",
        R"({"isSetSoloExport":"false"})",
        R"({"startTime":0})",
        R"({"format":"stereo"})",
        R"({"tracks":{}})",
        R"({"categories":"Drums"})",
        R"({"categories":[{"color":"ff00"}]})",
        R"({"tracks":[{"name":"Kick"}]})",
        R"({"routeOutput":"Out 1-2"})",
        R"({"selectionTimeline":[]})",
    };
    // Texts without a format get a valid mono one, so the failure comes from the key under test
    // rather than from the missing channel.
    for (const char *text : texts) {
        Json map = Json::parse(text);
        if (!map.contains("format"))
            map["format"] = Json::parse(R"({"channel":"mono"})");
        EXPECT_THROW(PrintModel::fromJson(map), JsonTypeError) << text;
    }
    Json badColour = Json::parse(storedPrint);
    badColour["tracks"][0]["color"] = "green";
    // The colour is a string as expected, so the failure comes from parsing it and is
    // std::invalid_argument, not JsonTypeError.
    EXPECT_THROW(PrintModel::fromJson(badColour), std::invalid_argument);
}

TEST(PrintModel, FromJson_LogsTheSoloFlag)
{
    // lines is static and outlives each test, so it is cleared after the handler is installed to
    // drop anything logged earlier.
    const LogCapture capture;
    LogCapture::lines.clear();
    stored();
    PrintModel::fromJson(Json::parse(R"({"format":{"channel":"mono"}})"));
    EXPECT_TRUE(LogCapture::lines.contains("Creating PrintModel from JSON: false"))
        << LogCapture::lines.join('|').toStdString();
    // The message carries the isSetSoloExport value as read: false from the stored print, and null
    // for a text without the key.
    EXPECT_TRUE(LogCapture::lines.contains("Creating PrintModel from JSON: null"));
}

TEST(PrintModel, DeepCopyThroughJson_SharesNothing)
{
    const auto original = stored();
    // Bounce results are added to show that the round trip leaves them out.
    original->addPaths({"/bounced/Instrumental.wav"});
    original->audioInfo.push_back(Json::object({{"peak", -1.5}}));
    const auto copy = PrintModel::fromJson(original->toJson());

    // Format, categories, route and name controller are all rebuilt, not shared.
    EXPECT_NE(copy->format, original->format);
    EXPECT_NE(copy->categories, original->categories);
    EXPECT_NE(copy->routeOutput, original->routeOutput);
    EXPECT_NE(copy->nameController, original->nameController);
    for (std::size_t i = 0; i < copy->tracks.size(); ++i)
        EXPECT_NE(copy->tracks[i], original->tracks[i]);
    for (std::size_t i = 0; i < copy->categories->size(); ++i) {
        EXPECT_NE(copy->categories->at(i), original->categories->at(i));
        if (copy->categories->at(i)->routeOutput)
            EXPECT_NE(copy->categories->at(i)->routeOutput, original->categories->at(i)->routeOutput);
    }
    // What a bounce recorded stays behind.
    EXPECT_TRUE(copy->paths.isEmpty());
    EXPECT_TRUE(copy->audioInfo.empty());
    // Even without the added paths and audio info, the copy still matches the stored text, whose
    // lists were empty.
    EXPECT_EQ(copy->toJson().dump(), storedPrint);

    // Edits to a copied track and a copied category do not reach the original.
    copy->tracks[0]->selected = false;
    copy->categories->at(0)->rename("Perc");
    EXPECT_TRUE(original->tracks[0]->selected);
    EXPECT_EQ(original->categories->at(0)->categoryName, "Drums");
}

TEST(PrintModel, ToJson_NoTimelineIsNullAndReadsBackAsAnEmptyMap)
{
    // A constructed print has no timeline, which toJson writes as null. Without a categories
    // argument the list is empty, not null.
    PrintModel p(1, "Mix", std::make_shared<FormatModel>(Channel::mono, false), {}, false);
    EXPECT_EQ(p.toJson().dump(),
              R"({"index":1,"name":"Mix","categories":[],"format":{"channel":"mono","individualTracks":false},)"
              R"("tracks":[],"selected":false,"paths":[],"favorite":false,"fromShortcut":false,"audioInfo":[],)"
              R"("routeOutput":null,"isNOTExportable":false,"startTime":"","stopTime":"","selectionTimeline":null,)"
              R"("isSetSoloExport":true})");
    EXPECT_EQ(PrintModel::fromJson(p.toJson())->selectionTimeline, Json::object());
}

TEST(PrintModel, CopyWith_IsAWorkingCopySharingOnlyTheCategories)
{
    const auto original = stored();
    // parent is set to show that copyWith resets it. paths and audioInfo are set to show that
    // copyWith carries them over, unlike a JSON copy.
    original->tracks[0]->parent = "Folder 1";
    original->addPaths({"/a.wav"});
    original->audioInfo.push_back(Json::object({{"peak", 0}}));
    const auto copy = original->copyWith();

    EXPECT_EQ(copy->index, 3);
    EXPECT_EQ(copy->name, "Instrumental");
    EXPECT_FALSE(copy->favorite);
    EXPECT_TRUE(copy->selected);
    EXPECT_FALSE(copy->isSetSoloExport);
    EXPECT_EQ(copy->startTime, "00:00:01");
    EXPECT_EQ(copy->stopTime, "00:01:00");
    EXPECT_EQ(copy->paths, QStringList{"/a.wav"});
    EXPECT_EQ(copy->audioInfo, original->audioInfo);
    // Not carried over.
    EXPECT_FALSE(copy->fromShortcut);
    // fromShortcut and selectionTimeline are left unset rather than copied.
    EXPECT_FALSE(copy->selectionTimeline.has_value());
    // New objects with the same values.
    EXPECT_NE(copy->format, original->format);
    EXPECT_EQ(copy->format->toJson(), original->format->toJson());
    EXPECT_NE(copy->routeOutput, original->routeOutput);
    EXPECT_EQ(copy->routeOutput->toJson(), original->routeOutput->toJson());
    EXPECT_NE(copy->nameController, original->nameController);
    ASSERT_EQ(copy->tracks.size(), 2u);
    EXPECT_NE(copy->tracks[0], original->tracks[0]);
    EXPECT_EQ(copy->tracks[0]->toJson(), original->tracks[0]->toJson());
    // The track JSON is equal while parent differs, so parent is not among the keys a track
    // writes.
    EXPECT_EQ(copy->tracks[0]->parent, "");
    // One categories list for both.
    EXPECT_EQ(copy->categories, original->categories);
    copy->categories->push_back(std::make_shared<ExportCategory>("c3", "Keys"));
    EXPECT_EQ(original->categories->size(), 3u);

    // paths is a value list, so appending to the copy's list leaves the original's alone.
    copy->addPaths({"/b.wav"});
    EXPECT_EQ(original->paths, (QStringList{"/a.wav"}));
}

TEST(PrintModel, SelectedTracksAndExportability)
{
    struct Case
    {
        // Each case lists tracks as selected and exportable pairs, with the expected selected
        // count and exportability.
        std::vector<std::pair<bool, bool>> tracks; // selected, exportable
        int selectedCount;
        bool notExportable;
    };
    const Case cases[] = {
        {{}, 0, false},
        {{{true, true}, {false, true}}, 1, false},
        {{{false, false}, {true, true}}, 1, false}, // a non-exportable track that is not selected is fine
        {{{true, false}, {true, true}}, 2, true},
    };
    for (const auto &c : cases) {
        TrackList tracks;
        for (const auto &[selected, exportable] : c.tracks)
            tracks.push_back(track("t", selected, exportable));
        PrintModel p(0, "p", std::make_shared<FormatModel>(Channel::stereo, false), tracks, true);
        const TrackList chosen = p.getSelectedTracks();
        EXPECT_EQ(static_cast<int>(chosen.size()), c.selectedCount);
        for (const auto &t : chosen)
            EXPECT_TRUE(t->selected);
        // In these cases the print is not exportable exactly when a selected track is not
        // exportable. An unselected non-exportable track does not count.
        EXPECT_EQ(p.isNotExportable(), c.notExportable);
        // The written isNOTExportable key carries the same computed value.
        EXPECT_EQ(p.toJson()["isNOTExportable"], c.notExportable);
    }
}

TEST(PrintModel, Operations_NotifyOnceEach)
{
    PrintModel p(0, "p", std::make_shared<FormatModel>(Channel::stereo, false), {}, true);
    int notified = 0;
    p.addListener([&] { ++notified; });

    // setFavorites toggles the flag rather than setting it, and each call notifies.
    p.setFavorites();
    EXPECT_TRUE(p.favorite);
    p.setFavorites();
    EXPECT_FALSE(p.favorite);
    EXPECT_EQ(notified, 2);

    notified = 0;
    // addPaths appends in order and notifies once per call, not once per path.
    p.addPaths({"/a.wav", "/b.wav"});
    p.addPaths({"/c.wav"});
    EXPECT_EQ(p.paths, (QStringList{"/a.wav", "/b.wav", "/c.wav"}));
    EXPECT_EQ(notified, 2);

    notified = 0;
    const auto mono = std::make_shared<FormatModel>(Channel::mono, true);
    // setFormat stores the given pointer itself and notifies once.
    p.setFormat(mono);
    EXPECT_EQ(p.format, mono);
    EXPECT_EQ(notified, 1);
}

TEST(FormatModel, JsonAndCopy)
{
    FormatModel f(Channel::mono, true);
    EXPECT_EQ(f.toJson().dump(), R"({"channel":"mono","individualTracks":true})");
    // copyWith returns a new object with the same channel and flag.
    const auto copy = f.copyWith();
    EXPECT_NE(copy.get(), &f);
    EXPECT_EQ(copy->channel, Channel::mono);
    EXPECT_TRUE(copy->individualTracks);
    // individualTracks defaults to false when absent, while a value of the wrong type still
    // throws.
    EXPECT_EQ(FormatModel::fromJson(Json::parse(R"({"channel":"stereo"})"))->individualTracks, false);
    EXPECT_THROW(FormatModel::fromJson(Json::parse(R"({"channel":"stereo","individualTracks":"yes"})")),
                 JsonTypeError);
}
