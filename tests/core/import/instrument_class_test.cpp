/*
 * Tests InstrumentClass construction and its JSON form, plus the fixed palette table. typesOf
 * builds a type list in which each type's id also serves as its name. The round-trip,
 * default-filling and rejection cases run through both toJson and fromJson. The palette test
 * checks the table's size, that every colour is opaque and distinct, and some entries by index.
 */
#include "core/import/instrument_class.h"
#include "core/import/pro_tools_palette.h"
#include "core/json.h"

#include <gtest/gtest.h>

#include <set>

using namespace cadro;

namespace {

std::shared_ptr<InstrumentTypeList> typesOf(std::initializer_list<const char *> ids)
{
    auto list = std::make_shared<InstrumentTypeList>();
    for (const char *id : ids)
        list->push_back(std::make_shared<InstrumentType>(id, id));
    return list;
}

} // namespace

TEST(InstrumentClass, Construction_NameDefaultsToIdAndRouteToNone)
{
    // Without a name the class uses its id, without a route it gets an empty route, and it starts
    // collapsed.
    const InstrumentClass plain("Drums", 0xFF57741F, typesOf({"Kick"}));
    EXPECT_EQ(plain.getName(), "Drums");
    EXPECT_EQ(plain.routeOutput, "");
    EXPECT_FALSE(plain.isExpanded);

    const InstrumentClass named("Keys", 0xFFBE28B3, typesOf({}), QStringLiteral("Piano and Keys"), "Bus 3");
    EXPECT_EQ(named.getName(), "Piano and Keys");
    EXPECT_EQ(named.routeOutput, "Bus 3");
}

TEST(InstrumentClass, ToJson_KeysInOrderWithUnsignedColourAndTheNameFieldText)
{
    InstrumentClass drums("Drums", 0xFF394015, typesOf({"Kick", "Snare"}), std::nullopt, "Drum Bus");
    // toJson writes the name field's current text, so an edit shows up in the output before any
    // other field changes.
    drums.nameController->setText("Drums edited");
    EXPECT_EQ(drums.toJson().dump(),
              R"({"id":"Drums","name":"Drums edited","color":4281942037,"route":"Drum Bus","types":[)"
              R"({"id":"Kick","name":"Kick","isCustom":false},{"id":"Snare","name":"Snare","isCustom":false}]})");
}

TEST(InstrumentClass, FromJson_RoundTripsAndFillsDefaults)
{
    InstrumentClass original("Vocals", 0xFFBD1916, typesOf({"Vocal"}), QStringLiteral("Lead"), "Vox Bus");
    original.types->push_back(InstrumentType::custom("Choir", "Choir"));
    const auto copy = InstrumentClass::fromJson(original.toJson());
    EXPECT_EQ(copy->toJson(), original.toJson());
    EXPECT_TRUE(copy->types->back()->isCustom);

    // A null name and a null route are read as absent, so the defaults apply; 4290652339 is
    // 0xFFBE28B3.
    const auto bare = InstrumentClass::fromJson(parseJson(QStringLiteral(R"({"id":"Keys","color":4290652339,"types":[],"name":null,"route":null})")));
    EXPECT_EQ(bare->getName(), "Keys");
    EXPECT_EQ(bare->routeOutput, "");
    EXPECT_EQ(bare->color, 0xFFBE28B3u);
    EXPECT_TRUE(bare->types->empty());

    // A writer with signed colours stores the top bit as a negative number.
    const auto signedColour = InstrumentClass::fromJson(parseJson(QStringLiteral(R"({"id":"A","color":-12763371,"types":[]})")));
    // Read as 32 bits, -12763371 gives 4294967296 minus 12763371, which is 4282203925, or
    // 0xFF3D3F15.
    EXPECT_EQ(signedColour->color, 0xFF3D3F15u);
}

TEST(InstrumentClass, FromJson_RejectsValuesOfTheWrongKind)
{
    // Each text breaks one rule: a missing or non-string id, a missing, string or fractional
    // colour, types that are missing or not an array, a type entry that is not an object or has no
    // id, and a route or name that is not a string.
    const char *bad[] = {
        R"({"color":1,"types":[]})",
        R"({"id":7,"color":1,"types":[]})",
        R"({"id":"A","types":[]})",
        R"({"id":"A","color":"0xFF000000","types":[]})",
        R"({"id":"A","color":1.5,"types":[]})",
        R"({"id":"A","color":1})",
        R"({"id":"A","color":1,"types":{}})",
        R"({"id":"A","color":1,"types":["Kick"]})",
        R"({"id":"A","color":1,"types":[{"name":"Kick"}]})",
        R"({"id":"A","color":1,"types":[],"route":5})",
        R"({"id":"A","color":1,"types":[],"name":false})",
    };
    for (const char *text : bad)
        EXPECT_THROW(InstrumentClass::fromJson(parseJson(QString::fromUtf8(text))), JsonTypeError) << text;
}

TEST(ProToolsPalette, ThreeRowsOf23DistinctColours)
{
    std::set<Argb> seen;
    for (const auto &row : proToolsPalette.colors)
        for (Argb colour : row) {
            // The top byte is alpha, so every palette colour must be opaque.
            EXPECT_EQ(colour >> 24, 0xFFu);
            seen.insert(colour);
        }
    // 69 distinct values means that no colour repeats in the table.
    EXPECT_EQ(seen.size(), 3u * 23u);

    EXPECT_EQ(proToolsPalette.colors[0][0], 0xFF2D2FF3u);
    EXPECT_EQ(proToolsPalette.colors[0][14], 0xFF00BE2Du);
    EXPECT_EQ(proToolsPalette.colors[0][15], 0xFF00BE3Du);
    EXPECT_EQ(proToolsPalette.colors[1][12], 0xFF57741Fu);
    EXPECT_EQ(proToolsPalette.colors[2][21], 0xFF102E52u);
    EXPECT_EQ(proToolsPalette.colors[2][22], 0xFF122052u);
    // The default track colour is the same value as the entry at row 2, column 21.
    EXPECT_EQ(defaultTrackColor, 0xFF102E52u);
}
