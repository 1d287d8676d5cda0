// The Logic Pro project probes and actions from written osascript and open replies.
#include "daw/logic/logic_session.h"

#include "core/app_container.h"
#include "platform/platform.h"
#include "state/providers.h"

#include "support/fake_process_runner.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// The fragment the fake matches for the title probe; the probe's reply is the logged window title
// or an error line.
const QString titleProbe = QStringLiteral("title of first window whose title contains \"- Tracks\"");

// Each test gets a fresh FakeProcessRunner as the platform runner and a fresh AppContainer whose
// session notifier the actions write to.
class LogicSessionTest : public ::testing::Test
{
protected:
    void SetUp() override { platform().setProcessRunner(fake); }

    // The log goes in the third field, standard error, where the probe's log output is read;
    // standard output stays empty.
    void givenTitleLog(const QString &log, int exitCode = 0) { fake->onScriptContaining(titleProbe, {exitCode, "", log}); }

    // Returns the notifier held by the container, so writes made through it persist across the
    // calls in a case.
    SessionInfoNotifier &session() { return container.read(sessionInfoProvider); }

    AppContainer container;
    std::shared_ptr<FakeProcessRunner> fake = std::make_shared<FakeProcessRunner>();
};

} // namespace

TEST_F(LogicSessionTest, TitleProbes_ReadTheProjectNameOrNoProject)
{
    struct Case
    {
        const char *what;
        QString log;
        QString name;
    };
    // The name is the title with every " - Tracks" and the line ending removed, so "Live - Tracks
    // - Tracks\r\n" becomes "Live". An execution error line gives an empty name.
    const QList<Case> cases = {
        {"an English project window", "My Song - Tracks\n", "My Song"},
        {"every \" - Tracks\" and line end goes", "Live - Tracks - Tracks\r\n", "Live"},
        {"a Spanish window: the dialog ran, then the error", "execution error\n", ""},
        {"System Events' own failure", "execution error: System Events got an error: Can’t get process \"Logic Pro\". (-1728)\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new fake per case, so only this case's title rule is installed.
        fake = std::make_shared<FakeProcessRunner>();
        platform().setProcessRunner(fake);
        givenTitleLog(c.log);
        // Seeded so the checks can tell whether a setter wrote the name.
        session().sessionName = QStringLiteral("Before");

        EXPECT_EQ(run(getLogicSessionName()), c.name);
        // setLogicSessionName writes only a non-empty name and leaves "Before" otherwise, while
        // setLogicProSessionInfo replaces it with logicClosed when no project is found.
        EXPECT_EQ(run(setLogicSessionName(container)), !c.name.isEmpty());
        EXPECT_EQ(session().sessionName, c.name.isEmpty() ? QStringLiteral("Before") : c.name);
        EXPECT_EQ(run(setLogicProSessionInfo(container)), !c.name.isEmpty());
        EXPECT_EQ(session().sessionName, c.name.isEmpty() ? QString::fromLatin1(SessionInfoNotifier::logicClosed) : c.name);
    }

    // A runner that throws instead of answering gives the same empty name and false, so the
    // failure does not reach the caller.
    fake->onProgram("osascript", FakeProcessRunner::throwing("Cannot run osascript: gone"));
    EXPECT_EQ(run(getLogicSessionName()), "");
    EXPECT_FALSE(run(setLogicSessionName(container)));
}

TEST_F(LogicSessionTest, TitleScript_ShowsTheEnglishDialogOnlyForAForeignWindow)
{
    const QString script = logicTitleScript();
    EXPECT_TRUE(script.startsWith("tell application \"System Events\"\n\ttell process \"Logic Pro\"\n"));
    const qsizetype onError = script.indexOf("on error");
    const qsizetype foreign = script.indexOf(
        "first window whose title contains \"- Pistas\" or title contains \"- Pistes\" or title contains \"- Spuren\"");
    const qsizetype dialog = script.indexOf("display dialog \"To use Cadro!, make sure Logic Pro is set to English.\"");
    const qsizetype failure = script.indexOf("log \"execution error\"");
    // indexOf answers -1 for a missing fragment, so each later GT check also fails if its fragment
    // is absent.
    ASSERT_GT(onError, script.indexOf(titleProbe));
    EXPECT_GT(foreign, onError);
    EXPECT_GT(dialog, foreign) << "the dialog stands after the foreign-window lookup, in its try";
    // The search for "end try" starts at the dialog, so it finds the end of the try around the
    // dialog, and the error log must come after it.
    EXPECT_GT(failure, script.indexOf("end try", dialog)) << "the error is logged whether or not the dialog showed";
}

// The AXDocument reply is a file URL with percent escapes, leading spaces and a trailing slash; it
// becomes a plain path, and the export location switches to a custom directory at the project's
// parent folder.
TEST_F(LogicSessionTest, GetLogicProjectPath_DecodesThePathAndPointsExportsBesideTheProject)
{
    fake->onScriptContaining("attribute \"AXDocument\"", {0, "", "  file:///Users/me/Music/My%20Song.logicx/\n"});
    EXPECT_TRUE(run(getLogicProjectPath(container)));
    EXPECT_EQ(session().sessionPath, "/Users/me/Music/My Song.logicx");
    const LocationRef location = container.read(exportProvider).location;
    ASSERT_TRUE(location);
    EXPECT_FALSE(location->isSessionFolder);
    EXPECT_EQ(location->customDirectory, "/Users/me/Music");

    // logicProjectPathOf takes the raw reply directly; the line ending goes before the single
    // slash is removed.
    EXPECT_EQ(logicProjectPathOf("file:///a/b//\n"), "/a/b/") << "exactly one trailing \"/\" goes";
}

TEST_F(LogicSessionTest, GetLogicProjectPath_FailedRead_ChangesNothing)
{
    LogCapture log;
    session().sessionPath = QStringLiteral("/Earlier.logicx");
    const LocationRef before = container.read(exportProvider).location;
    // Exit 1 with the error on stderr; the logged message carries that stderr verbatim, newline
    // included.
    fake->onScriptContaining("attribute \"AXDocument\"", {1, "", "execution error: no window\n"});

    EXPECT_FALSE(run(getLogicProjectPath(container)));
    EXPECT_EQ(session().sessionPath, "/Earlier.logicx");
    EXPECT_EQ(container.read(exportProvider).location, before);
    EXPECT_TRUE(log.has("Error retrieving Logic Pro project path: execution error: no window\n")) << log.dump();
}

TEST_F(LogicSessionTest, CheckLogicRunning_ReadsTheLoggedAnswer)
{
    struct Case
    {
        ProcessResult result;
        bool running;
    };
    // The answer is the trimmed log compared to "true" regardless of case, and only on exit 0: "
    // TRUE \n" counts, "true\n" with exit 1 does not.
    const Case cases[] = {{{0, "", "true\n"}, true}, {{0, "", " TRUE \n"}, true}, {{0, "", "false\n"}, false}, {{1, "", "true\n"}, false}};
    for (const Case &c : cases) {
        // The rule is added again to the same fake for each case; the expectations rely on the
        // newest rule for this fragment answering.
        fake->onScriptContaining("first window whose name contains \"- Tracks\"", c.result);
        EXPECT_EQ(run(checkLogicRunning()), c.running) << c.result.standardError.toStdString();
    }
}

TEST_F(LogicSessionTest, CloseLogic_SavesThenCloses_AnswersTheCloseExit)
{
    fake->onScriptContaining("keystroke \"s\"", {1, "", "execution error\n"});
    fake->onScriptContaining("keystroke \"w\"", {0, "", ""});
    EXPECT_TRUE(run(closeLogic())) << "a failed save does not decide";
    const QStringList scripts = fake->scripts();
    ASSERT_EQ(scripts.size(), 2);
    for (const QString &script : scripts)
        EXPECT_TRUE(script.startsWith("tell application \"Logic Pro\" to activate\n")) << script.toStdString();
    EXPECT_TRUE(scripts[0].contains("keystroke \"s\" using command down"));
    EXPECT_TRUE(scripts[1].contains("keystroke \"w\" using command down"));

    // With the close now failing, closeLogic answers false.
    fake->onScriptContaining("keystroke \"w\"", {1, "", "execution error\n"});
    EXPECT_FALSE(run(closeLogic()));
}

TEST_F(LogicSessionTest, NewAndOpen_RunOpenWithArgumentsAsGiven)
{
    // newLogicSession tries open -a "Logic Pro" and, when that fails, "Logic Pro X"; the File >
    // New click still runs after both opens fail.
    fake->onProgram("open", {1, "", "Unable to find application named 'Logic Pro X'\n"});
    run(newLogicSession());
    run(openProjectLogic("/Songs/My \"Song\"; rm -rf ~.logicx"));
    fake->onProgram("open", FakeProcessRunner::throwing("Cannot run open: gone"));
    run(openProjectLogic("/Songs/Other.logicx"));

    const QList<ProcessRequest> &requests = fake->requests();
    ASSERT_EQ(requests.size(), 5);
    EXPECT_EQ(requests[0].program, "open");
    EXPECT_EQ(requests[0].arguments, QStringList({"-a", "Logic Pro"}));
    EXPECT_EQ(requests[1].arguments, QStringList({"-a", "Logic Pro X"}));
    EXPECT_EQ(requests[2].program, "osascript");
    EXPECT_TRUE(FakeProcessRunner::scriptOf(requests[2])
                    .contains("click UI element \"New\" of menu \"File\" of menu bar item \"File\" of menu bar 1"));
    // The path reaches open unchanged as its only argument, quotes and semicolon included.
    EXPECT_EQ(requests[3].arguments, QStringList({"/Songs/My \"Song\"; rm -rf ~.logicx"}));
    // Recorded although the runner throws for this request.
    EXPECT_EQ(requests[4].arguments, QStringList({"/Songs/Other.logicx"}));
}
