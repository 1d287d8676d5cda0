#include "ui/settings/custom_instruments.h"

#include "core/app_container.h"
#include "core/async.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/instrument_class_notifier.h"
#include "state/instrument_type_notifier.h"
#include "state/providers.h"
#include "support/render_checks.h"
#include "support/log_capture.h"
#include "support/screen_fixture.h"
#include "support/test_support.h"
#include "ui/settings/category_row.h"
#include "ui/settings/custom_instrument_row.h"
#include "ui/shell/navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

QStringList idsOf(const InstrumentTypeList &types)
{
    QStringList out;
    for (const auto &type : types)
        out << type->id;
    return out;
}

QStringList namesOf(const InstrumentTypeList &types)
{
    QStringList out;
    for (const auto &type : types)
        out << type->name;
    return out;
}

class CustomInstrumentsTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        types = &container.read(instrumentTypeProvider);
        // The stored custom types (none) are merged on the next turn.
        QCoreApplication::processEvents();
        classes = &container.read(instrumentProvider);
        classes->instruments->push_back(makeClass("Drums", {"Kick", "Snare"}));
        classes->instruments->push_back(makeClass("Vocals", {"Vocal"}));
        classes->instruments->push_back(makeClass("Perc", {"Clap"}));
    }

    InstrumentClassRef makeClass(const char *id, std::initializer_list<const char *> typeIds)
    {
        auto list = std::make_shared<InstrumentTypeList>();
        for (const char *typeId : typeIds)
            list->push_back(global(typeId));
        return std::make_shared<InstrumentClass>(id, 0xFF336699, list);
    }

    InstrumentTypeRef global(const QString &id)
    {
        for (const auto &type : types->types) {
            if (type->id == id)
                return type;
        }
        return nullptr;
    }

    InstrumentTypeRef addCustom(const QString &id, const QString &name)
    {
        auto type = InstrumentType::custom(id, name);
        types->types.push_back(type);
        return type;
    }

    InstrumentClassRef classAt(int index) { return (*classes->instruments)[size_t(index)]; }

    std::unique_ptr<CustomInstrumentsState> open(int index = 0)
    {
        return std::make_unique<CustomInstrumentsState>(container, index);
    }

    ScopedPreferences preferences;
    LogCapture log;
    AppContainer container;
    InstrumentTypeNotifier *types = nullptr;
    InstrumentClassNotifier *classes = nullptr;
};

TEST_F(CustomInstrumentsTest, TabLabels_CountTheSelectionOrNameTheTabAlone)
{
    addCustom("c1", "Pad");
    addCustom("c2", "Ambi");
    addCustom("c3", "Noise");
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
    run(state->_onInstrumentNameChanged(global("Sax"), QStringLiteral("Vocal sax")));
    run(state->_onInstrumentNameChanged(global("Vocal"), QStringLiteral("Lead")));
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
        state->setSearch(c.tab, QString());
    }
}

TEST_F(CustomInstrumentsTest, Rows_SelectedFirstInSelectionOrderThenTheOthersAndATwiceKnownIdTwice)
{
    const auto state = open();
    state->_toggleInstrumentType(global("Tom"), true);
    const InstrumentTypeList rows = state->rows(InstrumentsTab::defaults);
    EXPECT_EQ(idsOf(rows).mid(0, 4), (QStringList{"Kick", "Snare", "Tom", "Percussion"}));
    EXPECT_EQ(idsOf(rows).count("Clap"), 2) << "both built-in Clap rows while unticked";
    EXPECT_FALSE(state->_isNameDuplicate(QStringLiteral("Clap"), QStringLiteral("Clap")));
}

TEST_F(CustomInstrumentsTest, Reorder_OnlyTheSelectionsOrderChanges)
{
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
        state->_toggleInstrumentType(global("Tom"), true);
        const InstrumentTypeList shown = state->rows(InstrumentsTab::defaults);
        state->_onReorder(c.from, c.to, InstrumentsTab::defaults, shown);
        EXPECT_EQ(idsOf(state->_selectedDefaultInstruments), c.order) << c.name;
    }
}

TEST_F(CustomInstrumentsTest, NextCustomNumber_SmallestFreeNumberOfTheCustomNames)
{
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
        std::erase_if(types->types, [](const InstrumentTypeRef &t) { return t->isCustom; });
        InstrumentTypeList added;
        for (int i = 0; i < int(c.names.size()); ++i)
            added.push_back(addCustom(QStringLiteral("c%1").arg(i), c.names[i]));
        const auto state = open();
        if (c.deleteFirst)
            state->_deleteCustomInstrument(added.front());
        EXPECT_EQ(state->_getNextCustomNumber(), c.next) << c.names.join('|').toStdString();
    }
}

