/*
 * Drives the custom instruments editor on screen and checks what each action leaves in the class
 * types, the global type list and the preferences store. The fixture supplies the container, the
 * classes, the types and the store, and SetUp adds a window with a screen stack and waits until
 * the application is active, so clicks, focus and key input reach the editor. A test opens the
 * editor through showCustomInstrumentsDialog and finds it among the navigator's open dialogs by
 * object name. It then acts on the editor's tabs and rows and waits for the detached call to end,
 * which sets `closed`, before reading the results.
 */
#include "ui/settings/custom_instruments.h"

#include "core/async.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"
#include "support/control_checks.h"
#include "support/custom_instruments_fixture.h"
#include "support/input.h"
#include "support/render_checks.h"
#include "support/screen_fixture.h"
#include "ui/controls/app_colors.h"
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

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// ---- the dialog on screen

class CustomInstrumentsDialogTest : public CustomInstrumentsFixture<ScreenFixture>
{
protected:
    // The stack takes the window's size and the screens are shown in it before the window appears.
    // The test waits first for the window to be exposed and then for Qt::ApplicationActive,
    // because later tests depend on focus and typed keys reaching the editor's fields.
    void SetUp() override
    {
        CustomInstrumentsFixture::SetUp();
        window.resize(771, 823);
        stack = new QStackedWidget(&window);
        stack->resize(window.size());
        showScreensIn(*stack);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(waitUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
    }

    // Returns the first open dialog with that object name, cast to T. The result is null when no
    // dialog has the name, and also when the first match is not a T, because qobject_cast fails
    // then and the search stops at that match. Callers poll it in waitUntil while a dialog is
    // still opening.
    template<typename T = QDialog>
    static T *dialogNamed(const char *name)
    {
        for (QDialog *dialog : navigatorKey().openDialogs()) {
            if (dialog->objectName() == QLatin1String(name))
                return qobject_cast<T *>(dialog);
        }
        return nullptr;
    }

    // `closed` is reset before the start so an earlier run in the same test cannot leave it true.
    // detach gets a callback, tied to the window, that marks the end of the dialog call. The
    // editor is looked up at once after the start, so the pointer is null if it is not yet among
    // the open dialogs, and each caller asserts it.
    CustomInstruments *openEditor(int index = 0)
    {
        closed = false;
        detach(showCustomInstrumentsDialog(&window, container, index), &window, [this] { closed = true; });
        return dialogNamed<CustomInstruments>("customInstrumentsDialog");
    }

    QWidget window;
    QStackedWidget *stack = nullptr;
    // Set by the callback of the latest dialog call; tests wait on it to know the editor has
    // closed and its results are final.
    bool closed = false;
};

// Clicking the row's instruments cell opens the editor for class 1, titled Vocals, and closing it
// with Cancel must call the row's refresh callback exactly once.
TEST_F(CustomInstrumentsDialogTest, CategoryRow_InstrumentsCellOpensTheEditorAndRedrawsAfterwards)
{
    int refreshed = 0;
    // The row is built for class 1, with the window as parent, and with a callback that counts the
    // redraws it asks for.
    QWidget *row = instrumentCategory(container, 1, [&] { ++refreshed; }, &window);
    row->findChild<QAbstractButton *>(QStringLiteral("instrumentsCell"))->click();
    CustomInstruments *editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = dialogNamed<CustomInstruments>("customInstrumentsDialog")); }));
    EXPECT_EQ(editor->findChild<QLabel *>(QStringLiteral("editorTitle"))->text(), "Vocals");
    // The Default tab carries its count, one type here, while the Custom tab has none and carries
    // an add button on its right side instead.
    EXPECT_EQ(editor->tabs()->tabText(0), "Default (1)");
    EXPECT_EQ(editor->tabs()->tabText(1), "Custom");
    EXPECT_TRUE(editor->tabs()->tabBar()->tabButton(1, QTabBar::RightSide)->toolTip().startsWith("Add custom keywords"));
    clickButton(editor, "Cancel");
    ASSERT_TRUE(waitUntil([&] { return refreshed == 1; }));
    // The row is deleted here, before `refreshed` goes out of scope, so no later call can reach
    // the counter that the callback captured by reference.
    delete row;
}

