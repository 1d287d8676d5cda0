/*
 * Checks the string helpers for track names: shortening with three points from either end, and
 * title case that splits only at single blanks. It also covers removing control and bidirectional
 * characters, splitting names into digit and text parts, and natural ordering. The last tests swap
 * the platform's URL launcher for a recorder, so launchUrl can be checked without opening
 * anything. Those tests cover its success, its failure text, and its check of the address before
 * the launcher is called.
 */
#include "core/string_functions.h"
#include "platform/launch_url.h"

#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace cadro;

namespace {

TEST(ShortenString, CutsOnlyTextsLongerThanN)
{
    struct Case
    {
        QString text;
        int n;
        QString expected;
    } cases[] = {
        {"Guitar", 6, "Guitar"},
        {"Guitars", 6, "Guitar..."},
        {"", 0, ""},
        {"ab", 0, "..."},
        {"Kick", 10, "Kick"},
    };
    // The case of "ab" with n 0 shows that the three points are added after the n kept characters,
    // so the result can be longer than n.
    for (const Case &c : cases)
        EXPECT_EQ(shortenString(c.text, c.n), c.expected) << c.text.toStdString() << " " << c.n;
}

TEST(ShortenStringBackward, KeepsTheLast38CharactersFrom39On)
{
    const QString of38(38, u'a');
    EXPECT_EQ(shortenStringBackward(of38), of38);
    // 39 characters is the first length that gets cut: the leading X goes and three points take
    // its place, giving 41 characters.
    const QString of39 = QStringLiteral("X") + of38;
    EXPECT_EQ(shortenStringBackward(of39), QStringLiteral("...") + of38);
}

TEST(TitleCase, SplitsOnlyAtSingleSpaces)
{
    struct Case
    {
        QString text;
        QString expected;
    } cases[] = {
        {"lEAD  vOCAL", "Lead  Vocal"},
        {"kick", "Kick"},
        {"", ""},
        {" bass ", " Bass "},
        {"drum\tkit", "Drum\tkit"},
        {"über ÉCHO", "Über Écho"},
    };
    // Each word is lower-cased and then given an upper-case first letter. A tab does not start a
    // word, and double blanks and outer blanks survive unchanged.
    for (const Case &c : cases)
        EXPECT_EQ(titleCase(c.text), c.expected) << c.text.toStdString();
}

// A name typed into a DAW or shown on screen: "\r" and a tab would be Return and Tab, U+202E
// shows "Kick" as "kciK"; letters of any script stay.
TEST(CleanTrackName, DropsControlAndBidiCharactersOnly)
{
    const struct
    {
        QString name;
        QString clean;
    } cases[] = {
        {QStringLiteral("Kick In"), QStringLiteral("Kick In")},
        {QStringLiteral("Lead\rVox"), QStringLiteral("LeadVox")},
        {QStringLiteral("Lead\tVox\n"), QStringLiteral("LeadVox")},
        {QStringLiteral("Bass\r\nDI"), QStringLiteral("BassDI")},
        {QStringLiteral("Snare\u202Ewav.exe"), QStringLiteral("Snarewav.exe")},
        {QStringLiteral("\u202A\u202B\u202C\u202DPad\u202E"), QStringLiteral("Pad")},
        {QStringLiteral("\u2066Gtr\u2067 \u2068L\u2069"), QStringLiteral("Gtr L")},
        {QStringLiteral("\u200EPiano\u200F"), QStringLiteral("Piano")},
        {QStringLiteral("Oud\u061C 2"), QStringLiteral("Oud 2")},
        {QStringLiteral("Bell\u0007\u001B[31m"), QStringLiteral("Bell[31m")},
        {QStringLiteral("Hat\u007F\u0085\u009B"), QStringLiteral("Hat")},
        {QStringLiteral("Line\u2028Two\u2029"), QStringLiteral("LineTwo")},
        {QString(QChar(0)) + QStringLiteral("Nul"), QStringLiteral("Nul")},
        {QStringLiteral("Café Ütz"), QStringLiteral("Café Ütz")},
        {QStringLiteral("ドラム ループ"), QStringLiteral("ドラム ループ")},
        {QStringLiteral("עוד 1"), QStringLiteral("עוד 1")},
        {QStringLiteral("Kick \U0001F941"), QStringLiteral("Kick \U0001F941")},
        {QStringLiteral("Vox (Lead) #2 \"x\" \\"), QStringLiteral("Vox (Lead) #2 \"x\" \\")},
        {QString(), QString()},
    };
    // SCOPED_TRACE labels any failure with its input, since several inputs differ only by
    // characters that don't show.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(cleanTrackName(c.name), c.clean);
    }
}

