/*
 * Checks saving import settings into the preferences store, and loading and saving them as preset
 * files through the file dialogs. The fixture installs a FakeFileDialogs before each test and
 * removes it after. offer writes bytes to a temporary file and appends that path to the fake's
 * picked files. A test appends to savedFiles to answer a save dialog, and opened records every
 * dialog request made. Presets come from a fixture file, and fixtureWith parses it, applies an
 * edit and serialises it again, so each case differs from the fixture in a few keys only.
 */
#include "state/import_settings_persistence.h"

#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/import_settings.h"
#include "state/providers.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace cadro;

namespace {

// A file that cannot be opened reads as an empty array, so a missing file fails the comparison
// rather than the helper.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // ASSERT_TRUE in a void helper returns from the helper only, so the calling test goes on after
    // a failed open.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray fixture()
{
    return readFile(QStringLiteral(CADRO_STATE_FIXTURES "/import_preset.cadro"));
}

class ImportSettingsPersistenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform().setFileDialogs(dialogs);
        notifier = &container.read(instrumentNotifierProvider);
        classes = &container.read(instrumentProvider);
    }
    // Resetting to nullptr keeps this test's fake from answering dialogs in later tests.
    void TearDown() override { platform().setFileDialogs(nullptr); }

    /** Puts the bytes in a file named `name` and has the open dialog pick it. */
    QString offer(const QByteArray &bytes, const QString &name = QStringLiteral("Mix A.cadro"))
    {
        const QString path = folder.file(name);
        writeFile(path, bytes);
        // One entry is appended per offer; a case that offers nothing leaves the open dialog with
        // no pick, which the tests treat as a cancel.
        dialogs->pickedFiles.append(QStringList{path});
        return path;
    }
    QByteArray fixtureWith(const std::function<void(Json &)> &edit) const
    {
        Json preset = parseJson(fixture());
        edit(preset);
        // dump() with no indent gives compact JSON, so these bytes differ in layout from the
        // fixture file.
        return QByteArray::fromStdString(preset.dump());
    }
    void givenClasses()
    {
        classes->addInstrument(std::make_shared<InstrumentClass>(
            "Bass", 0xFF00FF00, std::make_shared<InstrumentTypeList>(InstrumentTypeList{
                                    std::make_shared<InstrumentType>("Bass", "Bass")})));
        // The second class is built with null types, so the load tests start from a list that is
        // not the fixture's.
        classes->addInstrument(std::make_shared<InstrumentClass>("Keys", 0xFF0000FF, nullptr));
    }

    test::ScopedPreferences preferences;
    test::TempFolder folder;
    std::shared_ptr<test::FakeFileDialogs> dialogs = std::make_shared<test::FakeFileDialogs>();
    AppContainer container;
    InstrumentNotifier *notifier = nullptr;
    InstrumentClassNotifier *classes = nullptr;
};

} // namespace

TEST_F(ImportSettingsPersistenceTest, SaveSettings_WritesEachKeyWithItsText)
{
    notifier->isStripSilenceActive = false;
    notifier->renamingStyle = StoredChoice<NamingStyle>::fromText("2");
    notifier->importSettings = StoredChoice<ProToolsImportAudio>::fromText("3");
    notifier->importSettingsLogic = StoredChoice<LogicImportAudio>::fromText("2");
    notifier->clipRenameSettings = StoredChoice<ProToolsClipRenaming>::fromText("4");
    notifier->clipRenameSettingsLogic = StoredChoice<LogicClipRenaming>::fromText("5");
    notifier->trackRenameSettings = StoredChoice<TrackRenaming>::fromText("6");
    notifier->colorCodeSettings = StoredChoice<ProToolsColorStyle>::fromText("Random");
    notifier->colorCodeSettingsLogic = StoredChoice<LogicColorStyle>::fromText("Class");
    notifier->trackHeight = 5;
    notifier->presetName = "Mix A";
    // The class carries route "Bus 1", which the expected text must hold between color and types.
    classes->addInstrument(std::make_shared<InstrumentClass>("Vox", 0xFFFF0000, nullptr, std::nullopt, "Bus 1"));

    test::run(saveSettings(container, *classes->instruments));

    const Preferences &store = preferences.store();
    const struct
    {
        const char *key;
        QString text;
    } texts[] = {
        {"classesConfigTest1", "[\n  {\n    \"id\": \"Vox\",\n    \"name\": \"Vox\",\n    \"color\": 4294901760,\n"
                               "    \"route\": \"Bus 1\",\n    \"types\": []\n  }\n]"},
        {"renamingStyle", "2"},
        {"importSettings", "3"},
        {"importSettingsLogic", "2"},
        {"clipRenameSettings", "4"},
        {"clipRenameSettingsLogic", "5"},
        {"trackRenameSettings", "6"},
        {"colorCodeSettings", "Random"},
        {"colorCodeSettingsLogic", "Class"},
        {"presetName", "Mix A"},
    };
    for (const auto &c : texts)
        EXPECT_EQ(store.getString(c.key), c.text) << c.key;
    const struct
    {
        const char *key;
        bool value;
    } flags[] = {
        {"isStripSilenceActive", false},
        {"isPreferencesSetTest", true},
        {"isStereoMonoActive", true},
    };
    for (const auto &c : flags)
        EXPECT_EQ(store.getBool(c.key), c.value) << c.key;
    EXPECT_EQ(store.getInt("trackHeight"), 5);
    // The strip-silence values belong to their dialogs, not to this save.
    for (const char *key : {"stripTreshold", "stripDuration", "clipStart", "clipEnd", "stereoMono"})
        EXPECT_FALSE(store.contains(key)) << key;
}