// The editor takes the window's height and its list scrolls in it; the Default rows' two columns
// have their titles over them.
TEST_F(CustomInstrumentsDialogTest, Editor_TakesTheWindowsHeightAndTitlesTheDefaultColumns)
{
    CustomInstruments *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    // Posted layout requests are delivered now, so the panel's height is final before it is
    // measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Example: with the 823-high window the panel is 823 minus twice the overlay's minimum margin.
    EXPECT_EQ(editor->panel()->height(), window.height() - 2 * OverlayDialog::minimumMargin);
    QWidget *titles = editor->findChild<QWidget *>(QStringLiteral("defaultColumnTitles"));
    ASSERT_NE(titles, nullptr);
    QStringList texts;
    for (const QLabel *label : titles->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_EQ(texts, (QStringList{"Instrument", "Name"}));
    const CustomInstrumentRow *row = editor->rowsArea(InstrumentsTab::defaults)->rows().front();
    // The last label in child order is the Name title. Its left edge must match the first default
    // row's name field, with both mapped into the editor's coordinates.
    const QLabel *nameTitle = titles->findChildren<QLabel *>().back();
    EXPECT_EQ(nameTitle->mapTo(editor, QPoint()).x(), row->nameField()->mapTo(editor, QPoint()).x()) << "over the name fields";
    EXPECT_EQ(unreadableParts(*editor), QStringList{});
    clickButton(editor, "Cancel");
    ASSERT_TRUE(waitUntil([&] { return closed; }));
}

// Only ticked rows show a drag handle, and only while the search is empty; a drag reorders the
// selection in the editor and nowhere else until Save.
TEST_F(CustomInstrumentsDialogTest, Handles_OnlyOnTickedRowsWhileTheSearchIsEmptyAndADragReorders)
{
    CustomInstruments *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    InstrumentRowsArea *area = editor->rowsArea(InstrumentsTab::defaults);
    // Visibility is taken relative to the area rather than the screen, so a row that is scrolled
    // out of view still counts when its handle is shown.
    auto handlesShown = [&] {
        QStringList out;
        for (CustomInstrumentRow *row : area->rows()) {
            if (row->handle()->isVisibleTo(area))
                out << row->type()->id;
        }
        return out;
    };
    // The first class holds Kick and Snare, as the final check shows, so these two rows start
    // ticked and nothing else does.
    EXPECT_EQ(handlesShown(), (QStringList{"Kick", "Snare"}));
    // Row 3 is Cymbal, and ticking it adds Cymbal as the third selected type.
    area->rows()[3]->findChild<QCheckBox *>(QStringLiteral("tick"))->click();
    EXPECT_EQ(handlesShown(), (QStringList{"Kick", "Snare", "Cymbal"}));

    // The first ticked row dragged below the last ticked one becomes the last.
    ASSERT_TRUE(waitUntil([&] { return area->rows()[3]->height() > 0; }));
    // The press lands on row 0's handle and the release lands 2 pixels below row 3's top. Both
    // positions are given in the handle's coordinates because QTest reads them relative to the
    // widget it is given.
    QWidget *handle = area->rows()[0]->handle();
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(4, 4));
    const QPoint drop = handle->mapFrom(area, QPoint(4, area->rows()[3]->geometry().top() + 2));
    QTest::mouseMove(handle, drop);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, drop);
    // Kick leaves first place for last and the other two move up one: Kick, Snare, Cymbal becomes
    // Snare, Cymbal, Kick.
    EXPECT_EQ(idsOf(editor->state()._selectedDefaultInstruments), (QStringList{"Snare", "Cymbal", "Kick"}));

    // The text is set directly, without typing keys; the change of text alone is enough to hide
    // every handle.
    editor->findChild<QLineEdit *>(QStringLiteral("defaultSearch"))->setText(QStringLiteral("k"));
    EXPECT_TRUE(handlesShown().isEmpty()) << "no drag while searching";
    clickButton(editor, "Cancel");
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    // Cancel drops both the reorder and the extra tick, so the class keeps its two types in their
    // first order.
    EXPECT_EQ(idsOf(*classAt(0)->types), (QStringList{"Kick", "Snare"}));
}

