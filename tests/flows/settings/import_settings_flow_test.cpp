/*
 * Tests the import settings flow on the instrument, class and utility state held by an
 * AppContainer. Confirm writes the settings and class list to preferences, then sorts and
 * recolours tracks by their categories' types. Other tests cover moving, adding, renaming,
 * recolouring and deleting categories, the colour options offered for each DAW, restoring
 * defaults, and writing module values without notifying. The fixture keeps pointers to the
 * notifiers it reads in SetUp, and the helpers fill the class and track lists directly so each
 * test can set up its own state.
 */
#include "flows/settings/import_settings_flow.h"

#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/import_settings.h"
#include "state/providers.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace cadro;
using namespace cadro::test;

namespace {

// Each type gets its id as both constructor arguments; an empty list gives a class with no types.
InstrumentClassRef classOf(const char *id, Argb color, std::initializer_list<const char *> typeIds)
{
    auto types = std::make_shared<InstrumentTypeList>();
    for (const char *typeId : typeIds)
        types->push_back(std::make_shared<InstrumentType>(typeId, typeId));
    return std::make_shared<InstrumentClass>(id, color, types);
}

class ImportSettingsFlowTest : public ::testing::Test
{
protected:
    // The notifiers are read once here, and each test seeds and inspects them through these
    // pointers.
    void SetUp() override
    {
        notifier = &container.read(instrumentNotifierProvider);
        classes = &container.read(instrumentProvider);
        utilities = &container.read(utilityStatesProvider);
    }

    void givenClasses(std::initializer_list<InstrumentClassRef> list)
    {
        for (const auto &c : list)
            classes->instruments->push_back(c);
    }
    // Every track starts grey (0xFF808080), so a grey track after an action was not recoloured. A
    // nullopt instrumentType is a track with no recognised type.
    void givenTrack(const QString &name, const QString &type, std::optional<QString> instrumentType)
    {
        auto track = std::make_shared<Instrument>(name + ".wav", name, 0xFF808080, Json::object(), type,
                                                  makeFile("/stems/" + name + ".wav"));
        track->instrumentType = std::move(instrumentType);
        notifier->tracks->push_back(track);
    }
    QStringList classIds() const
    {
        QStringList ids;
        for (const auto &c : *classes->instruments)
            ids << c->id;
        return ids;
    }
    QStringList trackNames() const
    {
        QStringList names;
        for (const auto &t : *notifier->tracks)
            names << t->name;
        return names;
    }

    ScopedPreferences preferences;
    AppContainer container;
    InstrumentNotifier *notifier = nullptr;
    InstrumentClassNotifier *classes = nullptr;
    UtilityStates *utilities = nullptr;
    ImportSettingsFlow flow{container};
};

} // namespace