TEST_F(ImportSettingsPersistenceTest, SaveSettings_EmptyClassesAndNoPresetName)
{
    // An empty class list is stored as "[]", and a notifier that has no preset name set stores an
    // empty string.
    test::run(saveSettings(container, {}));
    EXPECT_EQ(preferences.store().getString("classesConfigTest1"), QStringLiteral("[]"));
    EXPECT_EQ(preferences.store().getString("presetName"), QString(""));
    EXPECT_EQ(preferences.store().getBool("isPreferencesSetTest"), true);
}

TEST_F(ImportSettingsPersistenceTest, SaveSettings_StoreThatCannotBeWritten_EndsWithTheError)
{
    // The save fails at classesConfigTest1, and the first-start flag is absent afterwards, so the
    // save ends before writing it.
    platform().setPreferences(std::make_shared<Preferences>(test::unwritableStorePath(folder)));
    // failureOf yields the failure text, or "<no exception>" when the run ends normally.
    const QString failure = test::failureOf(saveSettings(container, {}));
    EXPECT_TRUE(failure.startsWith(R"(Could not save the preference "classesConfigTest1": )")) << failure.toStdString();
    EXPECT_TRUE(failure.endsWith(" cannot be written (its folder cannot be made)")) << failure.toStdString();
    EXPECT_FALSE(platform().preferences().contains("isPreferencesSetTest"));
}

TEST_F(ImportSettingsPersistenceTest, LoadThenSave_GivesTheFileBackByteForByte)
{
    // Loading the fixture and saving it again must reproduce its exact bytes, so the save's layout
    // and key order match the fixture.
    offer(fixture());
    test::run(loadSettingsFromFile(container));

    EXPECT_EQ(notifier->presetName, QStringLiteral("Mix A"));
    EXPECT_EQ(notifier->stripTreshold, -45.5);
    EXPECT_FALSE(notifier->isStripSilenceActive);
    ASSERT_EQ(classes->instruments->size(), 2u);
    EXPECT_EQ(classes->instruments->at(0)->routeOutput, QStringLiteral("Drum Bus"));

    // The chosen path "Again" has no extension, and the file appears as "Again.cadro".
    dialogs->savedFiles.append(folder.file("Again"));
    test::run(saveSettingsToFile(container, notifier->presetName));
    EXPECT_EQ(readFile(folder.file("Again.cadro")), fixture());
    // Two dialogs are expected: an open dialog limited to "cadro" with single selection, then a
    // save dialog proposing the preset name.
    ASSERT_EQ(dialogs->opened.size(), 2);
    EXPECT_EQ(dialogs->opened[0].extensions, QStringList{"cadro"});
    EXPECT_FALSE(dialogs->opened[0].multiple);
    EXPECT_EQ(dialogs->opened[1].fileName, QStringLiteral("Mix A"));
}

TEST_F(ImportSettingsPersistenceTest, SaveToFile_NamesThePresetAfterTheChosenFile)
{
    // In each row, a trailing ".cadro" is added to the file name when missing, and the preset name
    // is the chosen name with ".cadro" removed. For example, "a.cadro.b" gives the preset "a.b"
    // and the file "a.cadro.b.cadro".
    const struct
    {
        QString chosen;
        QString presetName;
        QString file;
    } cases[] = {
        {"Mix A", "Mix A", "Mix A.cadro"},
        {"Mix A.cadro", "Mix A", "Mix A.cadro"},
        {"a.cadro.b", "a.b", "a.cadro.b.cadro"},
    };
    for (const auto &c : cases) {
        dialogs->savedFiles.append(folder.file(c.chosen));
        test::run(saveSettingsToFile(container));
        EXPECT_EQ(notifier->presetName, c.presetName) << c.chosen.toStdString();
        EXPECT_TRUE(QFile::exists(folder.file(c.file))) << c.chosen.toStdString();
        EXPECT_TRUE(parseJson(readFile(folder.file(c.file))).is_object());
    }
    // Called without a name, the save dialog proposes an empty file name.
    EXPECT_EQ(dialogs->opened.last().fileName, QString(""));
}

