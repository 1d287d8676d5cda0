#include "platform/preferences.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;

TEST(Preferences, ValuesSurviveASecondStoreOverTheSameFile)
{
    test::TempFolder folder;
    const QString file = folder.file("prefs.ini");
    {
        Preferences prefs(file);
        EXPECT_FALSE(prefs.getString("email").has_value());
        prefs.setString("email", "a@b.c");
        prefs.setBool("accessibility", true);
        prefs.setInt("count", 1LL << 40);
        prefs.setDouble("ratio", -0.25);
    }
    Preferences again(file);
    EXPECT_EQ(again.getString("email"), QString("a@b.c"));
    EXPECT_EQ(again.getBool("accessibility"), true);
    EXPECT_EQ(again.getInt("count"), 1LL << 40);
    EXPECT_EQ(again.getDouble("ratio"), -0.25);
    again.remove("email");
    EXPECT_FALSE(again.contains("email"));
}

TEST(Preferences, JsonTextKeepsItsCharacters)
{
    test::TempFolder folder;
    Preferences prefs(folder.file("prefs.ini"));
    const QString text = R"([{"id":"Gtr \"Lead\"","n":1.0}, ; # = ])";
    prefs.setString("classesConfigTest1", text);
    EXPECT_EQ(Preferences(folder.file("prefs.ini")).getString("classesConfigTest1"), text);
}
