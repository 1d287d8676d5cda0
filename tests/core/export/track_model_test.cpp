/*
 * Tests TrackModel's JSON form and its hex colour helpers against one reference track serialised
 * as kickJson. withKey and withoutKey derive each variant from that text by replacing or deleting
 * a single key, so every case differs from a valid track in one place only. The tests check
 * byte-exact output and key order, how colours and type names are read, which keys are required,
 * that a track without an id gets a random UUID, and that the folder name is never written and is
 * cleared by copyWith and by a round trip.
 */
#include "core/export/track_model.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace cadro;

namespace {

// Compared byte for byte with dump(), so its key order is the order toJson must write; it has no
// key for the folder.
constexpr const char *kickJson
    = R"({"id":"t-1","name":"Kick","type":"audio","category":"Drums","input":"In 1","output":"Bus 1-2","color":"ff00ff00","selected":true,"exportable":false})";

// Parses the reference track again on each call, so one case's change never leaks into another.
Json withKey(const char *key, Json value)
{
    Json map = Json::parse(kickJson);
    map[key] = std::move(value);
    return map;
}

Json withoutKey(const char *key)
{
    Json map = Json::parse(kickJson);
    map.erase(key);
    return map;
}

} // namespace

TEST(TrackModel, ToJson_WritesKeysInOrderWithoutTheFolder)
{
    // "Folder 1" is the folder argument, which the expected text leaves out.
    TrackModel kick("t-1", "Kick", TrackType::audio, "Drums", "In 1", "Bus 1-2", 0xFF00FF00, true, "Folder 1",
                    false);
    EXPECT_EQ(kick.toJson().dump(), kickJson);
}

