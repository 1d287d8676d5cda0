/*
 * Tests CustomInstrumentsState, which edits one category's selection of default and custom
 * instrument types. Toggles, renames, additions and deletions stay pending in the state until
 * save, and save applies them. Each test builds categories with classAt, custom types with
 * addCustom, and looks up shared types with global. Each test then opens a fresh state with open.
 * The state's dialog hooks, showDuplicate, askToMove and askToDelete, are replaced by lambdas that
 * record their arguments and return chosen answers. save can ask to move types that another
 * category holds. It writes custom types to preferences under "custom_instrument_types" and gives
 * the category its final list.
 */
#include "flows/settings/custom_instruments_state.h"

#include "core/async.h"
#include "platform/preferences.h"
#include "support/custom_instruments_fixture.h"

#include <QCoroSignal>
#include <QUuid>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

class CustomInstrumentsTest : public CustomInstrumentsFixture<::testing::Test>
{
protected:
    // Builds a fresh state over the container for the category at index, which defaults to 0.
    // Tests call it after arranging the categories so the state starts from that setup.
    std::unique_ptr<CustomInstrumentsState> open(int index = 0)
    {
        return std::make_unique<CustomInstrumentsState>(container, index);
    }
};

TEST_F(CustomInstrumentsTest, TabLabels_CountTheSelectionOrNameTheTabAlone)
{
    addCustom("c1", "Pad");
    addCustom("c2", "Ambi");
    addCustom("c3", "Noise");
    // A tab label adds the count in parentheses only when that tab has selections. With none it
    // shows the bare tab name.
    const struct
    {
        QStringList defaults;
        QStringList customs;
        const char *defaultLabel;
        const char *customLabel;
    } cases[] = {
        {{}, {"c1", "c2", "c3"}, "Default", "Custom (3)"},
        {{"Kick", "Snare"}, {}, "Default (2)", "Custom"},
        {{"Kick"}, {"c2"}, "Default (1)", "Custom (1)"},
    };
    for (const auto &c : cases) {
        auto list = std::make_shared<InstrumentTypeList>();
        for (const QString &id : c.defaults + c.customs)
            list->push_back(global(id));
        // Each case swaps in a new list for category 0 before opening, so every case starts from
        // exactly its own selection.
        classAt(0)->types = list;
        const auto state = open();
        EXPECT_EQ(state->tabLabel(InstrumentsTab::defaults), c.defaultLabel);
        EXPECT_EQ(state->tabLabel(InstrumentsTab::custom), c.customLabel);
    }
}

TEST_F(CustomInstrumentsTest, Search_DefaultByPendingNameOrIdCustomByNameOnlyNotTrimmed)
{
    addCustom("vocal-chop", "Chop");
    addCustom("c2", "Vocal pad");
    const auto state = open();
    // Pending names: "Sax" is shown as "Vocal sax", "Vocal" as "Lead".
    run(state->onInstrumentNameChanged(global("Sax"), QStringLiteral("Vocal sax")));
    run(state->onInstrumentNameChanged(global("Vocal"), QStringLiteral("Lead")));
    // On the defaults tab, matching ignores case and checks the pending name or the id. "Sax" is
    // found through its pending name "Vocal sax", and "Vocal" through its id even though its
    // pending name is "Lead". The query is not trimmed, so " vocal" matches only "Backing vocal".
    // The custom tab matches names only. "vocal" misses id "vocal-chop", whose name is "Chop", and
    // an empty query lists every custom in order.
    const struct
    {
        InstrumentsTab tab;
        const char *query;
        QStringList ids;
    } cases[] = {
        {InstrumentsTab::defaults, "vocal", {"Sax", "Vocal", "Backing vocal"}},
        {InstrumentsTab::defaults, "VOCAL", {"Sax", "Vocal", "Backing vocal"}},
        {InstrumentsTab::defaults, " vocal", {"Backing vocal"}},
        {InstrumentsTab::custom, "vocal", {"c2"}},
        {InstrumentsTab::custom, "chop", {"vocal-chop"}},
        {InstrumentsTab::custom, "", {"vocal-chop", "c2"}},
    };
    for (const auto &c : cases) {
        state->setSearch(c.tab, QString::fromUtf8(c.query));
        EXPECT_EQ(idsOf(state->rows(c.tab)), c.ids) << c.query;
        // Clearing the search keeps the next case from starting with a filtered list.
        state->setSearch(c.tab, QString());
    }
}