TEST_F(ImportSettingsFlowTest, Confirm_StoresTheSettingsThenRecoloursAndSortsByTheCategoriesTypes)
{
    givenClasses({classOf("Vocals", 0xFF00FF00, {"vocal"}), classOf("Drums", 0xFFFF0000, {"snare", "kick"})});
    givenTrack("Kick", "drums", "kick");
    givenTrack("Lead", "vocals", "vocal");
    givenTrack("Snare", "drums", "snare");
    givenTrack("Mystery", "others", std::nullopt);
    notifier->renamingStyle = StoredChoice<NamingStyle>::fromText("2");
    notifier->importSettings = StoredChoice<ProToolsImportAudio>::fromText("3");
    notifier->clipRenameSettingsLogic = StoredChoice<LogicClipRenaming>::fromText("2");
    notifier->trackHeight = 7;
    notifier->isStereoMonoActive = false;
    notifier->colorCodeSettingsLogic = StoredChoice<LogicColorStyle>::fromText("Auto (24)");
    notifier->presetName = "Mix A";

    run(flow.confirm());

    Preferences &store = preferences.store();
    // Keys this test never sets, such as importSettingsLogic or colorCodeSettings, are stored with
    // their defaults, e.g. "1" and "Color palette".
    const std::vector<std::pair<const char *, QString>> texts = {
        {"renamingStyle", "2"},           {"importSettings", "3"},       {"importSettingsLogic", "1"},
        {"clipRenameSettings", "1"},      {"clipRenameSettingsLogic", "2"}, {"trackRenameSettings", "1"},
        {"colorCodeSettings", "Color palette"}, {"colorCodeSettingsLogic", "Auto (24)"}, {"presetName", "Mix A"},
    };
    for (const auto &[key, text] : texts)
        EXPECT_EQ(store.getString(key), text) << key;
    EXPECT_EQ(store.getBool("isStripSilenceActive"), true);
    EXPECT_EQ(store.getBool("isStereoMonoActive"), false);
    // isPreferencesSetTest is written as true on confirm, beside the settings themselves.
    EXPECT_EQ(store.getBool("isPreferencesSetTest"), true);
    EXPECT_EQ(store.getInt("trackHeight"), 7);
    // If the class list is missing, the fallback text "null" is parsed instead.
    const Json stored = parseJson(store.getString("classesConfigTest1").value_or("null"));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]["id"], "Vocals");
    EXPECT_EQ(stored[1]["id"], "Drums");

    // Sorted by the types in table order: vocal, snare, kick, then the rest.
    EXPECT_EQ(trackNames(), (QStringList{"Lead", "Snare", "Kick", "Mystery"}));
    std::map<QString, Argb> colors;
    for (const auto &t : *notifier->tracks)
        colors[t->name] = t->color;
    EXPECT_EQ(colors["Kick"], 0xFFFF0000u);
    EXPECT_EQ(colors["Lead"], 0xFF00FF00u);
    // Kick and Lead take the colour of the class listing their type, while the untyped track stays
    // grey.
    EXPECT_EQ(colors["Mystery"], 0xFF808080u) << "no recognised type keeps its colour";
}

TEST_F(ImportSettingsFlowTest, Confirm_WithNoCategoriesKeepsTheTrackOrder)
{
    givenTrack("Snare", "drums", "snare");
    givenTrack("Kick", "drums", "kick");
    run(flow.confirm());
    EXPECT_EQ(trackNames(), (QStringList{"Snare", "Kick"}));
    // With no categories nothing moves, and an empty array is still stored.
    EXPECT_EQ(preferences.store().getString("classesConfigTest1"), "[]");
}

TEST_F(ImportSettingsFlowTest, Reorder_MovesAsTheTableReportsAndSortsTheTracksByCategory)
{
    struct Case
    {
        int from;
        int to;
        QStringList expected;
    };
    // The drop place is counted before removal: {0, 2} removes A to leave B C D and inserts at 1,
    // giving B A C D. {1, 4} puts B at 3, the end.
    const std::vector<Case> cases = {
        {2, 0, {"C", "A", "B", "D"}}, // up
        {0, 2, {"B", "A", "C", "D"}}, // down: less one
        {1, 4, {"A", "C", "D", "B"}}, // to the end
    };
    for (const Case &c : cases) {
        // Reordering changes both lists, so each case starts again from A B C D.
        classes->instruments->clear();
        notifier->tracks->clear();
        givenClasses({classOf("A", 1, {}), classOf("B", 2, {}), classOf("C", 3, {}), classOf("D", 4, {})});
        givenTrack("A1", "a", std::nullopt);
        givenTrack("D1", "d", std::nullopt);
        givenTrack("C1", "c", std::nullopt);
        flow.reorderCategories(c.from, c.to);
        EXPECT_EQ(classIds(), c.expected) << c.from << " -> " << c.to;
        QStringList expectedTracks;
        // The tracks carry no instrument type, only the type texts a, c and d, and they must
        // follow A, C and D in the new order. B has no track and is skipped.
        for (const QString &id : c.expected) {
            if (id != "B")
                expectedTracks << id + "1";
        }
        EXPECT_EQ(trackNames(), expectedTracks) << "tracks follow the categories";
    }
}