// The loop runs once with Cancel and once with a click at (3, 3) on the editor, which dismisses
// it. Both ways must leave the class, the number of global types and the store as they were.
TEST_F(CustomInstrumentsDialogTest, CancelOrDismiss_LeaveTheClassesAndTypesAsTheyWere)
{
    const size_t typeCount = types->types.size();
    for (bool dismiss : {false, true}) {
        CustomInstruments *editor = openEditor();
        ASSERT_NE(editor, nullptr);
        // An added custom type and a changed tick are two pending edits that neither way of
        // closing may keep.
        clickButton(editor, "addNew");
        editor->rowsArea(InstrumentsTab::defaults)->rows()[0]->findChild<QCheckBox *>(QStringLiteral("tick"))->click();
        if (dismiss)
            QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(3, 3));
        else
            clickButton(editor, "Cancel");
        ASSERT_TRUE(waitUntil([&] { return closed; }));
        EXPECT_EQ(idsOf(*classAt(0)->types), (QStringList{"Kick", "Snare"}));
        EXPECT_EQ(types->types.size(), typeCount);
    }
    // The key for custom types is still absent, so nothing at all was written to the store.
    EXPECT_FALSE(preferences.store().getString("custom_instrument_types").has_value());
}

TEST_F(CustomInstrumentsDialogTest, Save_SubmitsTheNameBeingEditedFirst)
{
    CustomInstruments *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // Tab 1 is the Custom tab.
    editor->tabs()->setCurrentIndex(1);
    clickButton(editor, "addNew");
    InstrumentRowsArea *area = editor->rowsArea(InstrumentsTab::custom);
    // The added row's name field must get the focus with the proposed name selected, so typing
    // replaces that name.
    ASSERT_TRUE(waitUntil([&] { return !area->rows().empty() && area->rows()[0]->nameField()->hasFocus(); }))
        << "the added row takes the focus";
    EXPECT_EQ(area->rows()[0]->nameField()->selectedText(), "Custom 1");

    // A duplicate in the field stops Save with the alert; the editor stays.
    QTest::keyClicks(area->rows()[0]->nameField(), "snare");
    // Save first submits the text still in the field, and the duplicate stops it at that point.
    clickButton(editor, "Save");
    QDialog *alert = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (alert = dialogNamed("duplicateAlert")); }));
    EXPECT_EQ(alert->findChild<QLabel *>(QStringLiteral("alertText"))->text(), "\u201Csnare\u201D is already in use");
    clickButton(alert, "Close");
    // Closing the alert puts back the last accepted name, 'Custom 1'.
    ASSERT_TRUE(waitUntil([&] { return area->rows()[0]->nameField()->text() == "Custom 1"; }));
    EXPECT_FALSE(closed);

    // The focus is set again and the whole name selected, so the typed 'Ambi' replaces it.
    area->rows()[0]->nameField()->setFocus();
    area->rows()[0]->nameField()->selectAll();
    QTest::keyClicks(area->rows()[0]->nameField(), "Ambi");
    clickButton(editor, "Save");
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    // The new custom type goes after the class's two existing types, under the name that was
    // typed.
    EXPECT_EQ(namesOf(*classAt(0)->types), (QStringList{"Kick", "Snare", "Ambi"}));
}

