/*
 * Checks how loadImportPreferences fills a container's settings notifier, class list and route
 * notifier from the preferences store. It also checks how saveSettings writes them back. Each test
 * seeds the fixture's scoped store, runs a load and inspects both the notifiers and the keys the
 * load wrote. The cases are an empty store (templates written back, settings unconfirmed), a full
 * store (every field restored), an unwritable store, values of the wrong form, and unreadable
 * texts copied aside under ".unreadable" keys. Several tests build a second AppContainer over the
 * same store to act as the next start.
 */
#include "state/import_preferences.h"

#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/import_settings.h"
#include "state/import_settings_persistence.h"
#include "state/providers.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <QSettings>

#include <gtest/gtest.h>

using namespace cadro;

namespace {

class ImportPreferencesTest : public ::testing::Test
{
protected:
    // The three pointers refer to the fixture's container only; an AppContainer built inside a
    // test has its own notifiers, which must be read through that container.
    void SetUp() override
    {
        notifier = &container.read(instrumentNotifierProvider);
        classes = &container.read(instrumentProvider);
        routes = &container.read(routeOutputProvider);
    }

    // Tests seed keys and read them back through this store rather than through the notifiers.
    Preferences &store() { return preferences.store(); }

    /** Every stored key with a value other than the field's value at creation. */
    void givenFullStore()
    {
        // Every key gets a value that differs from a fresh notifier's, so any field the load skips
        // shows up as a failed expectation. The two classes share the id "Vox", which the
        // full-store test expects back as "Vox" and "Vox-1".
        Preferences &s = store();
        s.setString("classesConfigTest1", "[{\"id\": \"Vox\", \"name\": \"Vox\", \"color\": 4294901760, \"types\": []},"
                                          " {\"id\": \"Vox\", \"name\": \"Vox\", \"color\": 4278190335, \"types\": []}]");
        s.setBool("isStripSilenceActive", false);
        s.setDouble("stripTreshold", -60.5);
        s.setDouble("stripDuration", 2000);
        s.setDouble("clipStart", 100);
        s.setDouble("clipEnd", 200);
        s.setDouble("stripTresholdLogic", -70);
        s.setDouble("minimunTime", 2.5);
        s.setDouble("preAttack", 0.75);
        s.setDouble("postRelease", 1.25);
        s.setString("importSettings", "2");
        s.setString("importSettingsLogic", "3");
        s.setString("clipRenameSettings", "4");
        s.setString("clipRenameSettingsLogic", "5");
        s.setString("trackRenameSettings", "2");
        s.setString("renamingStyle", "1");
        s.setString("stereoMono", "[{\"title\": \"All\", \"value\": \"2\", \"options\": []}]");
        s.setBool("isStereoMonoActive", false);
        s.setBool("isRoutingActive", true);
        s.setString("colorCodeSettings", "None");
        s.setString("colorCodeSettingsLogic", "Auto (24)");
        s.setInt("trackHeight", 5);
        s.setString("presetName", "Mix A");
        s.setBool("moveTracks", true);
        // The full-store test expects the load to report confirmed with this flag stored true; the
        // empty store, where it is absent, reports false.
        s.setBool("isPreferencesSetTest", true);
    }

