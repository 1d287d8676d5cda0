/*
 * Tests the table of dialogs that WindowsToClose keeps for each DAW and its two osascript probes,
 * getOpenedWindows and checkProToolsReady. An OsascriptStandIn answers any script containing a
 * chosen text with a logged output and an exit code, and records each script it was sent. The
 * tests check what each probe returns from that answer, read through test::run, and which script
 * the probe sent.
 */
#include "daw/windows_to_close.h"

#include "platform/platform.h"
#include "platform/process_runner.h"
#include "support/standins.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;
using test::OsascriptStandIn;

namespace {

// Keeps the table's order; an entry without a "name" key adds an empty string, since QMap::value
// returns a default QString.
QStringList namesOf(const QList<QMap<QString, QString>> &entries)
{
    QStringList names;
    for (const auto &entry : entries)
        names.append(entry.value(QStringLiteral("name")));
    return names;
}

} // namespace

TEST(WindowsToClose, Table_HoldsEachDawsDialogsInOrderWithTheirDismissingScripts)
{
    const WindowsToClose table;
    // Exactly two DAWs have entries, so a new DAW in the table must be added here.
    ASSERT_EQ(table.windows.size(), 2u);
    EXPECT_EQ(namesOf(table.windows.at(Daw::ProTools)), QStringList({"Session Notes", "Missing Files", "Missing AAX Plugins"}));
    EXPECT_EQ(namesOf(table.windows.at(Daw::Logic)), QStringList({"Alert Collector"}));

    struct Case
    {
        Daw daw;
        int index;
        QStringList decisiveLines;
    };
    // Each listed line only has to appear somewhere in its script. Logic's script clicks window 1
    // rather than a window found by name.
    const Case cases[] = {
        {Daw::ProTools, 0, {R"(tell process "Pro Tools")", R"(if exists window "Session Notes" then)", R"(click button "No" of window "Session Notes")"}},
        {Daw::ProTools, 1, {R"(tell process "Pro Tools")", R"(if exists window "Missing Files" then)", R"(click button "OK" of window "Missing Files")"}},
        {Daw::ProTools, 2, {R"(tell process "Pro Tools")", R"(if exists window "Missing AAX Plugins" then)", R"(click button "OK" of window "Missing AAX Plugins")"}},
        {Daw::Logic, 0, {R"(tell process "Logic Pro")", R"(click button "Continue" of window 1)"}},
    };
    for (const Case &c : cases) {
        const QString script = table.windows.at(c.daw).at(c.index).value(QStringLiteral("script"));
        SCOPED_TRACE(script.toStdString());
        // Every dismissing script must go through System Events, which is what drives the DAW's
        // interface.
        EXPECT_TRUE(script.startsWith(QStringLiteral("tell application \"System Events\"")));
        for (const QString &line : c.decisiveLines)
            EXPECT_TRUE(script.contains(line)) << line.toStdString();
    }
    // Unlike the Pro Tools scripts, Logic's script clicks without first checking that the window
    // exists.
    EXPECT_FALSE(table.windows.at(Daw::Logic).at(0).value(QStringLiteral("script")).contains(QStringLiteral("exists")));
}

