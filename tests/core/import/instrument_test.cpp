/*
 * Tests Instrument: its 18-key JSON form, deepCopy, fromJson defaults and type checks, the shorter
 * six-key toSupa form, and the label getF2m shows for the f2m type. guitar() builds one fully
 * filled track that most cases start from. deepCopy must give a new track with its own id, name
 * field, focus node and route object, while sharing the file and the analysis data.
 */
#include "core/import/instrument.h"

#include <gtest/gtest.h>

using namespace cadro;

namespace {

// Every flag and optional field is set, so a copy or a serialisation that drops one would differ
// from it.
InstrumentRef guitar()
{
    auto track = std::make_shared<Instrument>("Gtr L.wav", "Gtr L", 0xFF102E52,
                                              Json::parse(R"({"channels":2,"is_silence":"False"})"),
                                              "guitars", makeFile("/stems/Gtr L.wav"));
    track->outputRoute = std::make_shared<RouteOutput>("Bus 3", "bus");
    track->instrumentType = "electricGuitar";
    *track->f2m = Json::parse(R"({"type":"Fake Stereo"})");
    *track->samples = {0.0, 0.5, -0.25};
    track->hasF2m = track->processed = track->routeSet = true;
    return track;
}

} // namespace

TEST(Instrument, ToJson_WritesThe18KeysInOrder)
{
    const Json map = guitar()->toJson().map;
    std::vector<std::string> keys;
    for (const auto &item : map.items())
        keys.push_back(item.key());
    // The keys must come in exactly this order, not just the same set of keys.
    EXPECT_EQ(keys, (std::vector<std::string>{"oldName", "name", "color", "outputRoute", "info", "f2m", "type",
                                              "routeSet", "selected", "isopened", "isSelected", "hasF2m",
                                              "instrumentType", "isplaying", "processed", "samples", "sent",
                                              "file"}));
    // The colour is written as an unsigned number, not with its top bit taken as a sign.
    EXPECT_EQ(map["color"], 0xFF102E52u);
    EXPECT_EQ(map["outputRoute"].dump(), R"({"name":"Bus 3","type":"bus"})");
}

TEST(Instrument, ToJson_NoRouteIsNull)
{
    auto track = guitar();
    track->outputRoute.reset();
    EXPECT_TRUE(track->toJson().map["outputRoute"].is_null());
}

TEST(Instrument, DeepCopy_IsANewTrackSharingTheFileAndAnalysis)
{
    auto original = guitar();
    original->name = "Lead Gtr";
    original->nameController->setText("typed, not saved");
    const auto copy = original->deepCopy();

    EXPECT_NE(copy.get(), original.get());
    // The copy gets a new id and its own name field and focus node, so editing one track never
    // changes the other.
    EXPECT_NE(copy->id, original->id);
    EXPECT_NE(copy->nameController, original->nameController);
    EXPECT_NE(copy->focusNode, original->focusNode);
    // The name field is built from the copied name, so text typed into the original's field but
    // never saved is not copied.
    EXPECT_EQ(copy->nameController->text, "Lead Gtr"); // the field shows the copied name
    // Equal pointers: the file and the info, f2m and sample data are shared with the original, not
    // duplicated.
    EXPECT_EQ(copy->file, original->file);
    EXPECT_EQ(copy->info, original->info);
    EXPECT_EQ(copy->f2m, original->f2m);
    EXPECT_EQ(copy->samples, original->samples);
    // The route is a new object with the same name, so changing the copy's route leaves the
    // original's route as it was.
    EXPECT_NE(copy->outputRoute, original->outputRoute);
    EXPECT_EQ(copy->outputRoute->name, "Bus 3");
    // Every written field survives.
    EXPECT_EQ(copy->toJson().map, original->toJson().map);
}

TEST(Instrument, FromJson_EmptyMapGivesDefaults)
{
    // Every key may be missing: strings come back empty, the colour as 0xFF000000, pointers and
    // optionals as empty, and every flag as false.
    const auto track = Instrument::fromJson(Json::object());
    EXPECT_EQ(track->oldName, "");
    EXPECT_EQ(track->name, "");
    EXPECT_EQ(track->type, "");
    EXPECT_EQ(track->color, 0xFF000000u);
    EXPECT_FALSE(track->file);
    EXPECT_FALSE(track->outputRoute);
    EXPECT_FALSE(track->instrumentType);
    EXPECT_TRUE(track->info->empty() && track->f2m->empty() && track->samples->empty());
    EXPECT_FALSE(track->routeSet || track->selected || track->isopened || track->isSelected || track->hasF2m
                 || track->isplaying || track->processed || track->sent);
}

TEST(Instrument, FromJson_ReadsAPlainMap)
{
    const auto track = Instrument::fromJson(Json::parse(
        R"({"name":"Kick","color":4278190335,"samples":[1,0.5],"file":{"name":"Kick.wav","path":"/s/Kick.wav"},
            "outputRoute":null,"instrumentType":"kick","sent":true})"));
    EXPECT_EQ(track->name, "Kick");
    // 4278190335 is 0xFF0000FF.
    EXPECT_EQ(track->color, 0xFF0000FFu);
    EXPECT_EQ(*track->samples, (std::vector<double>{1.0, 0.5}));
    EXPECT_EQ(track->file->path, "/s/Kick.wav");
    EXPECT_EQ(track->instrumentType, QString("kick"));
    EXPECT_TRUE(track->sent);
}

TEST(Instrument, FromJson_WrongTypesFail)
{
    // A string flag, a fractional or string colour, a number name, an array info, non-number
    // samples, a route object without fields, a non-object file and a non-object root are each
    // rejected.
    for (const char *bad : {R"({"routeSet":"true"})", R"({"color":1.5})", R"({"color":"0xFF000000"})",
                            R"({"name":7})", R"({"info":[]})", R"({"samples":["a"]})", R"({"outputRoute":{}})",
                            R"({"file":3})", "[]"})
        EXPECT_THROW(Instrument::fromJson(Json::parse(bad)), JsonTypeError) << bad;
}

TEST(Instrument, ToSupa_SixKeysInOrder)
{
    // toSupa writes only these six keys in this order, with the colour as an unsigned number.
    EXPECT_EQ(guitar()->toSupa().dump(),
              R"({"oldName":"Gtr L.wav","name":"Gtr L","instrumentType":"electricGuitar","color":4279250514,)"
              R"("info":{"channels":2,"is_silence":"False"},"type":"guitars"})");
}

TEST(Instrument, GetF2m_ShortensTheConverterClasses)
{
    struct Case
    {
        const char *f2m;
        const char *shown;
    };
    // Only three known types are shown; Left and Right are shortened to L and R, while a missing
    // type, any other type text and a non-string type all show "none".
    const Case cases[] = {
        {"{}", "none"},
        {R"({"type":"Fake Stereo"})", "Fake Stereo"},
        {R"({"type":"Hard Panned Left"})", "Hard Panned L"},
        {R"({"type":"Hard Panned Right"})", "Hard Panned R"},
        {R"({"type":"Mono"})", "none"},
        {R"({"type":3})", "none"},
    };
    auto track = guitar();
    for (const auto &c : cases) {
        *track->f2m = Json::parse(c.f2m);
        EXPECT_EQ(track->getF2m(), c.shown) << c.f2m;
    }
}
