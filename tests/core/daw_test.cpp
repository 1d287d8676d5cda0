/*
 * Checks the text forms of Daw and the RunningDaws helpers. Each Daw has a display name, and its
 * stored form is "Daw." plus a name that parses back to the same value. For each running state,
 * including none, it checks the key, the sole running DAW and which DAWs count as running.
 */
#include "core/daw.h"

#include <gtest/gtest.h>

using namespace cadro;

TEST(Daw, TextForms_EachValueAndTheStoredNamesBothWays)
{
    struct DawCase
    {
        Daw daw;
        const char *name;   // reports and labels
        const char *stored; // records, after "Daw."
    };
    for (const DawCase &c : {DawCase{Daw::ProTools, "Pro Tools", "ProTools"}, DawCase{Daw::Logic, "Logic Pro", "LogicPro"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dawName(c.daw), QString::fromLatin1(c.name));
        EXPECT_EQ(enumText(c.daw), QStringLiteral("Daw.") + QString::fromLatin1(c.stored));
        EXPECT_EQ(enumByName<Daw>(QString::fromLatin1(c.stored)), c.daw);
    }
    // Only the stored name parses: "Logic" gives no value, while "LogicPro" gives Daw::Logic.
    EXPECT_EQ(enumByName<Daw>(QStringLiteral("Logic")), std::nullopt) << "records keep the old name";

    struct RunningCase
    {
        std::optional<RunningDaws> running;
        const char *key;
        std::optional<Daw> sole;
        bool proToolsRuns;
        bool logicRuns;
    };
    // A missing value gives an empty key and, like None, no DAW running; Both, keyed "all", has no
    // sole DAW yet counts both as running.
    const RunningCase runningCases[] = {
        {std::nullopt, "", std::nullopt, false, false},
        {RunningDaws::None, "none", std::nullopt, false, false},
        {RunningDaws::ProTools, "protools", Daw::ProTools, true, false},
        {RunningDaws::Logic, "logic", Daw::Logic, false, true},
        {RunningDaws::Both, "all", std::nullopt, true, true},
    };
    for (const RunningCase &c : runningCases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(runningDawsKey(c.running), QString::fromLatin1(c.key));
        EXPECT_EQ(soleRunningDaw(c.running), c.sole);
        EXPECT_EQ(isRunning(c.running, Daw::ProTools), c.proToolsRuns);
        EXPECT_EQ(isRunning(c.running, Daw::Logic), c.logicRuns);
    }
}
