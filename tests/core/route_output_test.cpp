/*
 * Checks RouteOutput: getDisplayName strips state prefixes from an output name, toJson writes the
 * name and then the type, fromJson requires a string name, and copyWith makes an equal but
 * separate object.
 */
#include "core/route_output.h"

#include "core/json.h"

#include <gtest/gtest.h>

using namespace cadro;

TEST(RouteOutput, DisplayName_DropsStatePrefixesAndOneLeadingBlank)
{
    struct Case
    {
        const char *name;
        const char *display;
    };
    // Together the cases fix the rule. One leading blank goes. Each Active or Inactive followed by
    // any one character and a blank is removed wherever it appears, matched case-sensitively.
    const Case cases[] = {
        {"Out 1-2", "Out 1-2"},
        {" Inactive. Out 1-2", "Out 1-2"},
        {"Active. Bus 1", "Bus 1"},
        {"  Bus 1", " Bus 1"},        // only one blank goes
        {"Active: Bus 1", "Bus 1"},   // the point stands for any character
        {"active. Bus 1", "active. Bus 1"}, // case-sensitive
        {"Bus Active. 2", "Bus 2"},   // every match goes, wherever it is
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RouteOutput(c.name).getDisplayName(), c.display) << c.name;
}

TEST(RouteOutput, Json_WritesNameThenTypeAndNullForNoType)
{
    EXPECT_EQ(RouteOutput("Bus 1", "bus").toJson().dump(), R"({"name":"Bus 1","type":"bus"})");
    // A missing type is written as an explicit null rather than left out, so both keys are always
    // present.
    EXPECT_EQ(RouteOutput("Out 1").toJson().dump(), R"({"name":"Out 1","type":null})");
}

TEST(RouteOutput, FromJson_RequiresATextName)
{
    const auto r = RouteOutput::fromJson(Json::parse(R"({"type":null,"name":"Out 1"})"));
    EXPECT_EQ(r->name, "Out 1");
    EXPECT_FALSE(r->type.has_value());
    // Key order on input does not matter. The name must be a string, and a type, if present, must
    // be a string or null.
    for (const char *bad : {R"({})", R"({"name":null})", R"({"name":3,"type":"bus"})", R"({"name":"x","type":1})", "[]"})
        EXPECT_THROW(RouteOutput::fromJson(Json::parse(bad)), JsonTypeError) << bad;
}

TEST(RouteOutput, CopyWith_IsANewObjectWithTheSameValues)
{
    RouteOutput original("Active. Bus 1", "bus");
    const auto copy = original.copyWith();
    // Compares addresses, since copyWith returns a pointer to a new object.
    EXPECT_NE(copy.get(), &original);
    EXPECT_EQ(copy->name, original.name);
    EXPECT_EQ(copy->type, original.type);
}
