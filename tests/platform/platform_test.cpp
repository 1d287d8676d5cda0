/*
 * Checks the strict test platform: asking for a facility no test installed throws MissingFacility
 * with the message "No <name> installed", and the platform records the miss in a list that
 * takeMisses hands back and then empties. The cases cover a direct request, a probe that catches
 * and logs the error, and a detached coroutine whose error nobody awaits.
 */
#include "platform/platform.h"

#include "core/async.h"
#include "platform/permissions.h"
#include "platform/process_runner.h"
#include "support/fake_platform.h"
#include "support/standins.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace cadro;
using namespace cadro::test;

namespace {

TEST(StrictPlatform, FacilityNobodyInstalled_ThrowsAnErrorNamingIt)
{
    struct Case
    {
        const char *name;
        std::function<void()> ask;
    };
    // Each lambda discards the facility it asks for; only the throw matters.
    const Case cases[] = {
        {"process runner", [] { platform().processRunner(); }},
        {"window manager", [] { platform().windowManager(); }},
        {"standard folders", [] { platform().standardFolders(); }},
    };
    for (const Case &c : cases) {
        try {
            c.ask();
            ADD_FAILURE() << c.name << " answered without being installed";
        } catch (const MissingFacility &error) {
            EXPECT_EQ(std::string(error.what()), std::string("No ") + c.name + " installed");
        }
    }
    // Misses come back in the order they were asked for, and taking them clears the record, as the
    // next line shows.
    EXPECT_EQ(platform().takeMisses(), (QStringList{"process runner", "window manager", "standard folders"}));
    EXPECT_TRUE(platform().takeMisses().isEmpty());
}

TEST(StrictPlatform, ProbeWithoutARunner_StartsNoProcessAndTheMissIsRecorded)
{
    OsascriptStandIn osascript;
    osascript.onScriptContaining(QStringLiteral("UI elements enabled"), {.err = QStringLiteral("true\n")});
    platform().setProcessRunner(nullptr);
    MessageCapture console;

    // The probe catches the failure and only logs it; the record still shows the miss.
    EXPECT_FALSE(run(hasAccessabilityPermission()));

    EXPECT_TRUE(osascript.scripts().isEmpty());
    EXPECT_TRUE(console.contains(QStringLiteral("No process runner installed"))) << console.lines().join("|").toStdString();
    EXPECT_EQ(platform().takeMisses(), QStringList{"process runner"});
}

TEST(StrictPlatform, MissInADetachedTask_IsReportedAndRecorded)
{
    MessageCapture console;
    // Nothing awaits this task, so its exception is reported by detach on the console.
    detach([]() -> QCoro::Task<> {
        co_await platform().processRunner().run(commandRequest(QStringLiteral("true"), {}));
    }());
    EXPECT_TRUE(console.contains(QStringLiteral("Uncaught error: No process runner installed\n")))
        << console.lines().join("|").toStdString();
    EXPECT_EQ(platform().takeMisses(), QStringList{"process runner"});
}

} // namespace