TEST_F(ImportSettingsFlowTest, AddCategory_TwiceGivesCustomAndCustom1AndCustomerDoesNotCount)
{
    givenClasses({classOf("Customer", 5, {})});
    flow.addCategory();
    flow.addCategory();
    // "Customer" doesn't block the name "Custom", so the first addition gets "Custom" and the
    // second gets "Custom-1".
    EXPECT_EQ(classIds(), (QStringList{"Customer", "Custom", "Custom-1"}));
    const auto &added = classes->instruments->back();
    EXPECT_EQ(added->getName(), "Custom-1");
    // A new category has this fixed colour, no types and an empty route output.
    EXPECT_EQ(added->color, 0xFF122052u);
    EXPECT_TRUE(added->types->empty());
    EXPECT_EQ(added->routeOutput, "");
}

TEST_F(ImportSettingsFlowTest, ColorStyle_FollowsTheRunningDaw)
{
    // Only Logic swaps "None" for the two Auto styles. Both, ProTools and no running DAW get the
    // same three options.
    const std::vector<std::pair<std::optional<RunningDaws>, QStringList>> cases = {
        {RunningDaws::Both, {"Color palette", "Default", "None"}},
        {RunningDaws::ProTools, {"Color palette", "Default", "None"}},
        {std::nullopt, {"Color palette", "Default", "None"}},
        {RunningDaws::Logic, {"Color palette", "Default", "Auto (96)", "Auto (24)"}},
    };
    for (const auto &[daw, expected] : cases) {
        utilities->runningDaw = daw;
        QStringList offered;
        for (const SettingOption &o : flow.colorStyleOptions())
            offered << o.text;
        EXPECT_EQ(offered, expected) << runningDawsKey(daw).toStdString();
    }

    utilities->runningDaw = RunningDaws::Logic;
    // Under Logic the pick goes to the Logic colour setting, and the ProTools one keeps its
    // default "Color palette".
    flow.pickColorStyle("Auto (96)");
    EXPECT_EQ(notifier->colorCodeSettingsLogic.text(), "Auto (96)");
    EXPECT_EQ(notifier->colorCodeSettings.text(), "Color palette");
    const auto c = classOf("Drums", 0xFFFF0000, {});
    // The swatch follows the chosen style, not the class's own red: Auto (96) gives 0xFF102E52,
    // and after "None" under Both it is black.
    EXPECT_EQ(flow.swatchColor(*c), 0xFF102E52u);
    utilities->runningDaw = RunningDaws::Both;
    flow.pickColorStyle("None");
    EXPECT_EQ(notifier->colorCodeSettings.text(), "None");
    EXPECT_EQ(flow.swatchColor(*c), 0xFF000000u);
}

TEST_F(ImportSettingsFlowTest, Restore_PutsTheDefaultsInMemoryKeepsTheLogicModesAndStoresNothing)
{
    notifier->renamingStyle = StoredChoice<NamingStyle>::fromText("1");
    notifier->importSettings = StoredChoice<ProToolsImportAudio>::fromText("2");
    notifier->importSettingsLogic = StoredChoice<LogicImportAudio>::fromText("2");
    notifier->clipRenameSettingsLogic = StoredChoice<LogicClipRenaming>::fromText("2");
    notifier->trackHeight = 6;
    notifier->stripTreshold = -20;
    notifier->minimunTime = 3;
    notifier->isStripSilenceActive = false;
    notifier->colorCodeSettings = StoredChoice<ProToolsColorStyle>::fromText("None");
    for (Json &row : notifier->stereoMono)
        row["value"] = "1";
    givenClasses({classOf("Mine", 5, {})});
    givenTrack("Kick", "drums", "kick");

    flow.restoreDefaults();

    // Restoring resets the ProTools choices and the strip-silence values but keeps the Logic
    // import and clip renaming modes at "2".
    EXPECT_EQ(notifier->renamingStyle.text(), "3");
    EXPECT_EQ(notifier->importSettings.text(), "1");
    EXPECT_EQ(notifier->importSettingsLogic.text(), "2");
    EXPECT_EQ(notifier->clipRenameSettingsLogic.text(), "2");
    EXPECT_EQ(notifier->trackHeight, 3);
    EXPECT_EQ(textOfCode(moduleOptions(ModuleSetting::trackHeight), flow.moduleValue(ModuleSetting::trackHeight)),
              "Medium");
    EXPECT_EQ(notifier->stripTreshold, -96);
    EXPECT_EQ(notifier->minimunTime, 1.5);
    EXPECT_TRUE(notifier->isStripSilenceActive);
    EXPECT_EQ(notifier->colorCodeSettings.text(), "Color palette");
    EXPECT_EQ(notifier->presetName, "Default");
    EXPECT_EQ(notifier->stereoMono[0]["value"], "1") << "the stereo-to-mono rows stay";
    EXPECT_EQ(trackNames(), QStringList{"Kick"});
    // The classes become copies of templateInstruments, the tracks are kept, and nothing reaches
    // the store until confirm.
    ASSERT_EQ(classes->instruments->size(), classes->templateInstruments.size());
    EXPECT_EQ(classes->instruments->front()->toJson(), classes->templateInstruments.front()->toJson());
    EXPECT_FALSE(preferences.store().contains("renamingStyle"));
    EXPECT_FALSE(preferences.store().contains("classesConfigTest1"));
}

