// Stored texts Cadro cannot read: kept beside their key before any save can replace them, and
// never over a text kept there earlier.
#include "state/unreadable_texts.h"

#include "platform/platform.h"
#include "platform/preferences.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// Gives each test a scoped preferences store to write into through store().
class UnreadableTextsTest : public ::testing::Test
{
protected:
    Preferences &store() { return preferences.store(); }

    ScopedPreferences preferences;
};

} // namespace

TEST_F(UnreadableTextsTest, SetAside_TakesTheFirstKeyThatIsFreeOrKeepsTheSameText)
{
    struct Case
    {
        const char *what;
        std::vector<std::pair<QString, QString>> before;
        QString expected;
    };
    // Each case seeds earlier texts and expects the key the text lands under. That is the first
    // free key among the base .unreadable key and its .2 and .3 forms, unless one of them already
    // holds this exact text, which is then reused.
    const std::vector<Case> cases{
        {"nothing kept yet", {}, "classesConfigTest1.unreadable"},
        {"the same text kept already", {{"classesConfigTest1.unreadable", "[{"}}, "classesConfigTest1.unreadable"},
        {"another text kept earlier", {{"classesConfigTest1.unreadable", "[7"}}, "classesConfigTest1.unreadable.2"},
        {"two others kept earlier",
         {{"classesConfigTest1.unreadable", "[7"}, {"classesConfigTest1.unreadable.2", "[8"}},
         "classesConfigTest1.unreadable.3"},
        {"the same text kept second", {{"classesConfigTest1.unreadable", "[7"}, {"classesConfigTest1.unreadable.2", "[{"}},
         "classesConfigTest1.unreadable.2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The three keys a case can touch are cleared first, because the store stays the same
        // across passes of the loop.
        for (const QString &key : {QStringLiteral("classesConfigTest1.unreadable"), QStringLiteral("classesConfigTest1.unreadable.2"),
                                   QStringLiteral("classesConfigTest1.unreadable.3")})
            store().remove(key);
        for (const auto &[key, text] : c.before)
            store().setString(key, text);

        // A new instance for each case, so no tracked state carries over from an earlier pass.
        UnreadableTexts unreadable;
        const SetAsideText &aside = unreadable.setAside(store(), QStringLiteral("classesConfigTest1"), QStringLiteral("[{"));

        EXPECT_EQ(aside.asideKey, c.expected);
        EXPECT_TRUE(aside.kept);
        EXPECT_EQ(store().getString(c.expected), QStringLiteral("[{"));
        for (const auto &[key, text] : c.before)
            EXPECT_EQ(store().getString(key), text) << "an earlier text stays";
    }
}

// A store that refuses the copy leaves it owed: the next write of the key carries it, in one
// trip, and a write of other keys does not.
TEST_F(UnreadableTextsTest, CopyTheStoreRefused_GoesWithTheNextWriteOfItsKey)
{
    TempFolder folder;
    UnreadableTexts unreadable;
    {
        // A store at a path it cannot write to, so the copy fails and kept is false, yet the key
        // it wanted is still reported.
        Preferences refusing(unwritableStorePath(folder));
        const SetAsideText &aside = unreadable.setAside(refusing, QStringLiteral("export_categories"), QStringLiteral("{\"categ"));
        EXPECT_FALSE(aside.kept);
        EXPECT_EQ(aside.asideKey, QStringLiteral("export_categories.unreadable"));
    }

    // A write of an unrelated key leaves the owed copy unwritten and still tracked.
    unreadable.write(store(), {{QStringLiteral("favoritePrints"), QStringLiteral("[]")}});
    EXPECT_FALSE(store().contains(QStringLiteral("export_categories.unreadable")));
    ASSERT_NE(unreadable.find(QStringLiteral("export_categories")), nullptr);

    // A write of the key itself puts out the owed copy with the new value, after which the entry
    // is no longer tracked.
    unreadable.write(store(), {{QStringLiteral("export_categories"), QStringLiteral("{\"categories\":[]}")}});
    EXPECT_EQ(store().getString(QStringLiteral("export_categories.unreadable")), QStringLiteral("{\"categ"));
    EXPECT_EQ(store().getString(QStringLiteral("export_categories")), QStringLiteral("{\"categories\":[]}"));
    EXPECT_EQ(unreadable.find(QStringLiteral("export_categories")), nullptr) << "the key holds Cadro's own text now";
}