TEST(ExtractParts, CutsAsciiDigitRunsFromTheRest)
{
    const auto parts = extractParts(QStringLiteral("Kick007b12"));
    // Leading zeros are dropped from each digit run: 007 becomes 7, and 000 below keeps a single
    // 0.
    const std::vector<NamePart> expected{{false, "Kick"}, {true, "7"}, {false, "b"}, {true, "12"}};
    EXPECT_EQ(parts, expected);
    EXPECT_TRUE(extractParts("").empty());
    EXPECT_EQ(extractParts("000"), (std::vector<NamePart>{{true, "0"}}));
    // Arabic-Indic digits are text.
    EXPECT_EQ(extractParts(QString::fromUtf8("Kick\u0663")), (std::vector<NamePart>{{false, QString::fromUtf8("Kick\u0663")}}));
}

TEST(CompareAlphanumeric, OrdersNamesNaturally)
{
    struct Case
    {
        QString a;
        QString b;
        int expected;
    } cases[] = {
        {"Kick 2", "Kick 10", -1},
        {"Kick", "Kick 2", -1},
        {"10", "a", -1},
        {"B", "a", -1},
        {"Kick01", "Kick1", 0},
        {"", "a", -1},
        {"", "", 0},
        {"Gtr 3 L", "Gtr 3 R", -1},
        {"Gtr 10 L", "Gtr 9 R", 1},
        {"Vox2b", "Vox10a", -1},
        {"a1", "ab", -1},
        // Runs longer than any integer still compare by value.
        {"T 99999999999999999999999", "T 100000000000000000000000", -1},
        // Non-ASCII digits are plain text: no number value.
        {QString::fromUtf8("Kick \u0662"), "Kick 10", 1},
        {QString::fromUtf8("\u00e9"), "z", 1},
    };
    // Each pair is also checked reversed with the negated result, so the ordering must be
    // antisymmetric. Kick01 and Kick1 rank alike because their runs have the same value.
    for (const Case &c : cases) {
        EXPECT_EQ(compareAlphanumeric(c.a, c.b), c.expected) << c.a.toStdString() << " vs " << c.b.toStdString();
        EXPECT_EQ(compareAlphanumeric(c.b, c.a), -c.expected) << c.b.toStdString() << " vs " << c.a.toStdString();
    }
}

class RecordingLauncher : public UrlLauncher
{
public:
    // Records each address and answers with the preset result without opening anything.
    QCoro::Task<bool> open(QUrl url) override
    {
        opened.append(url);
        co_return answer;
    }
    bool answer = true;
    QList<QUrl> opened;
};

class LaunchUrlTest : public ::testing::Test
{
protected:
    // Installs the recorder for one test; TearDown clears it so later tests don't find this
    // fixture's launcher.
    void SetUp() override { platform().setUrlLauncher(launcher); }
    void TearDown() override { platform().setUrlLauncher(nullptr); }
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
};

TEST_F(LaunchUrlTest, OpenedAddress_Completes)
{
    test::run(launchUrl(QStringLiteral("https://cadro.app/account")));
    ASSERT_EQ(launcher->opened.size(), 1);
    EXPECT_EQ(launcher->opened[0], QUrl(QStringLiteral("https://cadro.app/account")));
}

TEST_F(LaunchUrlTest, RefusedAddress_FailsWithCouldNotLaunch)
{
    launcher->answer = false;
    EXPECT_EQ(test::failureOf(launchUrl(QStringLiteral("https://cadro.app/signin"))),
              QStringLiteral("Could not launch https://cadro.app/signin"));
}

TEST_F(LaunchUrlTest, MalformedAddress_FailsBeforeThePlatformIsAsked)
{
    // The blank in the host and the port 99999, above the 65535 maximum, make the address
    // malformed. The check only needs some failure, whatever its text.
    EXPECT_NE(test::failureOf(launchUrl(QStringLiteral("http://exa mple.com:99999"))), QStringLiteral("<no exception>"));
    EXPECT_TRUE(launcher->opened.isEmpty());
}

} // namespace