TEST_F(CustomInstrumentsDialogTest, Delete_AsksFirstAndConflictAlertAnswersCancelThenYes)
{
    // A custom type c1 named Pad exists before the editor opens, so the Custom tab starts with one
    // row.
    addCustom("c1", "Pad");
    CustomInstruments *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    InstrumentRowsArea *custom = editor->rowsArea(InstrumentsTab::custom);
    ASSERT_EQ(custom->rows().size(), 1u);
    // Deleting asks for confirmation first, and the alert names the type by its shown name.
    clickButton(custom->rows()[0], "deleteInstrument");
    QDialog *alert = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (alert = dialogNamed("deleteAlert")); }));
    EXPECT_EQ(alert->findChild<QLabel *>(QStringLiteral("alertText"))->text(), "Are you sure you want to delete \u201CPad\u201D?");
    clickButton(alert, "Confirm");
    ASSERT_TRUE(waitUntil([&] { return custom->rows().empty(); }));

    // "Vocal" belongs to Vocals: Save asks.
    InstrumentRowsArea *defaults = editor->rowsArea(InstrumentsTab::defaults);
    // The search narrows the defaults to Vocal, which becomes row 0 of the filtered list.
    editor->findChild<QLineEdit *>(QStringLiteral("defaultSearch"))->setText(QStringLiteral("Vocal"));
    ASSERT_EQ(defaults->rows()[0]->type()->id, "Vocal");
    // Ticking Vocal in class 0's editor claims a type that class 1 holds, so Save has to ask
    // before moving it.
    defaults->rows()[0]->findChild<QCheckBox *>(QStringLiteral("tick"))->click();
    clickButton(editor, "Save");
    ASSERT_TRUE(waitUntil([&] { return (alert = dialogNamed("moveAlert")); }));
    // QPointer becomes null when the alert is destroyed, which is how the test knows Save has
    // taken the answer.
    QPointer<QDialog> first(alert);
    clickButton(alert, "Cancel");
    // Gone once Save has taken the answer.
    ASSERT_TRUE(waitUntil([&] { return !first; }));
    EXPECT_FALSE(closed);
    // The answer Cancel left class 1 unchanged and the editor open.
    EXPECT_EQ(idsOf(*classAt(1)->types), QStringList{"Vocal"});
    clickButton(editor, "Save");
    ASSERT_TRUE(waitUntil([&] { return (alert = dialogNamed("moveAlert")); }));
    // Yes moves Vocal from class 1 to the end of class 0, and the editor closes.
    clickButton(alert, "Yes");
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_TRUE(classAt(1)->types->empty());
    EXPECT_EQ(idsOf(*classAt(0)->types), (QStringList{"Kick", "Snare", "Vocal"}));
    // The same Save commits the deletion of Pad: c1 is no longer a global type, and the stored
    // list becomes the empty JSON array.
    EXPECT_EQ(global("c1"), nullptr);
    EXPECT_TRUE(waitUntil([&] { return preferences.store().getString("custom_instrument_types") == QStringLiteral("[]"); }));
}

// Rows are built alone, outside the editor, to check the text that nameSubmitted carries when
// Return ends the editing.
TEST_F(CustomInstrumentsDialogTest, Rows_SubmitOnLosingTheFocusAndAnEmptiedNameFallsBack)
{
    const InstrumentTypeRef kick = global("Kick");
    // A custom type made here and never added to the global list.
    const InstrumentTypeRef pad = InstrumentType::custom("c1", "Pad");
    // Each case gives the type, whether the row is a custom one, the text put in the field and the
    // name expected in the signal. Example: a default row emptied to spaces trims to nothing and
    // falls back to its id, Kick. A custom row emptied falls back to its shown name, Pads, rather
    // than its own name, Pad.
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
        // The row gets index 0 and a list of one type. The name lambda decides the shown name: c1
        // reads as Pads, and any other type reads as its own name.
        auto *row = new CustomInstrumentRow(
            0, {c.type}, {}, false, c.custom, false,
            [](const InstrumentType &t) { return t.id == "c1" ? QStringLiteral("Pads") : t.name; }, &window);
        // The connection uses the row as its context, so it ends when the row is deleted at the
        // end of each case.
        QObject::connect(row, &CustomInstrumentRow::nameSubmitted, row,
                         [&submitted](InstrumentTypeRef, QString name) { submitted << name; });
        row->show();
        row->nameField()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return row->nameField()->hasFocus(); })) << c.name;
        row->nameField()->setText(QString::fromUtf8(c.typed));
        // Return, not a change of focus, triggers the submit here, and the field must then give up
        // the focus.
        QTest::keyClick(row->nameField(), Qt::Key_Return);
        EXPECT_EQ(submitted, QStringList{QString::fromUtf8(c.submitted)}) << c.name << ": Return ends the editing";
        EXPECT_FALSE(row->nameField()->hasFocus()) << c.name;
        delete row;
    }
}

