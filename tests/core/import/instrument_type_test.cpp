/*
 * Checks the instrument type list: the built-in table's size, a sample of its positions, and the
 * one row whose display name differs from its id. Equality compares ids only. Custom types can be
 * copied into separate objects. The JSON form is checked both for the key order it writes and for
 * how fromJson fills in or rejects fields.
 */
#include "core/import/instrument_type.h"

#include "core/json.h"

#include <gtest/gtest.h>

using namespace cadro;

TEST(InstrumentType, BuiltIns_AreTheFixedTableInOrder)
{
    const auto types = builtInInstrumentTypes();
    ASSERT_EQ(types.size(), 116u);

    struct Row
    {
        std::size_t position;
        const char *id;
        const char *name;
    };
    // These are spot checks, not the whole table. Positions are zero-based, and Clap appears at
    // both 43 and 115, so the table can hold the same id twice.
    const Row rows[] = {
        {0, "Percussion", "Percussion"},   {14, "Wood block", "Wood block"},
        {23, "Afox\u00e9", "Afox\u00e9"},  {36, "Tubular bells", "Tubular bells"},
        {39, "Kick", "Kick"},              {41, "HiHat", "HiHat"},
        {43, "Clap", "Clap"},              {47, "Bass synth", "Bass synth"},
        {83, "Hurdy Gurdy", "Hurdy Gurdy"}, {102, "SFX", "SFX"},
        {106, "Backing vocal", "Backing Vocal"}, {107, "Drum machine", "Drum machine"},
        {114, "Snap", "Snap"},             {115, "Clap", "Clap"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(types[row.position]->id, QString::fromUtf8(row.id)) << row.position;
        EXPECT_EQ(types[row.position]->name, QString::fromUtf8(row.name)) << row.position;
    }
    // Checks that the last character is the single code point U+00E9, not a plain e followed by a
    // combining accent.
    EXPECT_EQ(types[23]->id.back(), QChar(0x00E9));

    for (std::size_t i = 0; i < types.size(); ++i) {
        EXPECT_FALSE(types[i]->isCustom) << i;
        // Position 106 is the only row whose name differs from its id, by the capital V in Backing
        // Vocal.
        if (i != 106)
            EXPECT_EQ(types[i]->name, types[i]->id) << i;
    }
}

TEST(InstrumentType, Equality_IsByIdOnly)
{
    // The same id with a different name and custom flag still compares equal. Ids that differ only
    // by case compare unequal, so comparison is case-sensitive.
    EXPECT_EQ(InstrumentType("Kick", "Kick"), InstrumentType("Kick", "Bass drum", true));
    EXPECT_NE(InstrumentType("Kick", "Kick"), InstrumentType("kick", "Kick"));
}

TEST(InstrumentType, CustomAndCopy)
{
    const auto custom = InstrumentType::custom("Tabla", "Tabla drums");
    EXPECT_TRUE(custom->isCustom);
    const auto copy = custom->copy();
    // The pointers differ, so copy made a separate object. Identical JSON shows that every written
    // field came across.
    EXPECT_NE(copy, custom);
    EXPECT_EQ(copy->toJson(), custom->toJson());
}

TEST(InstrumentType, Json_WritesIdNameIsCustomInOrder)
{
    // The escaped quotes show that toJson escapes the id. The dump keeps the insertion order id,
    // name, isCustom rather than sorting keys.
    EXPECT_EQ(InstrumentType::custom("Gtr \"Lead\"", "Lead")->toJson().dump(),
              R"({"id":"Gtr \"Lead\"","name":"Lead","isCustom":true})");
}

TEST(InstrumentType, FromJson_FillsAbsentOrNullNameAndFlag)
{
    const auto bare = InstrumentType::fromJson(parseJson(QStringLiteral(R"({"id":"Tabla"})")));
    EXPECT_EQ(bare->name, "Tabla");
    EXPECT_FALSE(bare->isCustom);

    // An explicit null is treated like an absent key: name falls back to the id and isCustom to
    // false.
    const auto nulls = InstrumentType::fromJson(parseJson(QStringLiteral(R"({"id":"Tabla","name":null,"isCustom":null})")));
    EXPECT_EQ(nulls->name, "Tabla");
    EXPECT_FALSE(nulls->isCustom);

    const auto full = InstrumentType::fromJson(parseJson(QStringLiteral(R"({"id":"Tabla","name":"T","isCustom":true})")));
    EXPECT_EQ(full->name, "T");
    EXPECT_TRUE(full->isCustom);
}

TEST(InstrumentType, FromJson_RejectsValuesOfTheWrongKind)
{
    // Each text fails on one field: a missing or null id, a number where a string is needed, the
    // string "true" given for a bool, and a top-level array instead of an object.
    const char *bad[] = {
        R"({})",
        R"({"id":null})",
        R"({"id":5})",
        R"({"id":"Tabla","name":3})",
        R"({"id":"Tabla","isCustom":"true"})",
        R"(["Tabla"])",
    };
    for (const char *text : bad)
        EXPECT_THROW(InstrumentType::fromJson(parseJson(QString::fromUtf8(text))), JsonTypeError) << text;
}