TEST_F(ImportSettingsPersistenceTest, SaveToFile_Cancelled_WritesAndChangesNothing)
{
    notifier->presetName = "Kept";
    // No saved file is queued, so the dialog is cancelled: one dialog is opened and the preset
    // name is kept.
    test::run(saveSettingsToFile(container, QStringLiteral("Kept")));
    EXPECT_EQ(notifier->presetName, QStringLiteral("Kept"));
    EXPECT_EQ(dialogs->opened.size(), 1);
    EXPECT_EQ(dialogs->opened[0].fileName, QStringLiteral("Kept"));
}

TEST_F(ImportSettingsPersistenceTest, SaveToFile_ReplacesAnExistingPreset)
{
    // The existing 5000-byte file must end up equal to the preset's dump, so nothing of the old
    // content is left at the end.
    writeFile(folder.file("Mix.cadro"), QByteArray(5000, 'x'));
    dialogs->savedFiles.append(folder.file("Mix.cadro"));
    test::run(saveSettingsToFile(container));
    EXPECT_EQ(readFile(folder.file("Mix.cadro")), QByteArray::fromStdString(importPreset(container).dump()));
}

TEST_F(ImportSettingsPersistenceTest, Load_NothingChangesForAnExportPresetAnUnreadableFileOrACancel)
{
    givenClasses();
    notifier->presetName = "Before";
    const Json before = importPreset(container);
    // Both the list pointer and a copy of its elements are kept, to check that the list is neither
    // replaced nor changed.
    const auto liveList = classes->instruments;
    const InstrumentClassList liveClasses = *liveList;

    const struct
    {
        const char *what;
        QByteArray bytes;
        bool fails;
    } cases[] = {
        {"export preset", fixtureWith([](Json &p) { p["version"] = 2; }), false},
        {"truncated", fixture().left(fixture().size() / 2), true},
        {"not an object", "[1, 2]", true},
        {"cancelled", {}, false},
    };
    for (const auto &c : cases) {
        test::LogCapture log;
        // A null byte array stands for a cancel, so nothing is offered.
        if (!c.bytes.isNull())
            offer(c.bytes);
        EXPECT_EQ(test::failureOf(loadSettingsFromFile(container)) != QStringLiteral("<no exception>"), c.fails)
            << c.what;
        EXPECT_EQ(importPreset(container), before) << c.what;
        EXPECT_EQ(notifier->presetName, QStringLiteral("Before")) << c.what;
        EXPECT_EQ(classes->instruments, liveList) << c.what;
        EXPECT_EQ(*classes->instruments, liveClasses) << c.what;
        // None of these cases may log "heere", which the wrong-kind test below expects to see.
        EXPECT_FALSE(log.has("heere")) << c.what;
    }
}

TEST_F(ImportSettingsPersistenceTest, Load_AKeyOfTheWrongKindIsLoggedAndKeptWhileTheOthersLoad)
{
    offer(fixtureWith([](Json &p) {
        // Three keys go wrong: stripTreshold is written as an integer, trackRenameSettings is
        // removed and colorCodeSettings is null. Each is logged and keeps its value from before
        // the load (-90.0, "1", "Color palette"), while the other keys take the fixture's values.
        p["stripTreshold"] = -45;
        p.erase("trackRenameSettings");
        p["colorCodeSettings"] = nullptr;
    }));
    test::LogCapture log;
    test::run(loadSettingsFromFile(container));

    EXPECT_TRUE(log.has("heere")) << log.dump();
    EXPECT_TRUE(log.hasPrefix("Error loading stripTreshold: ")) << log.dump();
    EXPECT_TRUE(log.hasPrefix("Error loading trackRenameSettings: ")) << log.dump();
    EXPECT_TRUE(log.hasPrefix("Error loading colorCodeSettings: ")) << log.dump();
    EXPECT_EQ(notifier->stripTreshold, -90.0);
    EXPECT_EQ(notifier->trackRenameSettings.text(), QStringLiteral("1"));
    EXPECT_EQ(notifier->colorCodeSettings.text(), QStringLiteral("Color palette"));
    EXPECT_EQ(notifier->clipRenameSettings.text(), QStringLiteral("2"));
    EXPECT_EQ(notifier->clipStart, 0.25);
    EXPECT_EQ(notifier->colorCodeSettingsLogic.text(), QStringLiteral("Random"));
    EXPECT_EQ(classes->instruments->size(), 2u);
}