TEST_F(CustomInstrumentsTest, Rows_SelectedFirstInSelectionOrderThenTheOthersAndATwiceKnownIdTwice)
{
    const auto state = open();
    state->toggleInstrumentType(global("Tom"), true);
    const InstrumentTypeList rows = state->rows(InstrumentsTab::defaults);
    // Kick and Snare start out selected in category 0. The rows list the selection in selection
    // order, then the unticked types beginning with Percussion.
    EXPECT_EQ(idsOf(rows).mid(0, 4), (QStringList{"Kick", "Snare", "Tom", "Percussion"}));
    EXPECT_EQ(idsOf(rows).count("Clap"), 2) << "both built-in Clap rows while unticked";
    // Two Clap rows exist, yet "Clap" checked for id "Clap" is not a duplicate, because a name
    // matching the instrument it belongs to is not counted.
    EXPECT_FALSE(state->isNameDuplicate(QStringLiteral("Clap"), QStringLiteral("Clap")));
}

TEST_F(CustomInstrumentsTest, Reorder_OnlyTheSelectionsOrderChanges)
{
    // from and to index the shown rows, and only the ticked rows Kick, Snare and Tom move. A
    // target past the last ticked row, 3 or 50, puts the row last. Moving 0 to 1 inserts before
    // its own successor, so nothing moves. An unticked or negative source is ignored.
    const struct
    {
        const char *name;
        int from;
        int to;
        QStringList order;
    } cases[] = {
        {"below the last ticked row: last", 0, 3, {"Snare", "Tom", "Kick"}},
        {"after the very last row: last", 0, 50, {"Snare", "Tom", "Kick"}},
        {"up to the top", 2, 0, {"Tom", "Kick", "Snare"}},
        {"before the next one: no move", 0, 1, {"Kick", "Snare", "Tom"}},
        {"from an unticked row: nothing", 4, 0, {"Kick", "Snare", "Tom"}},
        {"from outside the rows: nothing", -1, 0, {"Kick", "Snare", "Tom"}},
    };
    for (const auto &c : cases) {
        const auto state = open();
        state->toggleInstrumentType(global("Tom"), true);
        const InstrumentTypeList shown = state->rows(InstrumentsTab::defaults);
        // The shown rows are passed in so the indices resolve against what the user saw.
        state->onReorder(c.from, c.to, InstrumentsTab::defaults, shown);
        EXPECT_EQ(idsOf(state->_selectedDefaultInstruments), c.order) << c.name;
    }
}

TEST_F(CustomInstrumentsTest, NextCustomNumber_SmallestFreeNumberOfTheCustomNames)
{
    // Only names of the form "Custom N" count, ignoring case and surrounding blanks, so " custom 2
    // " is taken as 2. "Custom 01" takes number 1, so the next is 2. "Custom 1a" and a bare
    // "Custom" take no number, so 1 stays free. A custom deleted before Save still holds its
    // number, so the next is 2.
    const struct
    {
        QStringList names;
        bool deleteFirst;
        int next;
    } cases[] = {
        {{"Custom 1", " custom 2 "}, false, 3},
        {{"Custom 2"}, false, 1},
        {{"Custom 01"}, false, 2},
        {{"Custom 1a", "Custom"}, false, 1},
        {{"Custom 1"}, true, 2},
    };
    for (const auto &c : cases) {
        // Removes every custom from the shared types so each case counts only its own names.
        std::erase_if(types->types, [](const InstrumentTypeRef &t) { return t->isCustom; });
        InstrumentTypeList added;
        for (int i = 0; i < int(c.names.size()); ++i)
            added.push_back(addCustom(QStringLiteral("c%1").arg(i), c.names[i]));
        const auto state = open();
        if (c.deleteFirst)
            state->deleteCustomInstrument(added.front());
        EXPECT_EQ(state->getNextCustomNumber(), c.next) << c.names.join('|').toStdString();
    }
}

TEST_F(CustomInstrumentsTest, AddNew_SelectedLastWithAFreshVersion4IdAndTheFocus)
{
    addCustom("c1", "Custom 1");
    // c1 is already selected, so the new row becomes the second selected custom.
    classAt(0)->types->push_back(global("c1"));
    const auto state = open();
    state->addNewCustomInstrument();
    ASSERT_EQ(state->_selectedCustomInstruments.size(), 2u);
    const InstrumentTypeRef added = state->_selectedCustomInstruments.back();
    EXPECT_EQ(added->name, "Custom 2");
    EXPECT_TRUE(added->isCustom);
    // The id parses as a random (version 4) UUID.
    EXPECT_EQ(QUuid::fromString(added->id).version(), QUuid::Random);
    EXPECT_EQ(state->_focusInstrumentId, added->id);
    EXPECT_EQ(state->getNextCustomNumber(), 3) << "the added one counts";
}