TEST_F(CustomInstrumentsTest, AddNew_SelectedLastWithAFreshVersion4IdAndTheFocus)
{
    addCustom("c1", "Custom 1");
    classAt(0)->types->push_back(global("c1"));
    const auto state = open();
    state->_addNewCustomInstrument();
    ASSERT_EQ(state->_selectedCustomInstruments.size(), 2u);
    const InstrumentTypeRef added = state->_selectedCustomInstruments.back();
    EXPECT_EQ(added->name, "Custom 2");
    EXPECT_TRUE(added->isCustom);
    EXPECT_EQ(QUuid::fromString(added->id).version(), QUuid::Random);
    EXPECT_EQ(state->_focusInstrumentId, added->id);
    EXPECT_EQ(state->_getNextCustomNumber(), 3) << "the added one counts";
}

TEST_F(CustomInstrumentsTest, Names_DuplicatesInOtherCaseOrWithBlanksAreRefused)
{
    const InstrumentTypeRef gone = addCustom("c1", "Pad");
    const auto state = open();
    state->_deleteCustomInstrument(gone);
    state->_addNewCustomInstrument();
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
        EXPECT_EQ(state->_isNameDuplicate(QString::fromUtf8(c.name), c.id), c.duplicate) << c.name;

    QStringList alerts;
    state->showDuplicate = [&alerts](QString name) -> QCoro::Task<> {
        alerts << name;
        co_return;
    };
    EXPECT_FALSE(run(state->_onInstrumentNameChanged(global("Snare"), QStringLiteral("kick"))));
    EXPECT_EQ(alerts, QStringList{"kick"});
    EXPECT_EQ(state->pendingName(*global("Snare")), "Snare");
    EXPECT_TRUE(log.has("Duplicate name detected: kick for instrument Snare")) << log.dump();

    EXPECT_TRUE(run(state->_onInstrumentNameChanged(state->_selectedCustomInstruments.back(), QStringLiteral("Ambi"))));
    EXPECT_EQ(state->pendingName(*state->_selectedCustomInstruments.back()), "Ambi");
    EXPECT_FALSE(state->_focusInstrumentId.has_value()) << "the added row does not take the focus again";
    EXPECT_TRUE(log.has("Instrument name changed: Custom 1 Ambi")) << log.dump();
}

