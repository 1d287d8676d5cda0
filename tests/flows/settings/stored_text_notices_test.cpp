// What the settings dialogs say of stored settings Cadro could not read, and that a save of the
// dialog ends it while the text stays where the notice said.
#include "flows/settings/stored_text_notices.h"

#include "flows/settings/stereo_mono_options.h"
#include "flows/settings/strip_silence_options.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/export_settings_storage.h"
#include "state/import_preferences.h"
#include "state/providers.h"
#include "support/test_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// Classes text cut off in the middle of a key, so it is not valid JSON. The cases use it as stored
// categories that cannot be read.
const QString cutShortClasses = QStringLiteral(R"([{"id": "My Drums", "name": "My Drums", "color": 4281942037, "ty)");

// Holds a ScopedPreferences for the whole test. store() reaches its store, and file() gives the
// path that each expected notice quotes.
class StoredTextNoticesTest : public ::testing::Test
{
protected:
    Preferences &store() { return preferences.store(); }
    QString file() { return store().filePath(); }

    ScopedPreferences preferences;
};

} // namespace

TEST_F(StoredTextNoticesTest, ImportSettings_NameWhatCouldNotBeReadAndWhereItIsKept)
{
    struct Case
    {
        const char *what;
        std::vector<std::pair<QString, QString>> stored;
        // nullopt means no notice is expected. Otherwise this is the exact notice, with the
        // settings file path filled in.
        std::optional<QString> said;
    };
    const QString path = file();
    // The cases go from nothing unreadable to one key, then to several. With several, the notice
    // switches to plural wording. It names the settings in its own order, strip threshold before
    // stereo-mono, not in the order the keys were stored.
    const std::vector<Case> cases{
        {"everything reads", {{"classesConfigTest1", "[]"}, {"trackHeight", "4"}, {"stripTreshold", "-40"}}, std::nullopt},
        {"the categories",
         {{"classesConfigTest1", cutShortClasses}},
         QStringLiteral("Your stored categories could not be read, so the template categories are shown. Cadro keeps the "
                        "stored text in its settings file, %1, under \u201CclassesConfigTest1.unreadable\u201D.")
             .arg(path)},
        {"one setting",
         {{"trackHeight", "tall"}},
         QStringLiteral("Your stored setting \u201CTrack height\u201D could not be read, so its default is shown. Cadro keeps "
                        "the stored text in its settings file, %1, under \u201CtrackHeight.unreadable\u201D.")
             .arg(path)},
        {"the categories and two settings",
         {{"classesConfigTest1", cutShortClasses}, {"stereoMono", "[{\"ti"}, {"stripTreshold", "-12,5"}},
         QStringLiteral("Your stored categories could not be read, so the template categories are shown. Your stored settings "
                        "\u201CStrip threshold\u201D and \u201CStereo-mono conversion settings\u201D could not be read, so their "
                        "defaults are shown. Cadro keeps the stored texts in its settings file, %1, under "
                        "\u201CclassesConfigTest1.unreadable\u201D, \u201CstripTreshold.unreadable\u201D and "
                        "\u201CstereoMono.unreadable\u201D.")
             .arg(path)},
        // The top bar's switches are stored as they change, not by a dialog.
        {"a switch of the top bar", {{"moveTracks", "yes please"}}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every key a case may set, and its .unreadable copy, is removed first, so one case's
        // leftovers cannot change the next case's notice.
        for (const QString &key : {"classesConfigTest1", "trackHeight", "stripTreshold", "stereoMono", "moveTracks"}) {
            store().remove(key);
            store().remove(key + QStringLiteral(".unreadable"));
        }
        for (const auto &[key, text] : c.stored)
            store().setString(key, text);
        // A new container for each case, so loadImportPreferences starts with no state left over
        // from the previous case.
        AppContainer app;
        run(loadImportPreferences(app));
        EXPECT_EQ(importSettingsNotice(app), c.said);
    }
}

// The option dialogs save their own keys: a save there ends the notice for them, and the text
// stays where it was kept.
TEST_F(StoredTextNoticesTest, ImportSettings_TheOptionDialogsSavesEndTheirPart)
{
    // Both values fail to parse: "-12,5" uses a comma as the decimal mark, and the stereoMono text
    // is cut off.
    store().setString("stripTreshold", "-12,5");
    store().setString("stereoMono", "[{\"ti");
    AppContainer app;
    run(loadImportPreferences(app));
    auto &notifier = app.read(instrumentNotifierProvider);

    // The save writes the notifier's current threshold over the unreadable one. The assertions
    // below check that the .unreadable copy stays and that only the strip threshold drops out of
    // the notice.
    run(StripSilenceOptions(Daw::ProTools, notifier, app.read(unreadableTextsProvider)).save());
    EXPECT_EQ(store().getDouble("stripTreshold"), notifier.stripTreshold);
    EXPECT_EQ(store().getString("stripTreshold.unreadable"), "-12,5");
    // ASSERT, because the next line dereferences the optional. Stereo-mono is still unsaved, so a
    // notice must remain.
    ASSERT_TRUE(importSettingsNotice(app));
    EXPECT_FALSE(importSettingsNotice(app)->contains("Strip threshold"));

    // Once the second dialog saves, no unreadable setting is left unsaved. The notice then goes
    // away entirely, while the kept text stays under its .unreadable key.
    run(saveStereoMono(app));
    EXPECT_EQ(store().getString("stereoMono.unreadable"), "[{\"ti");
    EXPECT_EQ(importSettingsNotice(app), std::nullopt);
}

TEST_F(StoredTextNoticesTest, ExportCategories_NameWhereTheTextIsKept)
{
    AppContainer app;
    // Export categories cut off in the middle of a key, so getExportSettingsLocal cannot read
    // them.
    store().setString("export_categories", R"({"categories":[{"id":"1","categoryName":"Strings","rou)");
    run(getExportSettingsLocal(app));
    EXPECT_EQ(exportCategoriesNotice(app),
              QStringLiteral("Your stored export categories could not be read, so none are shown. Cadro keeps the stored text in "
                             "its settings file, %1, under \u201Cexport_categories.unreadable\u201D.")
                  .arg(file()));

    // Saving writes readable categories over the key, which ends the notice in this container.
    run(saveExportSettingsLocal(app));
    EXPECT_EQ(exportCategoriesNotice(app), std::nullopt);
    // A second container reads the store again, showing that the cleared notice is not only state
    // held by the first container.
    AppContainer next;
    run(getExportSettingsLocal(next));
    EXPECT_EQ(exportCategoriesNotice(next), std::nullopt);
}

TEST_F(StoredTextNoticesTest, CustomInstruments_NameWhatCouldNotBeReadAndWhereItIsKept)
{
    const QString path = file();
    // Three kinds of case. A readable list gives no notice. Text that is not JSON at all is kept
    // under the .unreadable key. A readable list with bad entries (an id that is a number, a bare
    // string) stays under its own key, and the notice counts the bad entries: 1 in the third case,
    // 2 in the fourth.
    const std::vector<std::pair<QString, std::optional<QString>>> cases{
        {R"([{"id":"Udu","name":"Udu","isCustom":true}])", std::nullopt},
        {R"([{"id":"Udu","name":"Ud)",
         QStringLiteral("Your stored custom instruments could not be read, so only the built-in instruments are shown. Cadro "
                        "keeps the stored text in its settings file, %1, under \u201Ccustom_instrument_types.unreadable\u201D.")
             .arg(path)},
        {R"([{"id":"Udu","isCustom":true},{"id":5}])",
         QStringLiteral("1 of your stored custom instruments could not be read and is not shown. Cadro keeps it as it was "
                        "stored in its settings file, %1, under \u201Ccustom_instrument_types\u201D.")
             .arg(path)},
        {R"([{"id":5},"junk",{"id":"Udu","isCustom":true}])",
         QStringLiteral("2 of your stored custom instruments could not be read and are not shown. Cadro keeps them as they "
                        "were stored in its settings file, %1, under \u201Ccustom_instrument_types\u201D.")
             .arg(path)},
    };
    for (const auto &[stored, said] : cases) {
        SCOPED_TRACE(stored.toStdString());
        // Only the .unreadable key is cleared between cases; the main key is overwritten on the
        // next line.
        store().remove("custom_instrument_types.unreadable");
        store().setString("custom_instrument_types", stored);
        // The notifier is built after the store is set, and pending events are processed before
        // the notice is read. The expectation depends on that order.
        InstrumentTypeNotifier types;
        QCoreApplication::processEvents();
        EXPECT_EQ(customInstrumentsNotice(types), said);
    }
}