    // Members are built in declaration order, so the scoped store exists before the container and
    // is destroyed after it.
    test::ScopedPreferences preferences;
    AppContainer container;
    InstrumentNotifier *notifier = nullptr;
    InstrumentClassNotifier *classes = nullptr;
    RouteOutputNotifier *routes = nullptr;
};

// The defaults written back at a first start are bookkeeping: a store that cannot take them
// leaves the load whole, so the screen that loads goes on with the defaults.
TEST_F(ImportPreferencesTest, StoreThatCannotBeWritten_TheLoadStillEndsWithTheDefaults)
{
    test::TempFolder folder;
    // The previous store is kept so it can be put back at the end; EXPECT failures do not return
    // early, so the restore always runs.
    const auto previous = platform().setPreferences(std::make_shared<Preferences>(test::unwritableStorePath(folder)));
    bool confirmed = true;
    // confirmed starts true, so the following EXPECT_FALSE proves the load itself returned false
    // and did not throw when the write-back failed.
    EXPECT_NO_THROW(confirmed = test::run(loadImportPreferences(container)));
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(classes->instruments->size(), classes->templateInstruments.size());
    platform().setPreferences(previous);
}

TEST_F(ImportPreferencesTest, EmptyStore_TemplatesAreWrittenBackAndTheSettingsUnconfirmed)
{
    // Built outside the container, this notifier holds each field's value at creation, the
    // baseline the load must leave in place.
    const InstrumentNotifier fresh;
    const bool confirmed = test::run(loadImportPreferences(container));

    EXPECT_FALSE(confirmed);
    EXPECT_EQ(store().getBool("isPreferencesSetTest"), false);
    ASSERT_EQ(classes->instruments->size(), classes->templateInstruments.size());
    EXPECT_EQ(classes->instruments->front()->toJson(), classes->templateInstruments.front()->toJson());
    // The first start's classes are the user's to edit: the templates stay as they are.
    const Json templateBefore = classes->templateInstruments.front()->toJson();
    // Editing the live first class must not reach the template, so the load has to give the list
    // its own class objects rather than the template pointers.
    classes->instruments->front()->nameController->text = "Mine";
    classes->instruments->front()->color = 0xFF00BE3D;
    classes->instruments->front()->types->clear();
    EXPECT_EQ(classes->templateInstruments.front()->toJson(), templateBefore);
    Json written = parseJson(store().getString("classesConfigTest1").value_or(""));
    ASSERT_TRUE(written.is_array());
    EXPECT_EQ(written.size(), classes->templateInstruments.size());
    EXPECT_EQ(written[0], classes->templateInstruments[0]->toJson());
    // The written JSON is indented by two spaces per level, as the prefix "[", newline, two
    // spaces, "{" shows.
    EXPECT_TRUE(store().getString("classesConfigTest1")->startsWith("[\n  {\n    \"")) << "indented by two";
    EXPECT_EQ(notifier->colorCodeSettingsLogic.text(), fresh.colorCodeSettingsLogic.text());
    EXPECT_EQ(notifier->stereoMono, fresh.stereoMono);
    EXPECT_FALSE(routes->moveTracks);

    // The next start finds the classes it wrote.
    AppContainer next;
    // A second container over the same store reads the classes the first load wrote, so the
    // written text parses back.
    test::run(loadImportPreferences(next));
    EXPECT_EQ(next.read(instrumentProvider).instruments->size(), classes->templateInstruments.size());
}

TEST_F(ImportPreferencesTest, FullStore_EveryFieldIsRestoredAndOnlyMoveTracksNotifies)
{
    givenFullStore();
    // liveList shares the list the notifier holds. After the load that same pointer holds exactly
    // the two stored classes, so the extra template pushed here was cleared away rather than the
    // list being replaced.
    const auto liveList = classes->instruments;
    liveList->push_back(classes->templateInstruments.front());
    int settingsNotifications = 0;
    int routeNotifications = 0;
    // The counters show that restoring settings fires no change signal, while restoring routes
    // fires exactly one.
    QObject::connect(notifier, &ChangeNotifier::changed, [&] { ++settingsNotifications; });
    QObject::connect(routes, &ChangeNotifier::changed, [&] { ++routeNotifications; });

    const bool confirmed = test::run(loadImportPreferences(container));

    EXPECT_TRUE(confirmed);
    EXPECT_EQ(settingsNotifications, 0);
    EXPECT_EQ(routeNotifications, 1);
    EXPECT_TRUE(routes->moveTracks);
    EXPECT_TRUE(routes->routing);
    EXPECT_EQ(classes->instruments, liveList) << "emptied and filled in place";
    ASSERT_EQ(liveList->size(), 2u);
    EXPECT_EQ((*liveList)[0]->id, "Vox");
    // The second stored "Vox" is renamed with a "-1" suffix, so ids stay distinct.
    EXPECT_EQ((*liveList)[1]->id, "Vox-1");
    EXPECT_FALSE(notifier->isStripSilenceActive);
    EXPECT_EQ(notifier->stripTreshold, -60.5);
    EXPECT_EQ(notifier->stripDuration, 2000);
    EXPECT_EQ(notifier->clipStart, 100);
    EXPECT_EQ(notifier->clipEnd, 200);
    EXPECT_EQ(notifier->stripTresholdLogic, -70);
    EXPECT_EQ(notifier->minimunTime, 2.5);
    EXPECT_EQ(notifier->preAttack, 0.75);
    EXPECT_EQ(notifier->postRelease, 1.25);
    EXPECT_EQ(notifier->importSettings.text(), "2");
    EXPECT_EQ(notifier->importSettingsLogic.text(), "3");
    EXPECT_EQ(notifier->clipRenameSettings.text(), "4");
    EXPECT_EQ(notifier->clipRenameSettingsLogic.text(), "5");
    EXPECT_EQ(notifier->trackRenameSettings.text(), "2");
    EXPECT_EQ(notifier->renamingStyle.text(), "1");
    EXPECT_EQ(notifier->stereoMono, parseJson(QStringLiteral("[{\"title\": \"All\", \"value\": \"2\", \"options\": []}]")));
    EXPECT_FALSE(notifier->isStereoMonoActive);
    EXPECT_EQ(notifier->colorCodeSettings.text(), "None");
    EXPECT_EQ(notifier->colorCodeSettingsLogic.text(), "Auto (24)");
    EXPECT_EQ(notifier->trackHeight, 5);
    EXPECT_EQ(notifier->presetName, "Mix A");
}

TEST_F(ImportPreferencesTest, SavedSettings_ComeBackOnTheNextStart)
{
    notifier->colorCodeSettingsLogic = StoredChoice<LogicColorStyle>::fromText("Default");
    notifier->trackHeight = 7;
    // saveSettings is given the templates as the class list; the next load must find as many
    // classes as the templates hold.
    test::run(saveSettings(container, classes->templateInstruments));

    AppContainer next;
    EXPECT_TRUE(test::run(loadImportPreferences(next)));
    EXPECT_EQ(next.read(instrumentNotifierProvider).colorCodeSettingsLogic.text(), "Default");
    EXPECT_EQ(next.read(instrumentNotifierProvider).trackHeight, 7);
    EXPECT_EQ(next.read(instrumentProvider).instruments->size(), classes->templateInstruments.size());
}

TEST_F(ImportPreferencesTest, BadForms_AreLoggedAndKeepTheirFields)
{
    givenFullStore();
    // Six keys are overwritten with text of the wrong form; each must be logged with the "Error
    // loading <key>: " prefix and leave its field at its value from creation.
    const struct
    {
        const char *key;
        const char *stored;
    } bad[] = {
        {"isStripSilenceActive", "maybe"}, {"stripTreshold", "loud"},     {"trackHeight", "tall"},
        {"stereoMono", "{\"title\": 1}"},   {"moveTracks", "yes please"}, {"isPreferencesSetTest", "sure"},
    };
    for (const auto &b : bad)
        store().setString(b.key, b.stored);
    // A list whose second element is the number 7 cannot be read as classes, so the templates are
    // used and the stored text stays untouched.
    const QString storedClasses = "[{\"id\": \"Vox\"}, 7]";
    store().setString("classesConfigTest1", storedClasses);
    const InstrumentNotifier fresh;
    test::LogCapture log;

    const bool confirmed = test::run(loadImportPreferences(container));

    for (const auto &b : bad)
        EXPECT_TRUE(log.hasPrefix(QStringLiteral("Error loading %1: ").arg(b.key))) << b.key << "\n" << log.dump();
    EXPECT_TRUE(log.hasPrefix("Error loading classesConfigTest1: "));
    EXPECT_FALSE(confirmed);
    // The unreadable first-start flag makes the load unconfirmed and is not written over.
    EXPECT_EQ(store().getString("isPreferencesSetTest"), "sure") << "a bad value is not overwritten";
    EXPECT_EQ(notifier->isStripSilenceActive, fresh.isStripSilenceActive);
    EXPECT_EQ(notifier->stripTreshold, fresh.stripTreshold);
    EXPECT_EQ(notifier->trackHeight, fresh.trackHeight);
    EXPECT_EQ(notifier->stereoMono, fresh.stereoMono);
    // moveTracks stays false, the value seen after the empty-store load.
    EXPECT_FALSE(routes->moveTracks);
    // The good ones still load.
    EXPECT_EQ(notifier->stripDuration, 2000);
    EXPECT_EQ(notifier->colorCodeSettings.text(), "None");
    // Unreadable classes: the templates serve, and the stored text stays for the user.
    EXPECT_EQ(classes->instruments->size(), classes->templateInstruments.size());
    EXPECT_EQ(store().getString("classesConfigTest1"), storedClasses);
}

// Stored settings Cadro cannot read are kept beside their key the moment they are found, and the
// save the dialog makes later writes the defaults without losing them.
TEST_F(ImportPreferencesTest, UnreadableStoredSettings_AreKeptAsideAtOnce_AndASaveWritesTheDefaultsBesideThem)
{
    // Each case stores one unreadable text under one key and expects it kept aside under key +
    // ".unreadable".
    struct Case
    {
        const char *what;
        QString key;
        QString stored;
    };
    const std::vector<Case> cases{
        {"categories cut short", "classesConfigTest1",
         R"([{"id": "My Drums", "name": "My Drums", "color": 4281942037, "route": "", "types": [{"id": "Kick", "na)"},
        {"categories not a list", "classesConfigTest1", R"({"id": "My Drums"})"},
        {"a category without a colour", "classesConfigTest1", R"([{"id": "My Drums", "types": []}])"},
        {"a track height that is no number", "trackHeight", "tall"},
        {"a switch that is neither true nor false", "isStripSilenceActive", "maybe"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh scoped store per case keeps the aside keys of one case from affecting the next.
        test::ScopedPreferences fresh;
        Preferences &s = fresh.store();
        s.setString(c.key, c.stored);
        AppContainer app;

        test::run(loadImportPreferences(app));

        // The aside key for trackHeight, for example, is "trackHeight.unreadable".
        const QString aside = c.key + QStringLiteral(".unreadable");
        EXPECT_EQ(s.getString(aside), c.stored) << "kept aside before anything can save over it";
        EXPECT_EQ(s.getString(c.key), c.stored) << "the key itself is left as it is";
        // The provider records the key and where its text went, and it is found only while the
        // stored text is still unreadable.
        const SetAsideText *kept = app.read(unreadableTextsProvider).find(c.key);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->asideKey, aside);
        if (c.key == QLatin1String("classesConfigTest1"))
            EXPECT_EQ(app.read(instrumentProvider).instruments->size(), app.read(instrumentProvider).templateInstruments.size());

        // The next start finds the same text: nothing more is written aside.
        AppContainer next;
        test::run(loadImportPreferences(next));
        // Loading the same unreadable text again writes no ".unreadable.2", so repeat starts do
        // not pile up copies.
        EXPECT_FALSE(s.contains(aside + QStringLiteral(".2")));

        // Confirm: the defaults (and edits) are stored, the text stays where the dialog said.
        test::run(saveSettings(app, *app.read(instrumentProvider).instruments));
        EXPECT_NE(s.getString(c.key), c.stored);
        EXPECT_EQ(s.getString(aside), c.stored);
        EXPECT_EQ(app.read(unreadableTextsProvider).find(c.key), nullptr);
        AppContainer after;
        test::run(loadImportPreferences(after));
        EXPECT_EQ(after.read(unreadableTextsProvider).find(c.key), nullptr) << "what Cadro wrote reads";
    }
}

// Another unreadable text later, after one was kept: both are kept.
TEST_F(ImportPreferencesTest, ASecondUnreadableText_IsKeptBesideTheFirst)
{
    // The first truncated text goes to ".unreadable"; the save makes the key readable again; then
    // a different truncated text arrives. The next load finds ".unreadable" already taken, so the
    // new text goes to ".unreadable.2".
    store().setString("classesConfigTest1", "[{\"id\": \"My Drums\"");
    test::run(loadImportPreferences(container));
    test::run(saveSettings(container, *classes->instruments));
    store().setString("classesConfigTest1", "[{\"id\": \"My Strings\"");

    AppContainer next;
    test::run(loadImportPreferences(next));

    EXPECT_EQ(store().getString("classesConfigTest1.unreadable"), "[{\"id\": \"My Drums\"");
    EXPECT_EQ(store().getString("classesConfigTest1.unreadable.2"), "[{\"id\": \"My Strings\"");
}

TEST_F(ImportPreferencesTest, ReadableStore_KeepsNothingAside)
{
    givenFullStore();
    test::run(loadImportPreferences(container));
    test::run(saveSettings(container, *classes->instruments));
    // The file is opened directly as INI so that every key on disk is listed, independent of what
    // Preferences exposes.
    const QSettings file(store().filePath(), QSettings::IniFormat);
    for (const QString &key : file.allKeys())
        EXPECT_FALSE(key.contains("unreadable")) << key.toStdString();
    EXPECT_EQ(container.read(unreadableTextsProvider).find("classesConfigTest1"), nullptr);
}

} // namespace
