/*
 * Checks that getDawInstalled sets the UtilityStates isProtoolsSet flag from which of two exact
 * bundle names a fake applications folder holds, and counts how often listeners of those states
 * are told.
 */
#include "daw/services/installed_versions.h"

#include "state/providers.h"
#include "support/standins.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;

TEST(InstalledVersions, GetDawInstalled_SetsTheProToolsFlagOnlyWhenOneDawIsThere)
{
    struct Case
    {
        const char *name;
        QStringList bundles;
        bool before;
        bool after;
        int notifications;
    };
    // With both present the flag keeps its old value but listeners are still told once; with
    // neither, or with names that only begin alike, nobody is told.
    const Case cases[] = {
        {"only Logic Pro", {"Logic Pro"}, true, false, 1},
        {"only Pro Tools", {"Pro Tools"}, false, true, 1},
        {"both, flag true", {"Logic Pro", "Pro Tools"}, true, true, 1},
        {"both, flag false", {"Logic Pro", "Pro Tools"}, false, false, 1},
        {"neither, flag true", {}, true, true, 0},
        {"neither, flag false", {}, false, false, 0},
        {"other applications", {"Logic Pro X", "Pro Tools First"}, false, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder and container for each case, so no bundle, flag or listener carries over
        // from the case before.
        test::FakeApplicationsFolder caseApps;
        for (const QString &bundle : c.bundles)
            caseApps.installBundleOnly(bundle);
        AppContainer container;
        UtilityStates &states = container.read(utilityStatesProvider);
        states.isProtoolsSet = c.before;
        int notifications = 0;
        states.addListener([&] { ++notifications; });

        test::run(getDawInstalled(container));
        EXPECT_EQ(states.isProtoolsSet, c.after);
        EXPECT_EQ(notifications, c.notifications);
    }
}