TEST(TrackModel, Color_IsLowerCaseHexWithoutLeadingZeros)
{
    struct Case
    {
        Argb color;
        const char *text;
    };
    // Each text is lower case with leading zeros dropped, for example 0x0000FF00 gives "ff00" and
    // zero gives "0", and every pair is checked both ways and through fromJson.
    const Case cases[] = {
        {0xFF102E52, "ff102e52"},
        {0x0000FF00, "ff00"}, // alpha 0
        {0x00000001, "1"},
        {0x00000000, "0"},
        {0xFFFFFFFF, "ffffffff"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(colorToHex(c.color), c.text);
        EXPECT_EQ(colorFromHex(c.text), c.color) << c.text;
        EXPECT_EQ(TrackModel::fromJson(withKey("color", c.text))->color, c.color) << c.text;
    }
}

TEST(TrackModel, Color_ReadsEitherCaseAndRejectsWhatIsNotHex)
{
    EXPECT_EQ(colorFromHex("FF00FF00"), 0xFF00FF00u);
    EXPECT_EQ(colorFromHex("Ff00fF00"), 0xFF00FF00u);
    EXPECT_EQ(colorFromHex("00ff00ff00"), 0xFF00FF00u); // leading zeros of a wider text
    // Nine digits parse to 0x1FF00FF00, and only the low 32 bits, 0xFF00FF00, are kept.
    EXPECT_EQ(colorFromHex("1ff00ff00"), 0xFF00FF00u);  // wider values keep their low 32 bits
    for (const char *bad : {"", "0x12", "ff00ff0g", " ff", "ff ", "-1", "+1", "#ff00ff00"})
        EXPECT_THROW(TrackModel::fromJson(withKey("color", bad)), std::invalid_argument) << '"' << bad << '"';
}

TEST(TrackModel, FromJson_TypeNamesAndDawTexts)
{
    struct Case
    {
        const char *text;
        TrackType type;
    };
    // Only exact spellings and their TT_ forms are known; any other text, including "Aux" or an
    // empty text, is read as audio.
    const Case cases[] = {
        {"routingFolder", TrackType::routingFolder}, {"TT_RoutingFolder", TrackType::routingFolder},
        {"aux", TrackType::aux},                     {"TT_Aux", TrackType::aux},
        {"audio", TrackType::audio},                 {"TT_Audio", TrackType::audio},
        {"Aux", TrackType::audio},                   {"midi", TrackType::audio},
        {"", TrackType::audio},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TrackModel::fromJson(withKey("type", c.text))->type, c.type) << c.text;
}

TEST(TrackModel, FromJson_RequiredKeysMissingNullOrMistypedFail)
{
    for (const char *key : {"name", "type", "category", "input", "output", "color", "selected"}) {
        EXPECT_THROW(TrackModel::fromJson(withoutKey(key)), JsonTypeError) << key;
        EXPECT_THROW(TrackModel::fromJson(withKey(key, nullptr)), JsonTypeError) << key;
        // Each key gets a value of another JSON kind: a string for the boolean selected, a number
        // for the string keys.
        const Json wrong = std::string(key) == "selected" ? Json("true") : Json(1);
        EXPECT_THROW(TrackModel::fromJson(withKey(key, wrong)), JsonTypeError) << key;
    }
    // exportable may be missing, but when present it must be a boolean.
    EXPECT_THROW(TrackModel::fromJson(withKey("exportable", nullptr)), JsonTypeError);
    EXPECT_THROW(TrackModel::fromJson(withKey("exportable", "false")), JsonTypeError);
    EXPECT_THROW(TrackModel::fromJson(withKey("id", 3)), JsonTypeError);
    EXPECT_THROW(TrackModel::fromJson(Json::array()), JsonTypeError);
}

TEST(TrackModel, FromJson_ExportableDefaultsToTrue)
{
    EXPECT_TRUE(TrackModel::fromJson(withoutKey("exportable"))->isExportable);
    EXPECT_FALSE(TrackModel::fromJson(withKey("exportable", false))->isExportable);
    EXPECT_TRUE(TrackModel::fromJson(withKey("exportable", true))->isExportable);
}

TEST(TrackModel, FromJson_WithoutIdGetsAFreshUuidEachRead)
{
    // A missing id and a null id are treated alike: each read makes a new random UUID, written in
    // lower case with no braces.
    for (const Json &map : {withoutKey("id"), withKey("id", nullptr)}) {
        const auto first = TrackModel::fromJson(map);
        const auto second = TrackModel::fromJson(map);
        EXPECT_NE(first->id, second->id);
        const QUuid uuid(first->id);
        EXPECT_FALSE(uuid.isNull()) << first->id.toStdString();
        EXPECT_EQ(uuid.version(), QUuid::Random);
        EXPECT_EQ(first->id, first->id.toLower());
        EXPECT_FALSE(first->id.startsWith('{'));
    }
    EXPECT_NE(TrackModel(std::nullopt, "a", TrackType::aux, "", "", "", 0, false).id,
              TrackModel(std::nullopt, "a", TrackType::aux, "", "", "", 0, false).id);
}

TEST(TrackModel, RoundTrip_IsByteExactAndDropsTheFolder)
{
    for (const TrackType type : {TrackType::routingFolder, TrackType::aux, TrackType::audio}) {
        // The folder argument is set but not written, so the copy read back has an empty folder.
        TrackModel track("id-9", "Verb", type, "", "", "", 0x00ABCDEF, false, "Folder", true);
        const std::string text = track.toJson().dump();
        const auto copy = TrackModel::fromJson(Json::parse(text));
        EXPECT_EQ(copy->toJson().dump(), text);
        EXPECT_EQ(copy->type, type);
        EXPECT_EQ(copy->parent, "");
    }
}

TEST(TrackModel, CopyWith_KeepsEverythingButTheFolder)
{
    TrackModel track("t-1", "Kick", TrackType::audio, "Drums", "In 1", "Bus 1-2", 0xFF00FF00, true, "Folder 1",
                     false);
    // copyWith gives a new object whose JSON is the same but whose folder is empty.
    const auto copy = track.copyWith();
    EXPECT_NE(copy.get(), &track);
    EXPECT_EQ(copy->toJson(), track.toJson());
    EXPECT_EQ(copy->parent, "");
}