// Clicking a tab clears the search of the tab being left, in both the field and the editor state.
// The other tab's search is kept until that tab is left in turn.
TEST_F(CustomInstrumentsDialogTest, Tabs_TappingOneEmptiesTheOthersSearch)
{
    CustomInstruments *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    auto *defaultSearch = editor->findChild<QLineEdit *>(QStringLiteral("defaultSearch"));
    auto *customSearch = editor->findChild<QLineEdit *>(QStringLiteral("customSearch"));
    defaultSearch->setText(QStringLiteral("k"));
    customSearch->setText(QStringLiteral("p"));
    QTabBar *bar = editor->tabs()->tabBar();
    // A real mouse click at the centre of tab 1 in the tab bar.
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
    // Two custom types exist, and c1 is added to class 0, so both tabs have rows to draw.
    addCustom("c1", "Ambi");
    addCustom("c2", "Custom 1");
    classAt(0)->types->push_back(global("c1"));
    // The window paints the app colour, so the saved pictures show the editor over that
    // background.
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, appColor);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    CustomInstruments *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    EXPECT_EQ(unreadableParts(*editor), QStringList{});
    EXPECT_EQ(mismatchedControls(*editor), QStringList{});
    // CADRO_BUILD_DIR is the build folder. The picture is only saved there; nothing in the test
    // reads it back.
    window.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/custom_instruments.png"));
    editor->tabs()->setCurrentIndex(1);
    EXPECT_EQ(unreadableParts(*editor), QStringList{});
    EXPECT_EQ(mismatchedControls(*editor), QStringList{});
    // Both buttons must be among the shown texts on the Custom tab, and on a failure the message
    // lists every text that was shown.
    for (const char *text : {"Save", "Cancel"})
        EXPECT_TRUE(shownTexts(*editor).contains(QLatin1String(text))) << shownTexts(*editor).join(", ").toStdString();
    window.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/custom_instruments_custom.png"));
}

// Stored custom instruments Cadro cannot read: the editor says so and where their text is kept;
// Save stores the new ones, and the text stays where the editor said.
TEST_F(CustomInstrumentsDialogTest, UnreadableStoredCustomInstruments_AreToldAndKeptThroughSave)
{
    // A stored text that the reader cannot parse.
    const QString stored = QStringLiteral(R"([{"id":"u1","name":"Ambi","isCustom":tr)");
    Preferences &store = platform().preferences();
    store.setString(QStringLiteral("custom_instrument_types"), stored);
    // A container of the test's own, so that its type provider does its first read after the text
    // has been stored. processEvents then lets any posted work from that read run.
    AppContainer app;
    app.read(instrumentTypeProvider);
    QCoreApplication::processEvents();
    // A class named Room with no types gives the editor an index 0 to open.
    app.read(instrumentProvider).instruments->push_back(makeClass("Room", {}));

    // The editor is opened on this container rather than the fixture's, so it sees the read that
    // failed.
    detach(showCustomInstrumentsDialog(&window, app, 0), &window, [this] { closed = true; });
    auto *editor = dialogNamed<CustomInstruments>("customInstrumentsDialog");
    ASSERT_NE(editor, nullptr);
    auto *notice = editor->findChild<QLabel *>(QStringLiteral("storedTextNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->text().startsWith(
        QStringLiteral("Your stored custom instruments could not be read, so only the built-in instruments are shown.")))
        << notice->text().toStdString();
    // The notice names the key that keeps the unreadable text: the stored key with '.unreadable'
    // appended.
    EXPECT_TRUE(notice->text().contains(QStringLiteral("\u201Ccustom_instrument_types.unreadable\u201D")));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    waitUntil([&] { return unreadableParts(*editor).isEmpty(); });
    EXPECT_EQ(unreadableParts(*editor), QStringList{});
    window.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/custom_instruments_unreadable.png"));

    editor->tabs()->setCurrentIndex(1);
    // A new custom type followed by Save makes a fresh write to the key.
    editor->findChild<QAbstractButton *>(QStringLiteral("addNew"))->click();
    clickButton(editor, QStringLiteral("Save"));
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    ASSERT_TRUE(waitUntil([&] {
        return store.getString(QStringLiteral("custom_instrument_types")).value_or(QString()).contains(QStringLiteral("Custom 1"));
    }));
    // After Save the kept text is still equal to the original text.
    EXPECT_EQ(store.getString(QStringLiteral("custom_instrument_types.unreadable")), stored);
}

} // namespace
