/*
 * Checks the Json wrapper and its typed readers. Dumping keeps insertion order, writes whole
 * doubles with a decimal point, and writes an unsigned colour as a plain number. The readers treat
 * absent and null keys as missing and throw JsonTypeError, naming the key, when a value has the
 * wrong kind. A colour is accepted either as unsigned or in its signed 32-bit form.
 */
#include "core/json.h"

#include <gtest/gtest.h>

using namespace cadro;

TEST(Json, OrderedDumpKeepsKeyOrderRealsAndBigColours)
{
    Json map = Json::object();
    map["z"] = -90.0;
    map["a"] = 3;
    map["color"] = Argb{0xFFFFFFFF};
    // -90.0 stays a real and 3 stays an integer, so doubles and ints remain distinguishable after
    // a dump.
    EXPECT_EQ(map.dump(), R"({"z":-90.0,"a":3,"color":4294967295})");
    EXPECT_EQ(map.dump(2), "{\n  \"z\": -90.0,\n  \"a\": 3,\n  \"color\": 4294967295\n}");
}

TEST(Json, Readers_AbsentOrNullGiveTheDefault)
{
    const Json map = Json::parse(R"({"n":null})");
    for (const char *key : {"n", "missing"}) {
        EXPECT_EQ(readString(map, key, "dflt"), "dflt");
        EXPECT_FALSE(readOptionalString(map, key).has_value());
        EXPECT_TRUE(readBool(map, key, true));
        EXPECT_EQ(readInt(map, key, 7), 7);
        EXPECT_EQ(readDouble(map, key, 1.5), 1.5);
        EXPECT_EQ(readColor(map, key, 0xFF000000), 0xFF000000u);
        EXPECT_TRUE(readObject(map, key).empty());
        EXPECT_TRUE(readDoubleList(map, key).empty());
        // requireArray takes no default, so a missing or null array is an error, unlike every
        // reader above.
        EXPECT_THROW(requireArray(map, key), JsonTypeError);
    }
}

TEST(Json, Readers_WrongTypesFail)
{
    // Each key holds a near miss: 1.5 is not an int, "1" is not a double, a negative real is not a
    // colour, and one string element spoils a number list.
    const Json map = Json::parse(R"({"s":1,"b":"true","i":1.5,"d":"1","c":-1.0,"o":[],"l":{},"ln":[1,"2"]})");
    EXPECT_THROW(readString(map, "s"), JsonTypeError);
    EXPECT_THROW(readBool(map, "b"), JsonTypeError);
    EXPECT_THROW(readInt(map, "i"), JsonTypeError);
    EXPECT_THROW(readDouble(map, "d"), JsonTypeError);
    EXPECT_THROW(readColor(map, "c", 0), JsonTypeError);
    EXPECT_THROW(readObject(map, "o"), JsonTypeError);
    EXPECT_THROW(readDoubleList(map, "l"), JsonTypeError);
    EXPECT_THROW(readDoubleList(map, "ln"), JsonTypeError);
    EXPECT_THROW(readString(Json::array(), "s"), JsonTypeError);
}

TEST(Json, Readers_NumbersAndColours)
{
    const Json map = Json::parse(R"({"i":3,"d":3,"c":4278190080,"neg":-16777216,"l":[1,2.5]})");
    EXPECT_EQ(readDouble(map, "d"), 3.0);
    // 4278190080 is 0xFF000000 in decimal, and -16777216 plus 2^32 gives the same value.
    EXPECT_EQ(readColor(map, "c", 0), 0xFF000000u);
    EXPECT_EQ(readColor(map, "neg", 0), 0xFF000000u); // a signed writer's form of the same colour
    EXPECT_EQ(readDoubleList(map, "l"), (std::vector<double>{1.0, 2.5}));
}

TEST(Json, TypeErrorNamesTheKey)
{
    try {
        readBool(Json::parse(R"({"routeSet":"yes"})"), "routeSet");
        FAIL();
    } catch (const JsonTypeError &e) {
        EXPECT_NE(std::string(e.what()).find("routeSet"), std::string::npos);
    }
}
