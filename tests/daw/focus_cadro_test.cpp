/*
 * Tests how the app brings its own window to the front. applicationProcessName must return the
 * last path segment, spaces included and empty for an empty path. focusCadro must send one
 * osascript script that names the canonical executable and activates it twice, and it must
 * complete even when that script fails.
 */
#include "daw/focus_cadro.h"

#include "support/qt_printers.h"
#include "support/standins.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace cadro;

TEST(FocusCadro, ApplicationProcessName_IsTheLastPathSegment)
{
    struct Case
    {
        const char *path;
        const char *name;
    };
    const Case cases[] = {
        {"/Applications/Cadro.app/Contents/MacOS/Cadro", "Cadro"},
        {"Cadro", "Cadro"},
        {"/opt/My App/bin/my app", "my app"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(applicationProcessName(c.path), QString(c.name)) << c.path;
}

TEST(FocusCadro, ActivatesThisExecutableTwice)
{
    test::OsascriptStandIn osascript;
    test::run(focusCadro());
    // The expected name comes from the canonical path, so a launch through a symlink still names
    // the real executable file.
    const QString name = QFileInfo(QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath()).fileName();
    EXPECT_EQ(osascript.scripts(), QStringList({"tell application \"" + name + "\"\n\tactivate\n\tactivate\nend tell"}));
}

TEST(FocusCadro, FailedActivation_CompletesNormally)
{
    test::OsascriptStandIn osascript;
    osascript.onScriptContaining("activate", {.err = "execution error: Can’t get application. (-1728)\n", .exitCode = 1});
    test::run(focusCadro());
    EXPECT_EQ(osascript.scripts().size(), 1);
}
