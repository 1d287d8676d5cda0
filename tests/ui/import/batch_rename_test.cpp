/*
 * Tests the batch rename dialog on three tracks, Kick, Snare and Hats, set up through
 * TrackListTracks in this fixture's container. open runs batchRename detached on the window, sets
 * closed when it ends, and returns the dialog it finds by object name among the navigator's open
 * dialogs. The tests check that switching mode keeps every field's text, that Return and Rename
 * behave differently when the added text is empty, that Cancel changes nothing, and that the
 * rendered dialog passes the render checks.
 */
#include "ui/import/batch_rename.h"

#include "core/app_container.h"
#include "core/async.h"
#include "state/providers.h"
#include "support/control_checks.h"
#include "support/render_checks.h"
#include "support/qt_printers.h"
#include "support/screen_fixture.h"
#include "support/test_support.h"
#include "support/track_list_tracks.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_popup_button.h"
#include "ui/shell/navigator.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

class BatchRenameDialogTest : public ScreenFixture, protected TrackListTracks
{
protected:
    // TrackListTracks sets up and reads tracks through whatever container this returns, here the
    // fixture's own.
    AppContainer &tracksContainer() override { return container; }

    void SetUp() override
    {
        window.resize(771, 823);
        stack = new QStackedWidget(&window);
        stack->resize(window.size());
        showScreensIn(*stack);
        window.show();
        // Only Kick and Hats are given true, and the renames below change only those two.
        givenTracks({{"Kick", true}, {"Snare", false}, {"Hats", true}});
    }

    BatchRenameDialog *open()
    {
        closed = false;
        // The dialog is looked up right after detach, with no wait; if it is not among the open
        // dialogs yet, this returns null.
        detach(batchRename(&window, container), &window, [this] { closed = true; });
        for (QDialog *dialog : navigatorKey().openDialogs()) {
            if (dialog->objectName() == "batchRenameDialog")
                return qobject_cast<BatchRenameDialog *>(dialog);
        }
        return nullptr;
    }

    template<typename T>
    static T *child(QWidget *in, const char *name)
    {
        return in->findChild<T *>(QString::fromLatin1(name));
    }

    bool waitClosed()
    {
        // Waits up to 10 seconds for the dialog's task to finish.
        return QTest::qWaitFor([&] { return closed; }, 10000);
    }

    AppContainer container;
    QWidget window;
    QStackedWidget *stack = nullptr;
    bool closed = false;
};

TEST_F(BatchRenameDialogTest, ModeChange_KeepsEveryTextAndShowsTheFieldsOfTheMode)
{
    BatchRenameDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(child<QLineEdit>(dialog, "findField")->isVisibleTo(dialog));
    EXPECT_FALSE(child<QLineEdit>(dialog, "addField")->isVisibleTo(dialog));
    QTest::keyClicks(child<QLineEdit>(dialog, "findField"), "ki");

    // choose returns false when no option carries that text, which ends the test.
    ASSERT_TRUE(child<CadroPopupButton>(dialog, "modePicker")->choose("Add Text"));
    EXPECT_EQ(child<CadroPopupButton>(dialog, "modePicker")->text(), "Add Text");
    EXPECT_TRUE(child<QLineEdit>(dialog, "addField")->isVisibleTo(dialog));
    // Add Text starts with the position After Name.
    EXPECT_EQ(child<CadroPopupButton>(dialog, "positionPicker")->text(), "After Name");
    QTest::keyClicks(child<QLineEdit>(dialog, "addField"), "_x");
    ASSERT_TRUE(child<CadroPopupButton>(dialog, "positionPicker")->choose("Before Name"));
    EXPECT_EQ(child<CadroPopupButton>(dialog, "positionPicker")->text(), "Before Name");

    ASSERT_TRUE(child<CadroPopupButton>(dialog, "modePicker")->choose("Format"));
    QLineEdit *start = child<QLineEdit>(dialog, "startField");
    QTest::keyClicks(start, "12a345678");
    // Of "12a345678", the letter is dropped and typing stops at seven digits, which leaves
    // "1234567".
    EXPECT_EQ(start->text(), "1234567") << "digits only, at most 7";

    ASSERT_TRUE(child<CadroPopupButton>(dialog, "modePicker")->choose("Replace Text"));
    EXPECT_EQ(child<QLineEdit>(dialog, "findField")->text(), "ki");
    // While Replace Text is shown, the state still holds the added text and the position Before
    // Name.
    EXPECT_EQ(dialog->state().addedText, "_x");
    EXPECT_FALSE(dialog->state().after);

    // Return in the add field applies Add Text although Replace Text is shown.
    QTest::keyClick(child<QLineEdit>(dialog, "addField"), Qt::Key_Return);
    ASSERT_TRUE(waitClosed());
    // The added text goes before the names of only the two tracks given true.
    EXPECT_EQ(names(), (QStringList{"_xKick", "Snare", "_xHats"}));
}

TEST_F(BatchRenameDialogTest, EmptyAddedText_RenameStaysButReturnCloses)
{
    BatchRenameDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    child<CadroPopupButton>(dialog, "modePicker")->choose("Add Text");
    // With the added text empty, Rename keeps the dialog open, while Return in the same field
    // closes it and renames nothing.
    child<QAbstractButton>(dialog, "Rename")->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(child<QLineEdit>(dialog, "addField"), Qt::Key_Return);
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(names(), (QStringList{"Kick", "Snare", "Hats"}));
}

TEST_F(BatchRenameDialogTest, Cancel_AfterTypingInEveryFieldChangesNothing)
{
    BatchRenameDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    // "12" is typed into all five fields, across every mode, before Cancel.
    for (const char *field : {"findField", "replaceField", "addField", "formatField", "startField"})
        QTest::keyClicks(child<QLineEdit>(dialog, field), "12");
    child<QAbstractButton>(dialog, "Cancel")->click();
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(names(), (QStringList{"Kick", "Snare", "Hats"}));
}

// The dialog readable with a mode chosen; the picture stays in the build folder (batch_rename.png).
TEST_F(BatchRenameDialogTest, RendersTheDialog)
{
    QPalette palette = window.palette();
    // The window is filled with the app's own color, so the grabbed picture shows the dialog on
    // the app's background.
    palette.setColor(QPalette::Window, appColor);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    BatchRenameDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    child<CadroPopupButton>(dialog, "modePicker")->choose("Add Text");
    QTest::keyClicks(child<QLineEdit>(dialog, "addField"), "_v2");
    EXPECT_EQ(unreadableParts(*dialog), QStringList{});
    EXPECT_EQ(mismatchedControls(*dialog), QStringList{});
    window.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/batch_rename.png"));
}

} // namespace