TEST_F(ImportSettingsFlowTest, Restore_AfterTheRestoredCategoriesWereEditedGivesTheTemplateValuesBack)
{
    // The classes are compared as JSON, so only values count and object identity does not.
    const auto classesJson = [&] {
        Json out = Json::array();
        for (const auto &c : *classes->instruments)
            out.push_back(c->toJson());
        return out;
    };
    flow.restoreDefaults();
    const Json restored = classesJson();

    // Rename, recolour and retype restored categories as the dialog does.
    EXPECT_EQ(flow.renameCategory(0, "Mine"), "");
    flow.pickPaletteColor(1, 0xFF2D2FF3);
    // One class's types are swapped through the notifier and another's list is cleared in place.
    // If restore handed out the template objects themselves, these edits would reach the
    // templates.
    classes->setTypes(2, std::make_shared<InstrumentTypeList>());
    classes->instruments->at(3)->types->clear();
    ASSERT_NE(classesJson(), restored);

    flow.restoreDefaults();
    // A second restore gives the first restore's values back, which shows that the edits left the
    // templates untouched.
    EXPECT_EQ(classesJson(), restored);
}

TEST_F(ImportSettingsFlowTest, Module_FreshInstallationTextsAndPicksWrittenWithoutNotifying)
{
    const std::vector<ModuleSetting> boxes = {ModuleSetting::trackRename,     ModuleSetting::importAudio,
                                              ModuleSetting::clipRenaming,    ModuleSetting::trackHeight,
                                              ModuleSetting::importAudioLogic, ModuleSetting::clipRenamingLogic};
    QStringList shown;
    for (ModuleSetting box : boxes)
        shown << textOfCode(moduleOptions(box), flow.moduleValue(box));
    // Each module's stored code is read as the option text the box shows on a fresh installation.
    EXPECT_EQ(shown, (QStringList{"Auto rename", "Copy & Convert", "None", "Small", "Convert", "None"}));

    // setModuleValue changes the notifier's fields without notifying its listeners, and confirm
    // then stores the value.
    const int notified = notificationsOf(*notifier, [&] {
        flow.setModuleValue(ModuleSetting::trackHeight, "7");
        flow.setModuleValue(ModuleSetting::clipRenaming, "3");
    });
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(notifier->trackHeight, 7);
    EXPECT_EQ(notifier->clipRenameSettings.text(), "3");
    run(flow.confirm());
    EXPECT_EQ(preferences.store().getInt("trackHeight"), 7);
}