TEST(WindowsToClose, GetOpenedWindows_SplitsTheLoggedListAndTrimsEachTitle)
{
    struct Case
    {
        const char *name;
        Daw daw;
        OsascriptStandIn::Answer answer;
        QStringList expected;
    };
    // Osascript's log output goes to stderr, so the answers are set in err. Titles are split at
    // commas and trimmed, so " Session Notes ,Edit: Mix\n" gives "Session Notes" and "Edit: Mix".
    // A bare newline gives one empty title, not an empty list, while a non-zero exit gives an
    // empty list even when titles were logged.
    const Case cases[] = {
        {"Pro Tools edit window and session notes", Daw::ProTools, {.err = "Edit: Mix, Session Notes\n"}, {"Edit: Mix", "Session Notes"}},
        {"Pro Tools dialog listed first", Daw::ProTools, {.err = " Session Notes ,Edit: Mix\n"}, {"Session Notes", "Edit: Mix"}},
        {"Pro Tools without windows", Daw::ProTools, {.err = "\n"}, {""}},
        {"Logic Pro without a dialog", Daw::Logic, {.err = "\n"}, {""}},
        {"Logic Pro alert collector", Daw::Logic, {.err = "Alert Collector\n"}, {"Alert Collector"}},
        {"failing script", Daw::ProTools, {.err = "Edit: Mix\n", .exitCode = 1}, {}},
        {"Logic Pro failing script", Daw::Logic, {.err = "execution error: Logic Pro got an error (-1728)\n", .exitCode = 1}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OsascriptStandIn osascript;
        // This text is in every probe script, so one answer serves both DAWs.
        osascript.onScriptContaining(QStringLiteral("tell application \"System Events\""), c.answer);
        EXPECT_EQ(test::run(WindowsToClose().getOpenedWindows(c.daw)), c.expected);
    }
}

TEST(WindowsToClose, GetOpenedWindows_TitlesMatchTheTableEntriesExactly)
{
    OsascriptStandIn osascript;
    osascript.onScriptContaining(QStringLiteral("title of every window"), {.err = "Edit: Mix, Session Notes\n"});
    const WindowsToClose table;
    const QStringList titles = test::run(table.getOpenedWindows(Daw::ProTools));

    // A table name counts only on an exact title match, so "Edit: Mix" matches nothing and only
    // "Session Notes" is found.
    QStringList matched;
    for (const QString &name : namesOf(table.windows.at(Daw::ProTools))) {
        if (titles.contains(name))
            matched.append(name);
    }
    EXPECT_EQ(matched, QStringList({"Session Notes"}));

    const QStringList scripts = osascript.scripts();
    // One probe call sends exactly one script.
    ASSERT_EQ(scripts.size(), 1);
    EXPECT_TRUE(scripts[0].contains(QStringLiteral("tell process \"Pro Tools\"")));
    EXPECT_TRUE(scripts[0].contains(QStringLiteral("log windowTitles")));
}

TEST(WindowsToClose, GetOpenedWindows_LogicProAsksForTheFirstDialogsDescription)
{
    OsascriptStandIn osascript;
    // No answer is set up; only the script that was sent is checked.
    test::run(WindowsToClose().getOpenedWindows(Daw::Logic));
    const QStringList scripts = osascript.scripts();
    ASSERT_EQ(scripts.size(), 1);
    for (const char *line : {R"(tell process "Logic Pro")", R"(if exists (first window whose subrole is "AXDialog") then)",
                             R"(log (description of first window whose subrole is "AXDialog"))", R"(log "")"})
        EXPECT_TRUE(scripts[0].contains(QString::fromUtf8(line))) << line;
}

TEST(WindowsToClose, CheckProToolsReady_TrueOnlyWhenTheLogSaysTrueAndTheScriptSucceeds)
{
    struct Case
    {
        const char *name;
        OsascriptStandIn::Answer answer;
        bool expected;
    };
    // Only "true" logged by a script that exits with 0 reads as true. An empty log and a failing
    // exit both read as false.
    const Case cases[] = {
        {"edit window", {.err = "true\n"}, true},
        {"no edit window", {.err = "false\n"}, false},
        {"nothing logged", {}, false},
        {"non-zero exit", {.err = "true\n", .exitCode = 1}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OsascriptStandIn osascript;
        osascript.onScriptContaining(QStringLiteral("whose title contains \"Edit: \""), c.answer);
        EXPECT_EQ(test::run(WindowsToClose().checkProToolsReady()), c.expected);
    }
}

TEST(WindowsToClose, CheckProToolsReady_PolledUntilProToolsOpensItsEditWindow)
{
    OsascriptStandIn osascript;
    // The three answers are given one per call, in order, so the third call is the first to see
    // the edit window.
    osascript.onScriptContaining(QStringLiteral("whose title contains \"Edit: \""),
                                 {{.err = "false\n"}, {.err = "false\n"}, {.err = "true\n"}});
    const WindowsToClose table;
    QList<bool> answers;
    for (int i = 0; i < 3; ++i)
        answers.append(test::run(table.checkProToolsReady()));
    EXPECT_EQ(answers, QList<bool>({false, false, true}));
    // Each poll sends a fresh script rather than reusing an earlier answer.
    EXPECT_EQ(osascript.scripts().size(), 3);
}

TEST(WindowsToClose, WithoutOsascript_ProbesAnswerEmptyAndFalse)
{
    // With PATH pointing at an empty folder and the real process runner in place, osascript cannot
    // be launched. The probes must then give an empty list and false without throwing.
    test::TempFolder empty;
    test::ScopedEnvironmentVariable path("PATH", QFile::encodeName(empty.path()));
    platform().setProcessRunner(std::make_shared<QProcessRunner>());
    EXPECT_EQ(test::run(WindowsToClose().getOpenedWindows(Daw::ProTools)), QStringList());
    EXPECT_FALSE(test::run(WindowsToClose().checkProToolsReady()));
}
