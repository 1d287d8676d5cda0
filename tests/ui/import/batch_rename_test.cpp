#include "ui/import/batch_rename.h"

#include "core/app_container.h"
#include "core/async.h"
#include "state/providers.h"
#include "support/render_checks.h"
#include "support/qt_printers.h"
#include "support/screen_fixture.h"
#include "support/test_support.h"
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

struct GivenTrack
{
    const char *name;
    bool marked;
    const char *type = "drums";
    const char *file = nullptr;
};

class BatchRenameTest : public ScreenFixture
{
protected:
    InstrumentNotifier &instruments() { return container.read(instrumentNotifierProvider); }

    void givenTracks(const std::vector<GivenTrack> &tracks)
    {
        instruments().tracks->clear();
        for (const auto &given : tracks) {
            const QString file = given.file ? QString::fromUtf8(given.file) : QString::fromUtf8(given.name) + ".wav";
            auto track = std::make_shared<Instrument>(file, QString::fromUtf8(given.name), 0xFF102E52, Json::object(),
                                                      QString::fromUtf8(given.type), makeFile("/stems/" + file));
            track->isSelected = given.marked;
            instruments().tracks->push_back(track);
        }
    }

    QStringList names()
    {
        QStringList out;
        for (const auto &t : *instruments().tracks) {
            EXPECT_EQ(t->name, t->nameController->text) << "the name field follows";
            out << t->name;
        }
        return out;
    }

    AppContainer container;
};

TEST_F(BatchRenameTest, Modes_RenameTheMarkedTracksOnly)
{
    const std::vector<GivenTrack> kickBass{{"Kick In", true}, {"Bass DI", true}, {"Snare", false}};
    const std::vector<GivenTrack> five{{"A", true}, {"B", false}, {"C", true}, {"D", false}, {"E", true}};
    const struct
    {
        const char *name;
        std::vector<GivenTrack> tracks;
        int mode;
        bool after;
        const char *find, *replacement, *added, *format, *start;
        bool byReturn;
        QStringList names;
        bool closes;
    } cases[] = {
        {"replace lower-cases the whole name", kickBass, 0, true, "kick", "snare", "", "", "", false, {"snare in", "bass di", "Snare"}, true},
        {"replace by Return", kickBass, 0, true, "KICK", "Snare", "", "", "", true, {"snare in", "bass di", "Snare"}, true},
        {"add after", {{"Kick", true}}, 1, true, "", "", "_v2", "", "", false, {"Kick_v2"}, true},
        {"add before", {{"Kick", true}, {"Pad", false}}, 1, false, "", "", "_v2", "", "", false, {"_v2Kick", "Pad"}, true},
        {"format counts marked tracks only", five, 2, true, "", "", "", "Vox ", "007", false, {"Vox 7", "B", "Vox 8", "D", "Vox 9"}, true},
        {"format by Return", five, 2, true, "", "", "", "Gtr", "0", true, {"Gtr0", "B", "Gtr1", "D", "Gtr2"}, true},
        {"format without a start number stays", five, 2, true, "", "", "", "Vox ", "", false, {"A", "B", "C", "D", "E"}, false},
        {"empty added text by the button stays", {{"Kick", true}}, 1, true, "", "", "", "", "", false, {"Kick"}, false},
        {"empty added text by Return closes", {{"Kick", true}}, 1, true, "", "", "", "", "", true, {"Kick"}, true},
        // An empty find text would turn "ab" into "xaxbx".
        {"empty find text stays", {{"ab", true}}, 0, true, "", "x", "", "", "", false, {"ab"}, false},
        {"empty find text by Return stays", {{"ab", true}}, 0, true, "", "x", "", "", "", true, {"ab"}, false},
    };
    for (const auto &c : cases) {
        givenTracks(c.tracks);
        instruments().history = Json::array();
        BatchRenameState state(instruments());
        state.mode = c.byReturn ? (c.mode + 1) % 3 : c.mode; // Return applies its field's mode, not the shown one
        state.after = c.after;
        state.findText = QString::fromUtf8(c.find);
        state.replacementText = QString::fromUtf8(c.replacement);
        state.addedText = QString::fromUtf8(c.added);
        state.formatText = QString::fromUtf8(c.format);
        state.startNumber = QString::fromUtf8(c.start);
        const bool closes = c.byReturn ? state.submit(c.mode) : state.rename();
        EXPECT_EQ(closes, c.closes) << c.name;
        EXPECT_EQ(names(), c.names) << c.name;
        EXPECT_TRUE(instruments().history.empty()) << c.name << ": no undo entry";
    }
}