TEST_F(ImportSettingsFlowTest, CategoryColour_APalettePickRecoloursTheTracksNoneAndDefaultDoNot)
{
    givenClasses({classOf("Drums", 0xFFFF0000, {"kick"}), classOf("Bass", 0xFF00FF00, {"bass"})});
    givenTrack("Kick", "drums", "kick");
    givenTrack("Bass", "bass", "bass");
    // "percussion" names no class, so the Old track is never recoloured.
    givenTrack("Old", "percussion", "shaker");
    int notified = 0;
    classes->addListener([&] { ++notified; });
    classes->instruments->at(0)->isExpanded = true;

    // A palette pick sets the colour, collapses the row, notifies once and recolours the tracks of
    // every class. Tracks match classes by name, so "drums" follows "Drums".
    flow.pickPaletteColor(0, 0xFF00BE53);
    EXPECT_EQ(classes->instruments->at(0)->color, 0xFF00BE53u);
    EXPECT_FALSE(classes->instruments->at(0)->isExpanded);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(notifier->tracks->at(0)->color, 0xFF00BE53u);
    EXPECT_EQ(notifier->tracks->at(1)->color, 0xFF00FF00u) << "every class's tracks take its colour";
    EXPECT_EQ(notifier->tracks->at(2)->color, 0xFF808080u) << "no class of that name";

    // The same colour again still collapses and recolours.
    notifier->tracks->at(0)->color = 0xFF808080;
    classes->instruments->at(0)->isExpanded = true;
    flow.pickPaletteColor(0, 0xFF00BE53);
    EXPECT_FALSE(classes->instruments->at(0)->isExpanded);
    EXPECT_EQ(notifier->tracks->at(0)->color, 0xFF00BE53u);

    // Setting black or 0xFF102E52 through setCategoryColor changes the class and collapses it but
    // leaves the tracks as they were.
    for (const Argb color : {Argb(0xFF000000), Argb(0xFF102E52)}) {
        classes->instruments->at(0)->isExpanded = true;
        flow.setCategoryColor(0, color);
        EXPECT_EQ(classes->instruments->at(0)->color, color);
        EXPECT_FALSE(classes->instruments->at(0)->isExpanded);
        EXPECT_EQ(notifier->tracks->at(0)->color, 0xFF00BE53u) << "Confirm recolours, not the button";
    }
    // The repeated pick and the two setCategoryColor calls together add only one notification to
    // the first.
    EXPECT_EQ(notified, 2);

    // A renamed class no longer claims the tracks of its old name.
    flow.renameCategory(0, "Beats");
    EXPECT_EQ(classes->instruments->at(0)->id, "Beats");
    EXPECT_EQ(classes->instruments->at(0)->getName(), "Beats");
    EXPECT_EQ(notified, 2) << "a name edit does not notify";
    flow.pickPaletteColor(0, 0xFF2D2FF3);
    EXPECT_EQ(notifier->tracks->at(0)->color, 0xFF00BE53u);
}

TEST_F(ImportSettingsFlowTest, CategoryPicker_OneOpenAtATimeAndDeleteKeepsSameNamedRowsApart)
{
    // Rows 0 and 2 share the id "A" and differ only in their types, which lets the delete check
    // tell them apart.
    givenClasses({classOf("A", 0xFF000000, {}), classOf("B", 0xFF000000, {}), classOf("A", 0xFF000000, {"x"})});
    auto expanded = [&] {
        QString out;
        for (const auto &c : *classes->instruments)
            out += c->isExpanded ? '1' : '0';
        return out;
    };
    // Opening one row closes any other, toggling an open row closes it, and an index out of range
    // changes nothing.
    flow.toggleExpanded(0);
    EXPECT_EQ(expanded(), "100");
    flow.toggleExpanded(2);
    EXPECT_EQ(expanded(), "001");
    flow.toggleExpanded(2);
    EXPECT_EQ(expanded(), "000");
    flow.toggleExpanded(7);
    EXPECT_EQ(expanded(), "000");

    const std::size_t catalogue = container.read(instrumentTypeProvider).types.size();
    int notified = 0;
    classes->addListener([&] { ++notified; });
    // Deleting by index removes only row 2, sends no notification and leaves the type catalogue at
    // its size.
    flow.deleteCategory(2);
    ASSERT_EQ(classes->instruments->size(), 2u);
    EXPECT_TRUE(classes->instruments->at(0)->types->empty()) << "the first A stays";
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(container.read(instrumentTypeProvider).types.size(), catalogue);

    // The picker follows the chosen DAW.
    utilities->currentDaw = Daw::ProTools;
    EXPECT_FALSE(flow.pickerIsLogic());
    utilities->currentDaw = Daw::Logic;
    EXPECT_TRUE(flow.pickerIsLogic());
}

