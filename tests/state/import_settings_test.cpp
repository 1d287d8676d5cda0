/*
 * Tests how the import choices are stored as text in the preferences store. The first test pins
 * each value of the naming, renaming, import-audio, clip-renaming and colour settings to its
 * stored text in both directions through StoredChoice. It also checks that texts naming no value
 * read as no value but are written back unchanged. The second test fills a scoped store and loads
 * the import preferences into a fresh AppContainer. It then saves the settings with the instrument
 * list of that container's instrumentProvider, and expects the store file to be byte-identical
 * after the load and again after the save.
 */
#include "state/import_settings.h"

#include "platform/preferences.h"
#include "state/import_preferences.h"
#include "state/import_settings_persistence.h"
#include "state/providers.h"
#include "support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

#include <vector>

using namespace cadro;

namespace {

/** Each value with the text it is stored as, both ways, and texts that name no value. */
template<typename E>
void expectTexts(const std::vector<std::pair<E, QString>> &table, const QStringList &unknown)
{
    // The table must have one row per entry of StoredTexts<E>::texts, so an enum value added
    // without a row here fails at this point; ASSERT ends the checks for this type at once.
    ASSERT_EQ(table.size(), StoredTexts<E>::texts.size()) << "every value is pinned";
    for (const auto &[value, text] : table) {
        EXPECT_EQ(StoredChoice<E>(value).text(), text);
        // Each text is read back two ways, through value() and through the comparison with the
        // enum, so both paths must agree.
        EXPECT_EQ(StoredChoice<E>::fromText(text).value(), value) << text.toStdString();
        EXPECT_TRUE(StoredChoice<E>::fromText(text) == value) << text.toStdString();
    }
    for (const QString &text : unknown) {
        // An unknown text gives a choice with no value whose text() is the input itself; for
        // example, NamingStyle "Capitalize" stays "Capitalize", so a save writes it back as it was
        // read.
        const auto choice = StoredChoice<E>::fromText(text);
        EXPECT_EQ(choice.value(), std::nullopt) << text.toStdString();
        EXPECT_EQ(choice.text(), text) << "written back as read";
        // The unknown choice must also compare unequal to every known value, not just hold
        // nullopt.
        for (const auto &[value, stored] : table)
            EXPECT_FALSE(choice == value) << text.toStdString() << " is not " << stored.toStdString();
    }
}

// Gives the whole file, or an empty array when the file cannot be opened; the caller treats empty
// as a failed read.
QByteArray storeFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(ImportSettingsTest, EachValue_HasItsStoredText_AndOtherTextsAreKeptAsTheyAre)
{
    // The unknown texts show matching is exact: " 3" with a leading space, "0", "5" and "" are
    // rejected, and a value's name such as "Capitalize" is not accepted in place of its number.
    expectTexts<NamingStyle>({{NamingStyle::titleCasing, "1"},
                              {NamingStyle::uppercase, "2"},
                              {NamingStyle::capitalize, "3"},
                              {NamingStyle::lowercase, "4"}},
                             {"0", "5", "", " 3", "Capitalize"});
    expectTexts<TrackRenaming>({{TrackRenaming::autoRename, "1"}, {TrackRenaming::keepFilename, "2"}}, {"3", "6", ""});
    expectTexts<ProToolsImportAudio>({{ProToolsImportAudio::copyAndConvert, "1"},
                                      {ProToolsImportAudio::copy, "2"},
                                      {ProToolsImportAudio::add, "3"}},
                                     {"4", "01", ""});
    expectTexts<ProToolsClipRenaming>({{ProToolsClipRenaming::none, "1"},
                                       {ProToolsClipRenaming::renameClip, "2"},
                                       {ProToolsClipRenaming::renameClipAndFile, "3"}},
                                      {"4", ""});
    expectTexts<LogicImportAudio>({{LogicImportAudio::convert, "1"}, {LogicImportAudio::changeProject, "2"}}, {"3", ""});
    expectTexts<LogicClipRenaming>({{LogicClipRenaming::none, "1"}, {LogicClipRenaming::renameClip, "2"}}, {"3", "5"});
    // Colour styles are stored as words; "default" in lower case is unknown, so case matters, and
    // "Auto (24)" names a Logic value but no Pro Tools one.
    expectTexts<ProToolsColorStyle>({{ProToolsColorStyle::colorPalette, "Color palette"},
                                     {ProToolsColorStyle::defaultColors, "Default"},
                                     {ProToolsColorStyle::none, "None"}},
                                    {"default", "Auto (24)", "Random", ""});
    expectTexts<LogicColorStyle>({{LogicColorStyle::colorPalette, "Color palette"},
                                  {LogicColorStyle::defaultColors, "Default"},
                                  {LogicColorStyle::auto96, "Auto (96)"},
                                  {LogicColorStyle::auto24, "Auto (24)"}},
                                 {"None", "Auto(24)", "Class", ""});
}

// What the store holds comes back byte for byte from the next save, the texts this version does
// not know included.
TEST(ImportSettingsTest, StoredSettings_ReadThenSaved_GiveTheSameFile)
{
    // A single class is stored as JSON indented by 2 under "classesConfigTest1", so the classes
    // text is part of the byte comparison.
    const InstrumentClassList classes{std::make_shared<InstrumentClass>("Vox", 0xFFFF0000, nullptr, std::nullopt, "Bus 1")};
    Json classesJson = Json::array();
    for (const auto &c : classes)
        classesJson.push_back(c->toJson());
    // Each case sets every stored import key: the first to texts that name values, the second to
    // texts that name none, the empty one included.
    const struct
    {
        const char *what;
        std::vector<std::pair<const char *, const char *>> texts;
    } cases[] = {
        {"known values",
         {{"renamingStyle", "4"},
          {"importSettings", "3"},
          {"importSettingsLogic", "2"},
          {"clipRenameSettings", "3"},
          {"clipRenameSettingsLogic", "2"},
          {"trackRenameSettings", "2"},
          {"colorCodeSettings", "None"},
          {"colorCodeSettingsLogic", "Auto (96)"}}},
        {"texts no value has",
         {{"renamingStyle", "7"},
          {"importSettings", ""},
          {"importSettingsLogic", "3"},
          {"clipRenameSettings", "4"},
          {"clipRenameSettingsLogic", "5"},
          {"trackRenameSettings", "6"},
          {"colorCodeSettings", "Auto (24)"},
          {"colorCodeSettingsLogic", "Random"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own ScopedPreferences, so keys written in one case are absent from
        // the next.
        test::ScopedPreferences preferences;
        Preferences &store = preferences.store();
        store.setString("classesConfigTest1", fromStd(classesJson.dump(2)));
        // These keys that are not import choices are set too, so the save must also leave them as
        // they were.
        store.setBool("isStripSilenceActive", false);
        store.setBool("isPreferencesSetTest", true);
        store.setBool("isStereoMonoActive", true);
        store.setInt("trackHeight", 6);
        store.setString("presetName", "Mix A");
        for (const auto &[key, text] : c.texts)
            store.setString(key, text);
        const QByteArray before = storeFileBytes(store.filePath());
        ASSERT_FALSE(before.isEmpty());

        AppContainer container;
        // The load must succeed, and the comparison just after it proves the load alone wrote
        // nothing to the file.
        ASSERT_TRUE(test::run(loadImportPreferences(container)));
        EXPECT_EQ(storeFileBytes(store.filePath()), before) << "reading writes nothing";
        // The save result is not checked; only the file bytes that follow it count.
        test::run(saveSettings(container, *container.read(instrumentProvider).instruments));

        EXPECT_EQ(storeFileBytes(store.filePath()), before);
    }
}