TEST_F(CustomInstrumentsTest, Save_ConflictQuestionCancelKeepsEverythingYesMovesTheTypes)
{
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
        classAt(0)->types = std::make_shared<InstrumentTypeList>(InstrumentTypeList{global("Kick")});
        classAt(1)->types = std::make_shared<InstrumentTypeList>(InstrumentTypeList{global("Vocal")});
        classAt(2)->types = std::make_shared<InstrumentTypeList>(InstrumentTypeList{global("Clap")});
        const auto state = open();
        for (const QString &id : c.ticks)
            state->_toggleInstrumentType(global(id), true);
        std::vector<MoveQuestion> asked;
        bool answer = false;
        state->askToMove = [&](MoveQuestion question) -> QCoro::Task<bool> {
            asked.push_back(question);
            co_return answer;
        };

        EXPECT_FALSE(run(state->save()));
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].title, c.title);
        EXPECT_EQ(asked[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(asked[0].question, c.question);
        EXPECT_EQ(idsOf(*classAt(0)->types), QStringList{"Kick"}) << "nothing changed";
        EXPECT_EQ(idsOf(*classAt(1)->types), QStringList{"Vocal"});
        EXPECT_EQ(idsOf(state->_selectedDefaultInstruments).size(), 1 + c.ticks.size()) << "the edits stay";

        answer = true;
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
    state->_addNewCustomInstrument();
    const QString added = state->_newCustomInstrumentIds.front();
    // Added and deleted before Save: no trace.
    state->_addNewCustomInstrument();
    state->_deleteCustomInstrument(state->_selectedCustomInstruments.back());
    ASSERT_TRUE(run(state->_onInstrumentNameChanged(state->_selectedCustomInstruments.back(), QStringLiteral("Ambi"))));
    ASSERT_TRUE(run(state->_onInstrumentNameChanged(pad, QStringLiteral("Pads"))));
    ASSERT_TRUE(run(state->_onInstrumentNameChanged(global("Kick"), QStringLiteral("Bass drum"))));
    state->_deleteCustomInstrument(noise);
    state->askToMove = [](MoveQuestion) -> QCoro::Task<bool> { co_return true; };

    ASSERT_TRUE(run(state->save()));
    const QString expected = QStringLiteral("[{\"id\":\"c1\",\"name\":\"Pads\",\"isCustom\":true},{\"id\":\"%1\",\"name\":\"Ambi\",\"isCustom\":true}]").arg(added);
    ASSERT_TRUE(waitUntil([&] { return preferences.store().getString("custom_instrument_types") == expected; }))
        << preferences.store().getString("custom_instrument_types").value_or("<none>").toStdString();
    EXPECT_EQ(namesOf(*classAt(0)->types), (QStringList{"Bass drum", "Snare", "Pads", "Ambi"}));
    EXPECT_EQ(global("Kick")->name, "Bass drum") << "a built-in type renamed for the rest of the run";
    EXPECT_EQ(idsOf(*classAt(1)->types), (QStringList{"Vocal"})) << "the conflict moved c1 to Drums";
    EXPECT_EQ(global("c2"), nullptr);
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
    ASSERT_TRUE(run(state->_onInstrumentNameChanged(pad, QStringLiteral("Pads"))));
    ASSERT_TRUE(run(state->save()));
    EXPECT_EQ(namesOf(*classAt(1)->types), (QStringList{"Vocal", "Pad"}));
    EXPECT_EQ(global("c1")->name, "Pads");
    EXPECT_TRUE(log.has("Selected instruments: [Kick: Kick, Snare: Snare]")) << log.dump();
    EXPECT_TRUE(log.has("No instruments are selected in other categories")) << log.dump();
}

// ---- the dialog on screen

class CustomInstrumentsDialogTest : public CustomInstrumentsTest
{
protected:
    void SetUp() override
    {
        CustomInstrumentsTest::SetUp();
        window.resize(771, 823);
        stack = new QStackedWidget(&window);
        stack->resize(window.size());
        showScreensIn(*stack);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(waitUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
    }

    template<typename T = QDialog>
    static T *dialogNamed(const char *name)
    {
        for (QDialog *dialog : navigatorKey().openDialogs()) {
            if (dialog->objectName() == QLatin1String(name))
                return qobject_cast<T *>(dialog);
        }
        return nullptr;
    }

    CustomInstruments *openEditor(int index = 0)
    {
        closed = false;
        detach(showCustomInstrumentsDialog(&window, container, index), &window, [this] { closed = true; });
        return dialogNamed<CustomInstruments>("customInstrumentsDialog");
    }

    static void click(QWidget *in, const char *name)
    {
        auto *button = in->findChild<QAbstractButton *>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }

    QWidget window;
    QStackedWidget *stack = nullptr;
    bool closed = false;
};

TEST_F(CustomInstrumentsDialogTest, CategoryRow_InstrumentsCellOpensTheEditorAndRedrawsAfterwards)
{
    int refreshed = 0;
    QWidget *row = instrumentCategory(container, 1, [&] { ++refreshed; }, &window);
    row->findChild<QAbstractButton *>(QStringLiteral("instrumentsCell"))->click();
    CustomInstruments *editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = dialogNamed<CustomInstruments>("customInstrumentsDialog")); }));
    EXPECT_EQ(editor->findChild<QLabel *>(QStringLiteral("editorTitle"))->text(), "Vocals");
    EXPECT_EQ(editor->tabs()->tabText(0), "Default (1)");
    EXPECT_EQ(editor->tabs()->tabText(1), "Custom");
    EXPECT_TRUE(editor->tabs()->tabBar()->tabButton(1, QTabBar::RightSide)->toolTip().startsWith("Add custom keywords"));
    click(editor, "Cancel");
    ASSERT_TRUE(waitUntil([&] { return refreshed == 1; }));
    delete row;
}