TEST_F(ImportSettingsFlowTest, RenameCategory_ANameAnotherCategoryHasInAnyCaseIsRefusedWithAMessage)
{
    givenClasses({classOf("Drums", 0xFF000000, {"kick"}), classOf("Bass", 0xFF000000, {"bass"})});
    struct Case
    {
        const char *typed;
        const char *message;
        const char *nameAfter;
    };
    // The check ignores case and only counts other categories: "drums" and "DRUMS" collide with
    // row 0, but "BASS" is row 1's own name in another case. A refused name returns the message
    // and leaves the row as it was.
    const std::vector<Case> cases = {
        {"drums", "\u201Cdrums\u201D is already in use", "Bass"},
        {"DRUMS", "\u201CDRUMS\u201D is already in use", "Bass"},
        {"Drums 2", "", "Drums 2"},
        {"BASS", "", "BASS"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(flow.renameCategory(1, QString::fromUtf8(c.typed)), QString::fromUtf8(c.message)) << c.typed;
        EXPECT_EQ(classes->instruments->at(1)->getName(), QString::fromUtf8(c.nameAfter)) << c.typed;
        EXPECT_EQ(classes->instruments->at(1)->id, QString::fromUtf8(c.nameAfter)) << c.typed;
    }
    EXPECT_EQ(classes->instruments->at(0)->getName(), "Drums");
}

TEST_F(ImportSettingsFlowTest, TryConfirm_AFailedStoreFreesTheNextPressAndAStoredOneEndsThePresses)
{
    TempFolder folder;
    const auto previous = platform().setPreferences(std::make_shared<Preferences>(unwritableStorePath(folder)));
    // A failed store gives a titled failure with the store's message, and stored is false.
    const ConfirmOutcome failed = run(flow.tryConfirm());
    EXPECT_FALSE(failed.stored);
    ASSERT_TRUE(failed.failure.has_value());
    EXPECT_EQ(failed.failure->title, "Settings not saved");
    EXPECT_TRUE(failed.failure->message.startsWith("The settings could not be written to ")) << failed.failure->message.toStdString();
    platform().setPreferences(previous);
    EXPECT_TRUE(run(flow.tryConfirm()).stored);
    EXPECT_EQ(preferences.store().getBool("isPreferencesSetTest"), true);
    const ConfirmOutcome again = run(flow.tryConfirm());
    // After a stored press, a further press returns neither stored nor a failure.
    EXPECT_FALSE(again.stored || again.failure) << "stored: the dialog closes, a second press stores nothing again";
}

TEST_F(ImportSettingsFlowTest, Presets_AFailedStepComesBackUnderItsTitleAndAGoodOneGivesNone)
{
    auto dialogs = std::make_shared<FakeFileDialogs>();
    platform().setFileDialogs(dialogs);
    TempFolder folder;
    // Under a plain file no folder can be made.
    QFile blocker(folder.file(QStringLiteral("not a folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // The picked file was never written, so opening it fails under the title "Preset not opened".
    dialogs->pickedFiles = {{folder.file(QStringLiteral("gone.cadro"))}};
    const std::optional<SettingsFailure> opened = run(flow.openPreset());
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->title, "Preset not opened");
    EXPECT_TRUE(opened->message.startsWith("Could not")) << opened->message.toStdString();

    // Both values of the savePreset argument fail under the same title when the target folder
    // cannot exist.
    for (bool as : {false, true}) {
        dialogs->savedFiles = {folder.file(QStringLiteral("not a folder/Mix.cadro"))};
        const std::optional<SettingsFailure> saved = run(flow.savePreset(as));
        ASSERT_TRUE(saved.has_value()) << as;
        EXPECT_EQ(saved->title, "Preset not saved") << as;
    }

    const QString path = folder.file(QStringLiteral("Mix B.cadro"));
    dialogs->savedFiles = {path};
    // A good save returns no failure and writes the file.
    EXPECT_FALSE(run(flow.savePreset(false)).has_value());
    EXPECT_TRUE(QFile::exists(path));
}
