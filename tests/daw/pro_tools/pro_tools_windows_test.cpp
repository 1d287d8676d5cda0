/*
 * Checks each Pro Tools window operation by the exact AppleScript text it hands to osascript,
 * rebuilding the expected text with helpers that wrap a body in the System Events block. Scripts
 * that exit with errors are swallowed for the window commands, while a missing osascript binary
 * fails the operation. hasProToolsWindowOpen reads the lines the script logs and answers true only
 * for a successful run that logged "True". A window title is placed in a single AppleScript string
 * literal with its backslashes and quotes escaped, and the last test shows the matching rules do
 * catch a title pasted in unescaped.
 */
#include "daw/pro_tools/pro_tools_windows.h"

#include "platform/apple_script.h"
#include "platform/platform.h"
#include "platform/process_runner.h"
#include "support/qt_printers.h"
#include "support/standins.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cadro;
using test::OsascriptStandIn;

namespace {

// Body lines carry their own tabs and trailing newline. `activate` adds the line that brings Pro
// Tools forward first.
QString inProTools(const QString &body, bool activate = false)
{
    return (activate ? QStringLiteral("tell application \"Pro Tools\" to activate\n") : QString())
           + QStringLiteral("tell application \"System Events\"\n\ttell process \"Pro Tools\"\n") + body
           + QStringLiteral("\tend tell\nend tell");
}

QString heightChord(int keyCode)
{
    // Holds control and option around a single key code, with every line indented three tabs to
    // sit inside a repeat block.
    return QStringLiteral("\t\t\tkey down control\n\t\t\tkey down option\n\t\t\tkey code %1\n\t\t\tkey up option\n\t\t\tkey up control\n")
        .arg(keyCode);
}

QString heightScript(int upSteps)
{
    // Eight presses of the first chord, a pause of 0.1 s, then `upSteps` presses of the second.
    // For example, heightScript(3) repeats the second chord 3 times.
    return inProTools(QStringLiteral("\t\trepeat 8 times\n") + heightChord(125) + QStringLiteral("\t\tend repeat\n\t\tdelay 0.1\n")
                          + QStringLiteral("\t\trepeat %1 times\n").arg(upSteps) + heightChord(126) + QStringLiteral("\t\tend repeat\n"),
                      true);
}

// Scripts that put the given title into a literal, for the tests of hostile titles.
const char *const hostileTitles[] = {
    R"(Gtr "Lead" \ 2)",
    R"(" & do shell script "echo pwned" & ")",
    R"(\" & do shell script "echo pwned" & "\)",
    R"(Mix: 100%1 %2)",
};

} // namespace

