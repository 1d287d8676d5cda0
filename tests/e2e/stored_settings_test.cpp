// Stored categories the running program cannot read: the import settings the first drop opens
// say so and where the stored text is kept, and Confirm stores the categories shown while that
// text stays in the preference file.
#include "walk.h"

#include "platform/preferences.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace cadro::e2e {
namespace {

TEST(StoredSettings, UnreadableCategories_ToldAtTheFirstDropAndKeptThroughConfirm)
{
    // This world uses the default time scale and no held Pro Tools command, unlike the bounce
    // tests.
    World world(QDir::temp().filePath(QStringLiteral("cadro-e2e-stored-%1").arg(QCoreApplication::applicationPid())));
    const QString file = world.path(QStringLiteral("preferences.ini"));
    // The stored text is JSON cut off mid-value, so it cannot be parsed. It is compared byte for
    // byte after Confirm.
    const QString stored = QStringLiteral(R"([{"id": "My Drums", "name": "My Drums", "color": 4281942037, "route": "", "types": [{"id": "Ki)");
    // The value is written before Cadro starts, so it is in the file from the program's first
    // read.
    Preferences(file).setString(QStringLiteral("classesConfigTest1"), stored);
    world.startCadro();
    Walk walk(world);
    HookClient &hook = world.hook();
    try {
        walk.signIn();
        hook.drop(world.stems(), byName(QStringLiteral("homeBody")));
        const QString said =
            hook.waitFor(inside(byName(QStringLiteral("storedTextNotice")), QStringLiteral("settingsDialog")), 120s)
                .value(QStringLiteral("text"))
                .toString();
        EXPECT_TRUE(said.startsWith(QStringLiteral("Your stored categories could not be read, so the template categories are shown.")))
            << said.toStdString();
        EXPECT_TRUE(said.contains(file)) << said.toStdString();
        // The notice must name the key that holds the kept text, inside curly quotes.
        EXPECT_TRUE(said.contains(QStringLiteral("\u201CclassesConfigTest1.unreadable\u201D"))) << said.toStdString();

        hook.click(inside(byText(QStringLiteral("Confirm")), QStringLiteral("settingsDialog")));
        hook.waitGone(byName(QStringLiteral("settingsDialog")), 120s);
        // This reads the file again only after the dialog has closed, so it sees what Confirm
        // stored.
        const Preferences after(file);
        // The unreadable text is moved to its own key unchanged, while the original key now holds
        // the categories that were shown.
        EXPECT_EQ(after.getString(QStringLiteral("classesConfigTest1.unreadable")), stored);
        EXPECT_TRUE(after.getString(QStringLiteral("classesConfigTest1")).value_or(QString()).contains(QStringLiteral("\"Percussion\"")));
        EXPECT_EQ(after.getBool(QStringLiteral("isPreferencesSetTest")), true);
    } catch (const std::exception &error) {
        // An exception from the walk becomes a failure here. The test then goes on, so Cadro is
        // still quit.
        ADD_FAILURE() << error.what() << "\nCadro's log ends:\n" << world.cadroLog().right(4000).toStdString();
    }
    EXPECT_EQ(world.quitCadro(), 0);
    // The folder is removed only when every check passed.
    if (!::testing::Test::HasFailure())
        QDir(world.folder()).removeRecursively();
}

} // namespace
} // namespace cadro::e2e
