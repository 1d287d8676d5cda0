/*
 * Checks compareReleaseVersions, which compares dotted numbers by value one component at a time,
 * where a missing component counts as zero. A pre-release suffix sorts before its release, and
 * text that is not a version gives no order.
 */
#include "daw/services/release_version.h"

#include <gtest/gtest.h>

using namespace cadro;

TEST(ReleaseVersion, ComparesNumbersByValueComponentByComponent)
{
    struct Case
    {
        const char *a;
        const char *b;
        // -1, 0 or 1 for a before, equal to or after b; nullopt when either side is not a version.
        std::optional<int> order;
    };
    // Worked examples: "3.17" equals "3.17.0" because the missing third part is zero. "03.017.0"
    // equals "3.17.0" because leading zeros do not count. Twenty-digit parts still compare by
    // value, so "1000…0.0" is after "9999…9.9". "3.18.0-1" is before "3.18.0-beta", a numeric
    // pre-release part before a word.
    const Case cases[] = {
        {"3.17.0", "3.17.0", 0},
        {"3.18.0", "3.17.0", 1},
        {"1.0.0", "3.17.0", -1},
        // As text "3.9.0" sorts after "3.17.0".
        {"3.9.0", "3.17.0", -1},
        {"3.17.10", "3.17.9", 1},
        {"4", "3.99.99", 1},
        {"3.17", "3.17.0", 0},
        {"3.17.0.1", "3.17", 1},
        {"03.017.0", "3.17.0", 0},
        {"100000000000000000000.0", "99999999999999999999.9", 1},
        // A pre-release comes before its release, after the one before it.
        {"3.18.0-beta", "3.18.0", -1},
        {"3.18.0-beta", "3.17.0", 1},
        {"3.18.0-beta", "3.18.0-beta", 0},
        {"3.18.0-beta.2", "3.18.0-beta.10", -1},
        {"3.18.0-beta", "3.18.0-alpha", 1},
        {"3.18.0-beta", "3.18.0-beta.1", -1},
        {"3.18.0-1", "3.18.0-beta", -1},
        // Not versions: nothing to compare.
        {"", "3.17.0", std::nullopt},
        {"3.17.0", "", std::nullopt},
        {"../../escaped", "3.17.0", std::nullopt},
        {"3..1", "3.17.0", std::nullopt},
        {"v3.18.0", "3.17.0", std::nullopt},
        {"3.18.x", "3.17.0", std::nullopt},
        {"3.18.0-", "3.17.0", std::nullopt},
        {"3.18.0 ", "3.17.0", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        // Each ordered pair is also checked reversed, and the reversed order must be the negation.
        // A nullopt case is only checked one way.
        EXPECT_EQ(compareReleaseVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.order);
        if (c.order)
            EXPECT_EQ(compareReleaseVersions(QString::fromLatin1(c.b), QString::fromLatin1(c.a)), -*c.order);
    }
}