TEST_F(CustomInstrumentsDialogTest, Handles_OnlyOnTickedRowsWhileTheSearchIsEmptyAndADragReorders)
{
    CustomInstruments *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    InstrumentRowsArea *area = editor->rowsArea(InstrumentsTab::defaults);
    auto handlesShown = [&] {
        QStringList out;
        for (CustomInstrumentReordableRow *row : area->rows()) {
            if (row->handle()->isVisibleTo(area))
                out << row->type()->id;
        }
        return out;
    };
    EXPECT_EQ(handlesShown(), (QStringList{"Kick", "Snare"}));
    area->rows()[3]->findChild<QCheckBox *>(QStringLiteral("tick"))->click();
    EXPECT_EQ(handlesShown(), (QStringList{"Kick", "Snare", "Cymbal"}));

    // The first ticked row dragged below the last ticked one becomes the last.
    ASSERT_TRUE(waitUntil([&] { return area->rows()[3]->height() > 0; }));
    QWidget *handle = area->rows()[0]->handle();
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(4, 4));
    const QPoint drop = handle->mapFrom(area, QPoint(4, area->rows()[3]->geometry().top() + 2));
    QTest::mouseMove(handle, drop);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, drop);
    EXPECT_EQ(idsOf(editor->state()._selectedDefaultInstruments), (QStringList{"Snare", "Cymbal", "Kick"}));

    editor->findChild<QLineEdit *>(QStringLiteral("defaultSearch"))->setText(QStringLiteral("k"));
    EXPECT_TRUE(handlesShown().isEmpty()) << "no drag while searching";
    click(editor, "Cancel");
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_EQ(idsOf(*classAt(0)->types), (QStringList{"Kick", "Snare"}));
}

TEST_F(CustomInstrumentsDialogTest, CancelOrDismiss_LeaveTheClassesAndTypesAsTheyWere)
{
    const size_t typeCount = types->types.size();
    for (bool dismiss : {false, true}) {
        CustomInstruments *editor = openEditor();
        ASSERT_NE(editor, nullptr);
        click(editor, "addNew");
        editor->rowsArea(InstrumentsTab::defaults)->rows()[0]->findChild<QCheckBox *>(QStringLiteral("tick"))->click();
        if (dismiss)
            QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(3, 3));
        else
            click(editor, "Cancel");
        ASSERT_TRUE(waitUntil([&] { return closed; }));
        EXPECT_EQ(idsOf(*classAt(0)->types), (QStringList{"Kick", "Snare"}));
        EXPECT_EQ(types->types.size(), typeCount);
    }
    EXPECT_FALSE(preferences.store().getString("custom_instrument_types").has_value());
}

TEST_F(CustomInstrumentsDialogTest, Save_SubmitsTheNameBeingEditedFirst)
{
    CustomInstruments *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    editor->tabs()->setCurrentIndex(1);
    click(editor, "addNew");
    InstrumentRowsArea *area = editor->rowsArea(InstrumentsTab::custom);
    ASSERT_TRUE(waitUntil([&] { return !area->rows().empty() && area->rows()[0]->nameField()->hasFocus(); }))
        << "the added row takes the focus";
    EXPECT_EQ(area->rows()[0]->nameField()->selectedText(), "Custom 1");

    // A duplicate in the field stops Save with the alert; the editor stays.
    QTest::keyClicks(area->rows()[0]->nameField(), "snare");
    click(editor, "Save");
    QDialog *alert = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (alert = dialogNamed("duplicateAlert")); }));
    EXPECT_EQ(alert->findChild<QLabel *>(QStringLiteral("alertText"))->text(), "\u201Csnare\u201D is already in use");
    click(alert, "Close");
    ASSERT_TRUE(waitUntil([&] { return area->rows()[0]->nameField()->text() == "Custom 1"; }));
    EXPECT_FALSE(closed);

    area->rows()[0]->nameField()->setFocus();
    area->rows()[0]->nameField()->selectAll();
    QTest::keyClicks(area->rows()[0]->nameField(), "Ambi");
    click(editor, "Save");
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_EQ(namesOf(*classAt(0)->types), (QStringList{"Kick", "Snare", "Ambi"}));
}