TEST(ProToolsWindows, EachOperation_SendsItsScript)
{
    struct Case
    {
        const char *name;
        std::function<QCoro::Task<>()> operation;
        QString script;
    };
    const Case cases[] = {
        {"setEditView", setEditView,
         inProTools("\t\tclick menu item \"Edit\" of menu \"Window\" of menu bar item \"Window\" of menu bar 1\n")},
        {"setMixView", setMixView,
         inProTools("\t\tclick menu item \"Mix\" of menu \"Window\" of menu bar item \"Window\" of menu bar 1\n")},
        {"closeScrollToView", closeScrollToView, inProTools(R"(		try
			repeat with aDialog in (every window whose subrole is "AXDialog")
				set elementValues to value of every UI element of aDialog
				repeat with elementValue in elementValues
					if (elementValue as text) contains "Scroll To Track:" then
						click button "Cancel" of aDialog
						exit repeat
					end if
				end repeat
			end repeat
		end try
)")},
        {"closeProToolsWindow", [] { return closeProToolsWindow("Mix:"); }, inProTools(R"(		repeat with aWindow in every window
			if title of aWindow contains "Mix:" then
				click (first button of aWindow whose role description is "close button")
				exit repeat
			end if
		end repeat
)")},
        {"openColorPalette", openColorPalette, inProTools(R"(		if not (exists window "Color Palette") then
			click menu item "Color Palette" of menu "Window" of menu bar item "Window" of menu bar 1
		end if
)")},
        {"closeProToolsColorPalette", closeProToolsColorPalette, inProTools(R"(		if exists window "Color Palette" then
			click menu item "Color Palette" of menu "Window" of menu bar item "Window" of menu bar 1
		end if
)")},
        {"tracksToWindow", tracksToWindow,
         inProTools("\t\tkey code 0 using {option down}\n\t\tkey code 125 using {control down, option down, command down}\n", true)},
        {"setTrackHeight 0", [] { return setTrackHeight(0); }, heightScript(0)},
        {"setTrackHeight 3", [] { return setTrackHeight(3); }, heightScript(3)},
        {"setTrackHeight -2", [] { return setTrackHeight(-2); }, heightScript(0)},
        {"newSession", newSession,
         inProTools("\t\tclick menu item \"New...\" of menu \"File\" of menu bar item \"File\" of menu bar 1\n")},
        {"closeSession", closeSession, inProTools(R"(		click menu item "Close Session" of menu "File" of menu bar item "File" of menu bar 1
		click button "Save" of (first window whose title is "")
		click menu item "New..." of menu "File" of menu bar item "File" of menu bar 1
)")},
    };
    // A fresh OsascriptStandIn per case, so each operation must send exactly one script.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OsascriptStandIn osascript;
        test::run(c.operation());
        EXPECT_EQ(osascript.scripts(), QStringList({c.script}));
    }
    // trackHeightScript gives the same text setTrackHeight sends, without running it.
    EXPECT_EQ(trackHeightScript(2), heightScript(2));
}

TEST(ProToolsWindows, FailingScripts_AreNotReported)
{
    OsascriptStandIn osascript;
    // Every script mentioning Pro Tools exits with code 1, yet all four operations return normally
    // and each still sends its one script.
    osascript.onScriptContaining("Pro Tools", {.err = "execution error: System Events got an error: Can’t get process \"Pro Tools\". (-1728)\n",
                                               .exitCode = 1});
    test::run(setEditView());
    test::run(closeScrollToView());
    test::run(setTrackHeight(2));
    test::run(closeSession());
    EXPECT_EQ(osascript.scripts().size(), 4);
}

TEST(ProToolsWindows, WithoutOsascript_OperationsFail)
{
    test::TempFolder empty;
    // An empty folder as PATH with the real process runner leaves no osascript to start, and both
    // a command and a query report that.
    test::ScopedEnvironmentVariable path("PATH", QFile::encodeName(empty.path()));
    platform().setProcessRunner(std::make_shared<QProcessRunner>());
    EXPECT_TRUE(test::failureOf(setEditView()).startsWith("Cannot run osascript"));
    EXPECT_TRUE(test::failureOf(hasProToolsWindowOpen("Mix:")).startsWith("Cannot run osascript"));
}

TEST(ProToolsWindows, HasProToolsWindowOpen_TrueOnlyWhenASucceedingScriptLogsTrue)
{
    struct Case
    {
        const char *name;
        OsascriptStandIn::Answer answer;
        bool expected;
    };
    const Case cases[] = {
        {"second window matches", {.err = "False\nTrue\n"}, true},
        {"no window matches", {.err = "False\nFalse\n"}, false},
        {"no windows at all", {}, false},
        {"Pro Tools not running", {.err = "execution error: System Events got an error: Can’t get process \"Pro Tools\". (-1728)\n", .exitCode = 1}, false},
        {"failed after a match", {.err = "True\nexecution error: (-1712)\n", .exitCode = 1}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OsascriptStandIn osascript;
        // Only the window-matching script gets the case's answer.
        osascript.onScriptContaining(R"(if title of aWindow contains "Mix:" then)", c.answer);
        EXPECT_EQ(test::run(hasProToolsWindowOpen("Mix:")), c.expected);
        const QStringList scripts = osascript.scripts();
        ASSERT_EQ(scripts.size(), 1);
        EXPECT_EQ(scripts[0], inProTools(R"(		repeat with aWindow in every window
			if title of aWindow contains "Mix:" then
				log "True"
				exit repeat
			else
				log "False"
			end if
		end repeat
)"));
    }
}

TEST(ProToolsWindows, HostileTitles_StayOneLiteral)
{
    for (const char *title : hostileTitles) {
        SCOPED_TRACE(title);
        const QString text = QString::fromUtf8(title);
        QString literal = text;
        literal.replace("\\", "\\\\").replace("\"", "\\\"");
        literal = "\"" + literal + "\"";

        OsascriptStandIn osascript;
        // Any script whose literals do not balance, or that holds the injected command outside a
        // literal, exits with an error. Only a script containing the exact escaped literal is
        // answered "True".
        osascript.onUnbalancedLiteral({.err = "syntax error: Expected end of line\n", .exitCode = 1});
        // Would fire only if the injected command stood outside a literal.
        osascript.onScriptMatching(R"re((?<!\\)"echo pwned)re", {.err = "pwned\n", .exitCode = 1});
        osascript.onScriptContaining("contains " + literal + " then", {.err = "True\n"});

        // The titles with %1 and %2 must also reach the script unchanged for the escaped literal
        // to match.
        EXPECT_TRUE(test::run(hasProToolsWindowOpen(text)));
        test::run(closeProToolsWindow(text));
        const QStringList scripts = osascript.scripts();
        ASSERT_EQ(scripts.size(), 2);
        for (const QString &script : scripts)
            EXPECT_TRUE(script.contains("if title of aWindow contains " + literal + " then\n")) << script.toStdString();
    }

    // The rules above do catch a title pasted without escaping.
    OsascriptStandIn osascript;
    osascript.onScriptMatching(R"re((?<!\\)"echo pwned)re", {.err = "pwned\n", .exitCode = 1});
    // Pasted raw, the title's leading quote closes the log literal, leaving the shell command
    // outside it, so the matching rule fires and the run exits with 1.
    const QString naive = QStringLiteral("log \"%1\"").arg(QString::fromUtf8(hostileTitles[1]));
    EXPECT_EQ(test::run(AppleScriptRunner().run(naive)).exitCode, 1);
}