TEST_F(BatchRenameTest, Replace_NumbersAndRenamesOnlyWhatItRenamed)
{
    // Two marked names that become equal are numbered; a marked "others" track takes its file
    // name; an unmarked "others" track keeps the name the user typed.
    givenTracks({{"Kick In", true},
                 {"KICK IN", true},
                 {"My Pad", false, "others", "Pad_01.wav"},
                 {"Noise kick", true, "others", "Take 3.wav"},
                 {"kick in", false}});
    BatchRenameState state(instruments());
    state.findText = QStringLiteral("x");
    state.replacementText = QStringLiteral("y");
    ASSERT_TRUE(state.rename());
    EXPECT_EQ(names(), (QStringList{"kick in 3", "kick in 2", "My Pad", "Take 3", "kick in"}));
}

TEST_F(BatchRenameTest, Replace_ATrackGoneSinceOpeningIsRenamedInTheCopyOnly)
{
    givenTracks({{"Kick", true}, {"Snare", true}});
    BatchRenameState state(instruments());
    const InstrumentRef gone = instruments().tracks->front();
    instruments().tracks->erase(instruments().tracks->begin());
    state.findText = QStringLiteral("k");
    state.replacementText = QStringLiteral("t");
    ASSERT_TRUE(state.rename());
    EXPECT_EQ(gone->name, "tict");
    EXPECT_EQ(names(), QStringList{"snare"});
}

class BatchRenameDialogTest : public BatchRenameTest
{
protected:
    void SetUp() override
    {
        window.resize(771, 823);
        stack = new QStackedWidget(&window);
        stack->resize(window.size());
        showScreensIn(*stack);
        window.show();
        givenTracks({{"Kick", true}, {"Snare", false}, {"Hats", true}});
    }

    BatchRenameDialog *open()
    {
        closed = false;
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
        return QTest::qWaitFor([&] { return closed; }, 10000);
    }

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

    ASSERT_TRUE(child<CadroPopupButton>(dialog, "modePicker")->choose("Add Text"));
    EXPECT_EQ(child<CadroPopupButton>(dialog, "modePicker")->text(), "Add Text");
    EXPECT_TRUE(child<QLineEdit>(dialog, "addField")->isVisibleTo(dialog));
    EXPECT_EQ(child<CadroPopupButton>(dialog, "positionPicker")->text(), "After Name");
    QTest::keyClicks(child<QLineEdit>(dialog, "addField"), "_x");
    ASSERT_TRUE(child<CadroPopupButton>(dialog, "positionPicker")->choose("Before Name"));
    EXPECT_EQ(child<CadroPopupButton>(dialog, "positionPicker")->text(), "Before Name");

    ASSERT_TRUE(child<CadroPopupButton>(dialog, "modePicker")->choose("Format"));
    QLineEdit *start = child<QLineEdit>(dialog, "startField");
    QTest::keyClicks(start, "12a345678");
    EXPECT_EQ(start->text(), "1234567") << "digits only, at most 7";

    ASSERT_TRUE(child<CadroPopupButton>(dialog, "modePicker")->choose("Replace Text"));
    EXPECT_EQ(child<QLineEdit>(dialog, "findField")->text(), "ki");
    EXPECT_EQ(dialog->state().addedText, "_x");
    EXPECT_FALSE(dialog->state().after);

    // Return in the add field applies Add Text although Replace Text is shown.
    QTest::keyClick(child<QLineEdit>(dialog, "addField"), Qt::Key_Return);
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(names(), (QStringList{"_xKick", "Snare", "_xHats"}));
}

TEST_F(BatchRenameDialogTest, EmptyAddedText_RenameStaysButReturnCloses)
{
    BatchRenameDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    child<CadroPopupButton>(dialog, "modePicker")->choose("Add Text");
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
    palette.setColor(QPalette::Window, QColor::fromRgba(0xFF212429));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    BatchRenameDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    child<CadroPopupButton>(dialog, "modePicker")->choose("Add Text");
    QTest::keyClicks(child<QLineEdit>(dialog, "addField"), "_v2");
    EXPECT_EQ(unreadableParts(*dialog), QStringList{});
    window.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/batch_rename.png"));
}

} // namespace