TEST_F(CustomInstrumentsDialogTest, Delete_AsksFirstAndConflictAlertAnswersCancelThenYes)
{
    addCustom("c1", "Pad");
    CustomInstruments *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    InstrumentRowsArea *custom = editor->rowsArea(InstrumentsTab::custom);
    ASSERT_EQ(custom->rows().size(), 1u);
    click(custom->rows()[0], "deleteInstrument");
    QDialog *alert = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (alert = dialogNamed("deleteAlert")); }));
    EXPECT_EQ(alert->findChild<QLabel *>(QStringLiteral("alertText"))->text(), "Are you sure you want to delete \u201CPad\u201D?");
    click(alert, "Confirm");
    ASSERT_TRUE(waitUntil([&] { return custom->rows().empty(); }));

    // "Vocal" belongs to Vocals: Save asks.
    InstrumentRowsArea *defaults = editor->rowsArea(InstrumentsTab::defaults);
    editor->findChild<QLineEdit *>(QStringLiteral("defaultSearch"))->setText(QStringLiteral("Vocal"));
    ASSERT_EQ(defaults->rows()[0]->type()->id, "Vocal");
    defaults->rows()[0]->findChild<QCheckBox *>(QStringLiteral("tick"))->click();
    click(editor, "Save");
    ASSERT_TRUE(waitUntil([&] { return (alert = dialogNamed("moveAlert")); }));
    QPointer<QDialog> first(alert);
    click(alert, "Cancel");
    // Gone once Save has taken the answer.
    ASSERT_TRUE(waitUntil([&] { return !first; }));
    EXPECT_FALSE(closed);
    EXPECT_EQ(idsOf(*classAt(1)->types), QStringList{"Vocal"});
    click(editor, "Save");
    ASSERT_TRUE(waitUntil([&] { return (alert = dialogNamed("moveAlert")); }));
    click(alert, "Yes");
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_TRUE(classAt(1)->types->empty());
    EXPECT_EQ(idsOf(*classAt(0)->types), (QStringList{"Kick", "Snare", "Vocal"}));
    EXPECT_EQ(global("c1"), nullptr);
    EXPECT_TRUE(waitUntil([&] { return preferences.store().getString("custom_instrument_types") == QStringLiteral("[]"); }));
}

TEST_F(CustomInstrumentsDialogTest, Rows_SubmitOnLosingTheFocusAndAnEmptiedNameFallsBack)
{
    const InstrumentTypeRef kick = global("Kick");
    const InstrumentTypeRef pad = InstrumentType::custom("c1", "Pad");
    const struct
    {
        const char *name;
        InstrumentTypeRef type;
        bool custom;
        const char *typed;
        const char *submitted;
    } cases[] = {
        {"default row, trimmed", kick, false, "  Bass drum ", "Bass drum"},
        {"default row emptied: its id", kick, false, "   ", "Kick"},
        {"custom row emptied: its shown name", pad, true, "", "Pads"},
        {"custom row", pad, true, "Ambi", "Ambi"},
    };
    for (const auto &c : cases) {
        QStringList submitted;
        auto *row = new CustomInstrumentReordableRow(
            0, {c.type}, {}, [](InstrumentTypeRef, bool) {}, false, {}, c.custom,
            [&submitted](InstrumentTypeRef, QString name) { submitted << name; }, false,
            [](const InstrumentType &t) { return t.id == "c1" ? QStringLiteral("Pads") : t.name; }, &window);
        row->show();
        row->nameField()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return row->nameField()->hasFocus(); })) << c.name;
        row->nameField()->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(row->nameField(), Qt::Key_Return);
        EXPECT_EQ(submitted, QStringList{QString::fromUtf8(c.submitted)}) << c.name << ": Return ends the editing";
        EXPECT_FALSE(row->nameField()->hasFocus()) << c.name;
        delete row;
    }
}

TEST_F(CustomInstrumentsDialogTest, Tabs_TappingOneEmptiesTheOthersSearch)
{
    CustomInstruments *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    auto *defaultSearch = editor->findChild<QLineEdit *>(QStringLiteral("defaultSearch"));
    auto *customSearch = editor->findChild<QLineEdit *>(QStringLiteral("customSearch"));
    defaultSearch->setText(QStringLiteral("k"));
    customSearch->setText(QStringLiteral("p"));
    QTabBar *bar = editor->tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(defaultSearch->text(), "");
    EXPECT_EQ(customSearch->text(), "p");
    EXPECT_EQ(editor->state()._defaultSearchQuery, "");
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    EXPECT_EQ(customSearch->text(), "");
    EXPECT_EQ(editor->state()._customSearchQuery, "");
}

// Both tabs of the editor readable; the pictures stay in the build folder (custom_instruments*.png).
TEST_F(CustomInstrumentsDialogTest, RendersTheEditor)
{
    addCustom("c1", "Ambi");
    addCustom("c2", "Custom 1");
    classAt(0)->types->push_back(global("c1"));
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(0xFF212429));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    CustomInstruments *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    EXPECT_EQ(unreadableParts(*editor), QStringList{});
    window.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/custom_instruments.png"));
    editor->tabs()->setCurrentIndex(1);
    EXPECT_EQ(unreadableParts(*editor), QStringList{});
    for (const char *text : {"Save", "Cancel"})
        EXPECT_TRUE(shownTexts(*editor).contains(QLatin1String(text))) << shownTexts(*editor).join(", ").toStdString();
    window.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/custom_instruments_custom.png"));
}

} // namespace