TEST_F(ImportSettingsPersistenceTest, Load_LeavesTheFourUnreadSettingsAlone)
{
    // Four keys set in the file are not applied; each field keeps the value it held before, such
    // as renamingStyle set to "1" here.
    notifier->renamingStyle = StoredChoice<NamingStyle>::fromText("1");
    offer(fixtureWith([](Json &p) {
        p["renamingStyle"] = "4";
        p["importSettings"] = "2";
        p["importSettingsLogic"] = "2";
        p["clipRenameSettingsLogic"] = "2";
    }));
    test::run(loadSettingsFromFile(container));
    EXPECT_EQ(notifier->renamingStyle.text(), QStringLiteral("1"));
    EXPECT_EQ(notifier->importSettings.text(), QStringLiteral("1"));
    EXPECT_EQ(notifier->importSettingsLogic.text(), QStringLiteral("1"));
    EXPECT_EQ(notifier->clipRenameSettingsLogic.text(), QStringLiteral("1"));
}

// A preset that fails to open changes nothing: not the classes, not the settings read before
// the classes, not the preset's name.
TEST_F(ImportSettingsPersistenceTest, Load_BadClassesChangeNothing)
{
    // Fields are given values unlike the fixture's, so any field the failed load touched before
    // reading the classes would show up.
    givenClasses();
    notifier->presetName = QStringLiteral("Before");
    notifier->stripTreshold = -70.0;
    notifier->isStripSilenceActive = true;
    notifier->colorCodeSettings = StoredChoice<ProToolsColorStyle>::fromText(QStringLiteral("None"));
    const auto liveList = classes->instruments;
    const InstrumentClassList liveClasses = *liveList;

    const struct
    {
        const char *what;
        std::function<void(Json &)> edit;
    } cases[] = {
        {"missing", [](Json &p) { p.erase("instrument_classes"); }},
        {"not a list", [](Json &p) { p["instrument_classes"] = "Drums"; }},
        {"bad second element", [](Json &p) { p["instrument_classes"][1]["color"] = "red"; }},
        {"element not an object", [](Json &p) { p["instrument_classes"].push_back(3); }},
    };
    for (const auto &c : cases) {
        // clipRenameSettings is reset before each case so every case starts from the same value.
        notifier->clipRenameSettings = StoredChoice<ProToolsClipRenaming>::fromText("1");
        offer(fixtureWith(c.edit));
        int notified = 0;
        // The listener is removed after each case so the counts of one case do not add to the
        // next.
        const auto id = classes->addListener([&] { ++notified; });
        const QString failure = test::failureOf(loadSettingsFromFile(container));
        classes->removeListener(id);

        // The failure text has the form "Could not open …: its categories cannot be read (…).
        // Nothing was changed."
        EXPECT_TRUE(failure.startsWith("Could not open ")) << c.what << ": " << failure.toStdString();
        EXPECT_TRUE(failure.contains(": its categories cannot be read (")) << c.what << ": " << failure.toStdString();
        EXPECT_TRUE(failure.endsWith("). Nothing was changed.")) << c.what << ": " << failure.toStdString();
        EXPECT_EQ(classes->instruments, liveList) << c.what;
        EXPECT_EQ(*classes->instruments, liveClasses) << c.what;
        EXPECT_EQ(notified, 0) << c.what;
        EXPECT_EQ(notifier->clipRenameSettings.text(), QStringLiteral("1")) << c.what;
        EXPECT_EQ(notifier->stripTreshold, -70.0) << c.what;
        EXPECT_TRUE(notifier->isStripSilenceActive) << c.what;
        EXPECT_EQ(notifier->colorCodeSettings.text(), QStringLiteral("None")) << c.what;
        EXPECT_EQ(notifier->presetName, QStringLiteral("Before")) << c.what;
    }
}

TEST_F(ImportSettingsPersistenceTest, Load_RepeatedClassIdIsNumbered)
{
    // Giving the second class the id "Drums" makes it load as "Drums-1".
    offer(fixtureWith([](Json &p) { p["instrument_classes"][1]["id"] = "Drums"; }));
    test::run(loadSettingsFromFile(container));
    ASSERT_EQ(classes->instruments->size(), 2u);
    EXPECT_EQ(classes->instruments->at(1)->id, QStringLiteral("Drums-1"));
}