TEST_F(CustomInstrumentsTest, Names_DuplicatesInOtherCaseOrWithBlanksAreRefused)
{
    const InstrumentTypeRef gone = addCustom("c1", "Pad");
    const auto state = open();
    // Pad is deleted before Save, yet its name still counts as taken.
    state->deleteCustomInstrument(gone);
    state->addNewCustomInstrument();
    const QString added = state->_newCustomInstrumentIds.front();
    const struct
    {
        const char *name;
        QString id;
        bool duplicate;
    } cases[] = {
        {"KICK", "Snare", true},
        {"  kick ", "Snare", true},
        {"SNARE", "Snare", false},
        {"pad", "Snare", true},       // deleted here, still in use until Save
        {"custom 1", "Snare", true},  // the added one's name
        {"Custom 1", added, false},
        {"Bongo drum", "Snare", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(state->isNameDuplicate(QString::fromUtf8(c.name), c.id), c.duplicate) << c.name;

    QStringList alerts;
    state->showDuplicate = [&alerts](QString name) -> QCoro::Task<> {
        alerts << name;
        co_return;
    };
    // A refused rename returns false, shows the typed name, leaves the pending name as it was, and
    // logs the clash.
    EXPECT_FALSE(run(state->onInstrumentNameChanged(global("Snare"), QStringLiteral("kick"))));
    EXPECT_EQ(alerts, QStringList{"kick"});
    EXPECT_EQ(state->pendingName(*global("Snare")), "Snare");
    EXPECT_TRUE(log.has("Duplicate name detected: kick for instrument Snare")) << log.dump();

    EXPECT_TRUE(run(state->onInstrumentNameChanged(state->_selectedCustomInstruments.back(), QStringLiteral("Ambi"))));
    EXPECT_EQ(state->pendingName(*state->_selectedCustomInstruments.back()), "Ambi");
    // The focus id set by addNewCustomInstrument is cleared once the added row has been renamed.
    EXPECT_FALSE(state->_focusInstrumentId.has_value()) << "the added row does not take the focus again";
    EXPECT_TRUE(log.has("Instrument name changed: Custom 1 Ambi")) << log.dump();
}

TEST_F(CustomInstrumentsTest, Save_ConflictQuestionCancelKeepsEverythingYesMovesTheTypes)
{
    // The title and question switch to the plural for more than one conflict. The text gives one
    // line per conflict, in curly quotes with the holding category, and lists Vocal before Clap
    // even though Clap was ticked first.
    const struct
    {
        QStringList ticks;
        const char *title;
        const char *text;
        const char *question;
    } cases[] = {
        {{"Vocal"}, "Instrument already assigned", "\u201CVocal\u201D in Vocals\n", "Move it to Drums category?"},
        {{"Clap", "Vocal"}, "Instruments already assigned", "\u201CVocal\u201D in Vocals\n\u201CClap\u201D in Perc\n",
         "Move them to Drums category?"},
    };
    for (const auto &c : cases) {
        // Each case resets Drums, Vocals and Perc to one type apiece, because the previous case's
        // save moved types around.
        classAt(0)->types = std::make_shared<InstrumentTypeList>(InstrumentTypeList{global("Kick")});
        classAt(1)->types = std::make_shared<InstrumentTypeList>(InstrumentTypeList{global("Vocal")});
        classAt(2)->types = std::make_shared<InstrumentTypeList>(InstrumentTypeList{global("Clap")});
        const auto state = open();
        for (const QString &id : c.ticks)
            state->toggleInstrumentType(global(id), true);
        std::vector<MoveQuestion> asked;
        bool answer = false;
        state->askToMove = [&](MoveQuestion question) -> QCoro::Task<bool> {
            asked.push_back(question);
            co_return answer;
        };

        // Answering no makes save return false and change no category, while the ticks stay
        // pending for a later save.
        EXPECT_FALSE(run(state->save()));
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].title, c.title);
        EXPECT_EQ(asked[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(asked[0].question, c.question);
        EXPECT_EQ(idsOf(*classAt(0)->types), QStringList{"Kick"}) << "nothing changed";
        EXPECT_EQ(idsOf(*classAt(1)->types), QStringList{"Vocal"});
        EXPECT_EQ(idsOf(state->_selectedDefaultInstruments).size(), 1 + c.ticks.size()) << "the edits stay";

        answer = true;
        // Answering yes appends the ticked types to Drums after Kick and takes them out of their
        // former categories.
        EXPECT_TRUE(run(state->save()));
        EXPECT_EQ(idsOf(*classAt(0)->types), QStringList{"Kick"} + c.ticks);
        EXPECT_TRUE(classAt(1)->types->empty());
        EXPECT_EQ(classAt(2)->types->empty(), c.ticks.contains("Clap"));
    }
}

TEST_F(CustomInstrumentsTest, Save_StoresTheCustomTypesAndGivesTheClassItsTypes)
{
    const InstrumentTypeRef pad = addCustom("c1", "Pad");
    const InstrumentTypeRef noise = addCustom("c2", "Noise");
    classAt(0)->types->push_back(pad);
    classAt(1)->types->push_back(pad);
    const auto state = open();
    state->addNewCustomInstrument();
    const QString added = state->_newCustomInstrumentIds.front();
    // Added and deleted before Save: no trace.
    state->addNewCustomInstrument();
    // After this delete, the last selected custom is the first added row again, so the next line
    // renames that row to "Ambi".
    state->deleteCustomInstrument(state->_selectedCustomInstruments.back());
    ASSERT_TRUE(run(state->onInstrumentNameChanged(state->_selectedCustomInstruments.back(), QStringLiteral("Ambi"))));
    ASSERT_TRUE(run(state->onInstrumentNameChanged(pad, QStringLiteral("Pads"))));
    ASSERT_TRUE(run(state->onInstrumentNameChanged(global("Kick"), QStringLiteral("Bass drum"))));
    state->deleteCustomInstrument(noise);
    // c1 is also held by category 1, so save asks. Answering yes moves it to Drums.
    state->askToMove = [](MoveQuestion) -> QCoro::Task<bool> { co_return true; };

    ASSERT_TRUE(run(state->save()));
    // Only the surviving customs are stored, in selection order and with their pending names.
    // Noise was deleted, and the row added then deleted before Save leaves no entry. The store is
    // written asynchronously, hence the wait.
    const QString expected = QStringLiteral("[{\"id\":\"c1\",\"name\":\"Pads\",\"isCustom\":true},{\"id\":\"%1\",\"name\":\"Ambi\",\"isCustom\":true}]").arg(added);
    ASSERT_TRUE(waitUntil([&] { return preferences.store().getString("custom_instrument_types") == expected; }))
        << preferences.store().getString("custom_instrument_types").value_or("<none>").toStdString();
    // Category 0 receives the default selection followed by the customs, each carrying its pending
    // name.
    EXPECT_EQ(namesOf(*classAt(0)->types), (QStringList{"Bass drum", "Snare", "Pads", "Ambi"}));
    EXPECT_EQ(global("Kick")->name, "Bass drum") << "a built-in type renamed for the rest of the run";
    EXPECT_EQ(idsOf(*classAt(1)->types), (QStringList{"Vocal"})) << "the conflict moved c1 to Drums";
    // The deleted custom is gone from the global types.
    EXPECT_EQ(global("c2"), nullptr);
    // This line is logged only when no selected type belongs to another category. Here c1 did.
    EXPECT_FALSE(log.has("No instruments are selected in other categories"));
    EXPECT_TRUE(log.has("Added new custom instrument type: " + added + " - Ambi")) << log.dump();
    EXPECT_TRUE(log.has("Final combined instruments: [Kick: Bass drum (custom: false), Snare: Snare (custom: false), "
                        "c1: Pads (custom: true), " + added + ": Ambi (custom: true)]"))
        << log.dump();
}

TEST_F(CustomInstrumentsTest, Save_AnotherCategoryKeepsItsCopyWithTheFormerName)
{
    const InstrumentTypeRef pad = addCustom("c1", "Pad");
    classAt(1)->types->push_back(pad);
    const auto state = open();
    ASSERT_TRUE(run(state->onInstrumentNameChanged(pad, QStringLiteral("Pads"))));
    ASSERT_TRUE(run(state->save()));
    // Category 1 keeps its entry under the former name "Pad", while the global c1 takes the new
    // name "Pads".
    EXPECT_EQ(namesOf(*classAt(1)->types), (QStringList{"Vocal", "Pad"}));
    EXPECT_EQ(global("c1")->name, "Pads");
    EXPECT_TRUE(log.has("Selected instruments: [Kick: Kick, Snare: Snare]")) << log.dump();
    EXPECT_TRUE(log.has("No instruments are selected in other categories")) << log.dump();
}

TEST_F(CustomInstrumentsTest, Save_AMovedTypeLeavesAListAnotherHolderSharesAlone)
{
    // The templates hold the same list objects as the categories made from them.
    const std::shared_ptr<InstrumentTypeList> shared = classAt(1)->types;
    const auto state = open();
    state->toggleInstrumentType(global("Vocal"), true);
    state->askToMove = [](MoveQuestion) -> QCoro::Task<bool> { co_return true; };
    ASSERT_TRUE(run(state->save()));
    EXPECT_TRUE(classAt(1)->types->empty());
    EXPECT_EQ(idsOf(*shared), QStringList{"Vocal"});
}

TEST_F(CustomInstrumentsTest, SubmitAndSave_ARefusedNameStopsTheSaveAndAPressWhileOneRunsIsIgnored)
{
    const auto state = open();
    state->addNewCustomInstrument();
    const InstrumentTypeRef added = state->_selectedCustomInstruments.back();
    state->showDuplicate = [](QString) -> QCoro::Task<> { co_return; };

    // The name being edited is a duplicate: nothing is saved, and the next press runs again.
    EXPECT_FALSE(run(state->submitAndSave(added, QStringLiteral("snare"))));
    EXPECT_FALSE(state->saving());
    EXPECT_EQ(idsOf(*classAt(0)->types), (QStringList{"Kick", "Snare"}));

    // "Vocal" belongs to Vocals: the save waits for the answer, and a second press meanwhile does nothing.
    state->toggleInstrumentType(global("Vocal"), true);
    int asked = 0;
    ChangeNotifier answer;
    state->askToMove = [&](MoveQuestion) -> QCoro::Task<bool> {
        ++asked;
        co_await qCoro(&answer, &ChangeNotifier::changed);
        co_return true;
    };
    bool firstSaved = false;
    // The pointers are parameters for the same reason as in the flow tests, since a coroutine
    // outlives the temporary lambda's captures.
    detach([](CustomInstrumentsState *s, InstrumentTypeRef t, bool *saved) -> QCoro::Task<> {
        *saved = co_await s->submitAndSave(t, QStringLiteral("Ambi"));
    }(state.get(), added, &firstSaved));
    ASSERT_TRUE(waitUntil([&] { return asked == 1; }));
    EXPECT_TRUE(state->saving());
    // A press while a save is pending returns false at once, even with a null type, without asking
    // again.
    EXPECT_FALSE(run(state->submitAndSave(nullptr, QString())));
    EXPECT_EQ(asked, 1) << "no second question";
    answer.notifyListeners();
    ASSERT_TRUE(waitUntil([&] { return firstSaved; }));
    EXPECT_FALSE(state->saving());
    // "Ambi" went in before save built the list, so the new row appears under its edited name.
    EXPECT_EQ(namesOf(*classAt(0)->types), (QStringList{"Kick", "Snare", "Vocal", "Ambi"})) << "the edited name went in first";
    EXPECT_TRUE(classAt(1)->types->empty());
}

TEST_F(CustomInstrumentsTest, ConfirmDelete_AsksWithTheShownNameAndDeletesOnlyOnYes)
{
    const InstrumentTypeRef pad = addCustom("c1", "Pad");
    classAt(0)->types->push_back(pad);
    const auto state = open();
    ASSERT_TRUE(run(state->onInstrumentNameChanged(pad, QStringLiteral("Pads"))));
    QStringList asked;
    bool answer = false;
    // The question receives the pending name "Pads" rather than the stored name "Pad".
    state->askToDelete = [&](QString name) -> QCoro::Task<bool> {
        asked << name;
        co_return answer;
    };
    run(state->confirmDelete(pad));
    EXPECT_EQ(asked, QStringList{"Pads"});
    EXPECT_EQ(idsOf(state->_selectedCustomInstruments), QStringList{"c1"}) << "kept on no";
    answer = true;
    run(state->confirmDelete(pad));
    EXPECT_TRUE(state->_selectedCustomInstruments.empty());
    // Deleting only records the id and drops the row from the selection. The deletion is applied
    // later by save.
    EXPECT_EQ(state->_deletedCustomInstrumentIds, QStringList{"c1"});
}

} // namespace
