// The track menu of the list's rows: its entries by the marks, which tracks each action takes,
// the category move with its undo, and the menu opened on the rows.

#include "flows/import/file_notifier.h"
#include "ui/import/wave_forms.h"

#include "core/app_container.h"
#include "platform/gui/qt_hot_key_manager.h"
#include "platform/platform.h"
#include "state/providers.h"
#include "support/fake_window.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"
#include "support/render_checks.h"
#include "support/screen_fixture.h"
#include "support/test_support.h"
#include "ui/controls/app_colors.h"
#include "ui/shell/navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QFontMetrics>
#include <QPainter>
#include <QStackedWidget>
#include <QHelpEvent>
#include <QTest>
#include <QWindow>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace cadro;
using namespace cadro::test;

namespace {

// Opaque colours, one per class, so a test can tell a track's class by its colour alone.
constexpr Argb menuDrums = 0xFFAA0000;
constexpr Argb menuVocals = 0xFF0000AA;
constexpr Argb menuFx = 0xFF00AA00;

// Collects entry labels in menu order, so a whole menu can be compared with one QStringList.
QStringList labelsOf(const std::vector<TrackMenuEntry> &entries)
{
    QStringList out;
    for (const auto &entry : entries)
        out << entry.label;
    return out;
}

/** Runs the entry at that path of labels, as choosing it in the menu does. */
void choose(const std::vector<TrackMenuEntry> &entries, const QString &label, const QString &sublabel = {})
{
    // Matching goes by label only; the first entry with that label wins unless a sublabel is asked
    // for and not found in it, in which case later entries with the same label are tried.
    for (const auto &entry : entries) {
        if (entry.label != label)
            continue;
        if (sublabel.isEmpty()) {
            // On failure this ASSERT returns from choose, so no onTap is called for an entry
            // without one.
            ASSERT_TRUE(entry.onTap) << label.toStdString();
            entry.onTap();
            return;
        }
        for (const auto &item : entry.submenu) {
            if (item.label == sublabel) {
                item.onTap();
                return;
            }
        }
    }
    // Reached only when no entry, or no submenu item under a matching entry, has the labels asked
    // for.
    FAIL() << "no entry " << label.toStdString() << " " << sublabel.toStdString();
}

// Tests the track menu's model, with no widgets, through WaveFormsState and a fake hot key
// manager, so entries can be run and key presses simulated directly.
class TrackMenuTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        // The fake manager must be in place before WaveFormsState is built, so its hot keys
        // register with it.
        platform().setHotKeyManager(hotKeys);
        auto typeList = [](std::initializer_list<const char *> ids) {
            auto list = std::make_shared<InstrumentTypeList>();
            for (const char *id : ids)
                list->push_back(std::make_shared<InstrumentType>(id, id));
            return list;
        };
        *container.read(instrumentProvider).instruments = {
            std::make_shared<InstrumentClass>("Drums", menuDrums, typeList({"kick", "snare"})),
            std::make_shared<InstrumentClass>("Vocals", menuVocals, typeList({"lead"})),
            std::make_shared<InstrumentClass>("FX", menuFx, typeList({})),
        };
        // Built only after the classes are set, so the state sees them from its start.
        state = std::make_unique<WaveFormsState>(container);
    }
    void TearDown() override
    {
        // The state is released before ScreenFixture::TearDown runs, rather than later when the
        // fixture is destroyed.
        state.reset();
        ScreenFixture::TearDown();
    }

    InstrumentNotifier &instruments() { return container.read(instrumentNotifierProvider); }
    const InstrumentList &list() { return *instruments().tracks; }

    // Every track starts in Drums, with colour menuDrums, type "drums" and instrument type "kick".
    // A file with the same /stems/<name>.wav path goes into fileProvider, so a delete test can
    // check the file left the file list too.
    InstrumentRef addTrack(const QString &name)
    {
        const QString path = QStringLiteral("/stems/") + name + ".wav";
        auto track = std::make_shared<Instrument>(name + ".wav", name, menuDrums, Json::object(), QStringLiteral("drums"),
                                                  makeFile(path));
        track->instrumentType = QStringLiteral("kick");
        instruments().tracks->push_back(track);
        container.read(fileProvider).files->push_back(makeFile(path));
        return track;
    }

    /** Tracks T0 ... T7, with the given rows marked. */
    std::vector<InstrumentRef> givenTracks(const std::set<int> &marked)
    {
        std::vector<InstrumentRef> made;
        for (int i = 0; i < 8; ++i)
            made.push_back(addTrack(QStringLiteral("T%1").arg(i)));
        for (int row : marked)
            made[size_t(row)]->isSelected = true;
        return made;
    }

    // Names of the tracks in list order that pass the test, so expected lists keep that order.
    QStringList namesWhere(const std::function<bool(const Instrument &)> &test)
    {
        QStringList out;
        for (const auto &t : list()) {
            if (test(*t))
                out << t->name;
        }
        return out;
    }

    // Paths in the file provider's order, used to check that a delete also drops the file.
    QStringList filePaths()
    {
        QStringList out;
        for (const auto &f : *container.read(fileProvider).files)
            out << f->path;
        return out;
    }

    LogCapture log;
    AppContainer container;
    std::shared_ptr<FakeHotKeyManager> hotKeys = std::make_shared<FakeHotKeyManager>(std::make_shared<QStringList>());
    std::unique_ptr<WaveFormsState> state;
};

TEST_F(TrackMenuTest, Entries_LabelledByTheMarkCount)
{
    // With nothing or one track marked the labels stay singular, even when the clicked T5 is a
    // different track; two or more marks make them plural.
    const struct
    {
        std::set<int> marked;
        QStringList labels;
    } cases[] = {
        {{}, {"Keep original name", "Rename", "Change category", "Delete track"}},
        {{3}, {"Keep original name", "Rename", "Change category", "Delete track"}},
        {{1, 3}, {"Keep original names", "Batch rename", "Change category", "Delete tracks"}},
        {{0, 1, 2}, {"Keep original names", "Batch rename", "Change category", "Delete tracks"}},
    };
    for (const auto &c : cases) {
        instruments().tracks->clear();
        const auto tracks = givenTracks(c.marked);
        const auto entries = state->menu().entries(tracks[5]);
        EXPECT_EQ(labelsOf(entries), c.labels);
        // Entry 2 is "Change category", whose submenu lists the classes in the provider's order.
        EXPECT_EQ(labelsOf(entries[2].submenu), (QStringList{"Drums", "Vocals", "FX"})) << "the classes in their order";
    }
    // With no classes left, the submenu is empty rather than missing.
    container.read(instrumentProvider).instruments->clear();
    EXPECT_TRUE(state->menu().entries(list()[0])[2].submenu.empty()) << "no classes, an empty submenu";
}

TEST_F(TrackMenuTest, Actions_TakeTheMarkedTracksAndTheClickedOneAsTheirRuleSays)
{
    // For a move, the marked rows plus the clicked one are taken and each moved track gives one
    // history entry: {1,3} from T5 gives T1, T3 and T5 and three entries. For a delete with marks,
    // only the marked rows go and T5 stays; with no marks, the clicked track is the one taken.
    const struct
    {
        const char *name;
        std::set<int> marked;
        QString label;
        QString sublabel;
        QStringList acted;
        int moveEntries;
    } cases[] = {
        {"move with 1 and 3 marked, from 5", {1, 3}, "Change category", "Vocals", {"T1", "T3", "T5"}, 3},
        {"move with none marked", {}, "Change category", "Vocals", {"T5"}, 1},
        {"delete with 1 and 3 marked, from 5: 5 stays", {1, 3}, "Delete tracks", {}, {"T1", "T3"}, 0},
        {"delete with none marked: the clicked one", {}, "Delete track", {}, {"T5"}, 0},
    };
    for (const auto &c : cases) {
        instruments().tracks->clear();
        container.read(fileProvider).files->clear();
        // History is reset so each case counts only its own move entries.
        instruments().history = Json::array();
        const auto tracks = givenTracks(c.marked);
        choose(state->menu().entries(tracks[5]), c.label, c.sublabel);

        // Delete cases are checked by which tracks left the list, and move cases by which tracks
        // now have type Vocals.
        if (c.sublabel.isEmpty()) {
            QStringList gone;
            for (const auto &t : tracks) {
                if (std::find(list().begin(), list().end(), t) == list().end())
                    gone << t->name;
            }
            EXPECT_EQ(gone, c.acted) << c.name;
            for (const QString &name : c.acted)
                EXPECT_FALSE(filePaths().contains("/stems/" + name + ".wav")) << c.name << " keeps the file of " << name.toStdString();
            // Eight files at the start, less one for each deleted track: 8 - 2 = 6 in the first
            // delete case.
            EXPECT_EQ(filePaths().size(), 8 - c.acted.size()) << c.name;
        } else {
            EXPECT_EQ(namesWhere([](const Instrument &t) { return t.type == "Vocals"; }), c.acted) << c.name;
        }
        EXPECT_EQ(int(instruments().history.size()), c.moveEntries) << c.name;
        // Every action clears all marks, whatever it did.
        EXPECT_TRUE(namesWhere([](const Instrument &t) { return t.isSelected; }).isEmpty()) << c.name << ": no mark left";
    }
}

TEST_F(TrackMenuTest, Move_TakesTheClassColourCasesTheNamesAndCmdZGivesTheClassBack)
{
    const InstrumentRef kick = addTrack(QStringLiteral("Kick"));
    const InstrumentRef typed = addTrack(QStringLiteral("lead VOX"));
    // Registers the state's hot keys with the fake manager; without this, the Cmd+Z press below
    // would do nothing.
    run(state->addHotkey());
    choose(state->menu().entries(kick), "Change category", "Vocals");
    EXPECT_EQ(kick->type, "Vocals");
    // The instrument type takes the class's display name as it is, not lower-cased.
    EXPECT_EQ(kick->instrumentType, "Vocals") << "the display name, not lower-cased";
    EXPECT_EQ(kick->color, menuVocals);
    EXPECT_EQ(kick->name, "Kick");
    // The move re-cases every name by the naming style, not only the moved track's: "lead VOX"
    // becomes "Lead vox".
    EXPECT_EQ(typed->name, "Lead vox") << "every name cased again by the naming style";
    // The history entry keeps the old type and colour, which undo needs to restore the track.
    const Json entry = instruments().history.back();
    EXPECT_EQ(entry["type"], "move");
    EXPECT_EQ(entry["old_type"], "drums");
    EXPECT_EQ(entry["color"], menuDrums);

    // Cmd+Z pops that entry and puts the old type and colour back.
    run(hotKeys->press(state->hotKeys().cmdZ->identifier));
    EXPECT_EQ(kick->type, "drums");
    EXPECT_EQ(kick->color, menuDrums);
    EXPECT_TRUE(instruments().history.empty());
}

TEST_F(TrackMenuTest, Move_TheRowLabelNamesTheClassOrOthersWhenTheClassHasNoTypes)
{
    const struct
    {
        const char *target;
        const char *label;
    } cases[] = {{"Vocals", "Vocals"}, {"FX", "Others"}, {"Drums", "Drums"}};
    for (const auto &c : cases) {
        instruments().tracks->clear();
        const InstrumentRef track = addTrack(QStringLiteral("Snare"));
        choose(state->menu().entries(track), "Change category", c.target);
        // The move must keep the track in the list, or the label check would read a removed track.
        ASSERT_NE(std::find(list().begin(), list().end(), track), list().end()) << c.target << ": still in the list";
        EXPECT_EQ(InstrumentNotifier::getInstrumentClass(*container.read(instrumentProvider).instruments, *track), c.label);
    }
}

TEST_F(TrackMenuTest, Rename_PutsOnlyTheClickedTrackInRenameMode)
{
    const auto tracks = givenTracks({});
    choose(state->menu().entries(tracks[2]), "Rename");
    // Rename mode sets selected and gives focus to the track's focus node, and only the clicked
    // track's.
    EXPECT_TRUE(tracks[2]->selected);
    EXPECT_TRUE(tracks[2]->focusNode->hasFocus);
    EXPECT_EQ(namesWhere([](const Instrument &t) { return t.selected; }), QStringList{"T2"});
}

// ---- on screen

class TrackMenuViewTest : public ScreenFixture
{
protected:
    // Tests the same menu on a real WaveForms list in a shown window, with Qt's own hot key
    // manager. It uses three Drums tracks, Kick, Snare and Hats, and one Drums class with no
    // types.
    void SetUp() override
    {
        platform().setHotKeyManager(std::make_shared<QtHotKeyManager>());
        for (const char *name : {"Kick", "Snare", "Hats"}) {
            const QString path = QStringLiteral("/stems/") + name + ".wav";
            auto track = std::make_shared<Instrument>(QString::fromLatin1(name) + ".wav", QString::fromLatin1(name), 0xFF3366AA,
                                                      Json::object(), QStringLiteral("drums"), makeFile(path));
            container.read(instrumentNotifierProvider).tracks->push_back(track);
            container.read(fileProvider).files->push_back(makeFile(path));
        }
        container.read(instrumentProvider).instruments->push_back(
            std::make_shared<InstrumentClass>("Drums", 0xFF3366AA, std::make_shared<InstrumentTypeList>()));
        window.resize(1100, 700);
        // The stack is a child of the window and attached to the navigator, so the list pushed
        // next is shown inside the window.
        stack = new QStackedWidget(&window);
        stack->resize(window.size());
        navigatorKey().attach(stack);
        list = new WaveForms(container);
        navigatorKey().push(list, QStringLiteral("/list"));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        list->open();
        // The list builds its state after open returns, so the test waits up to 20 seconds for it
        // before refreshing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->state() != nullptr; }, 20000));
        list->refresh();
    }
    void TearDown() override
    {
        // A popup left open by a failed test would grab input in the next test, so it is closed
        // here.
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        ScreenFixture::TearDown();
    }

    QRect rowRect(int row) { return list->view()->visualRect(list->model()->index(row)); }
    QWidget *viewport() { return list->view()->viewport(); }

    // Right-clicks 200 pixels left of the row's centre and reports that point through at. It
    // returns the active QMenu, or null if none appears within ten seconds.
    QMenu *openMenuOn(int row, QPoint *at)
    {
        *at = rowRect(row).center() + QPoint(-200, 0);
        QTest::mouseClick(viewport(), Qt::RightButton, Qt::NoModifier, *at);
        QMenu *menu = nullptr;
        const bool opened = QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 10000);
        return opened ? menu : nullptr;
    }

    LogCapture log;
    AppContainer container;
    QWidget window;
    QStackedWidget *stack = nullptr;
    WaveForms *list = nullptr;
};

TEST_F(TrackMenuViewTest, SecondaryClick_OpensTheMenuAtThePointerAndDeleteTakesTheRow)
{
    QPoint at;
    QMenu *menu = openMenuOn(1, &at);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), "trackMenu");
    // The list stores the menu's place in window coordinates, and the menu is shown at that place
    // mapped to global screen coordinates.
    const QPoint inWindow = viewport()->mapTo(&window, at);
    EXPECT_EQ(list->view()->menuPlace().toPoint(), inWindow);
    EXPECT_EQ(menu->pos(), window.mapToGlobal(inWindow));
    QStringList labels;
    for (QAction *action : menu->actions())
        labels << action->text();
    EXPECT_EQ(labels, (QStringList{"Keep original name", "Rename", "Change category", "Delete track"}));

    // The last action is "Delete track", and the menu belongs to row 1, so Snare goes and its file
    // leaves the file list: two of each remain.
    menu->actions().back()->trigger();
    menu->close();
    QStringList names;
    for (const auto &t : *container.read(instrumentNotifierProvider).tracks)
        names << t->name;
    EXPECT_EQ(names, (QStringList{"Kick", "Hats"}));
    EXPECT_EQ(container.read(fileProvider).files->size(), 2u);
}

TEST_F(TrackMenuViewTest, RenameFromTheMenuOfASilentTrack_ShowsTheNameField)
{
    const InstrumentRef silent = (*container.read(instrumentNotifierProvider).tracks)[1];
    // An is_silence flag, type others and processed together make Snare a silent track, whose row
    // starts with no name field.
    silent->info = std::make_shared<Json>(Json{{"is_silence", "True"}});
    silent->type = QStringLiteral("others");
    silent->processed = true;
    list->state()->redraw();
    list->refresh();
    ASSERT_EQ(list->findChild<QLineEdit *>(QStringLiteral("trackNameField")), nullptr);

    QPoint at;
    QMenu *menu = openMenuOn(1, &at);
    ASSERT_NE(menu, nullptr);
    QAction *rename = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == QLatin1String("Rename"))
            rename = action;
    }
    ASSERT_NE(rename, nullptr);
    rename->trigger();
    menu->close();
    QLineEdit *field = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        field = list->findChild<QLineEdit *>(QStringLiteral("trackNameField"));
        return field && field->isVisible();
    }, 10000));
    // The field opens holding the text of the track's name controller.
    EXPECT_EQ(field->text(), silent->nameController->text);
}

TEST_F(TrackMenuViewTest, OthersWarning_HasTheToolTipCheckAudioFile)
{
    const InstrumentRef others = (*container.read(instrumentNotifierProvider).tracks)[2];
    others->type = QStringLiteral("others");
    others->processed = true;
    list->state()->redraw();
    list->refresh();
    const QRect row = rowRect(2);
    // The warning rectangle comes from the same row layout the list paints with, so the help event
    // hits the warning icon.
    const QRect warning = layoutTrackRow(row, *others).warning;
    ASSERT_FALSE(warning.isEmpty());

    // A ToolTip help event sent at the warning's centre makes the list show its tooltip, without
    // moving a real mouse.
    QHelpEvent help(QEvent::ToolTip, warning.center(), viewport()->mapToGlobal(warning.center()));
    QCoreApplication::sendEvent(viewport(), &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Check audio file");
    QToolTip::hideText();
}

TEST_F(TrackMenuViewTest, BatchRename_OpensTheDialogOverTheListAndRedrawsAfterIt)
{
    // All three tracks are marked, so the menu offers "Batch rename" instead of "Rename".
    for (const auto &t : *container.read(instrumentNotifierProvider).tracks)
        t->isSelected = true;
    QPoint at;
    QMenu *menu = openMenuOn(0, &at);
    ASSERT_NE(menu, nullptr);
    QAction *batch = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == "Batch rename")
            batch = action;
    }
    ASSERT_NE(batch, nullptr);
    batch->trigger();
    menu->close();
    QDialog *dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QDialog *open : navigatorKey().openDialogs()) {
            if (open->objectName() == "batchRenameDialog")
                dialog = open;
        }
        return dialog != nullptr;
    }, 10000));
    dialog->findChild<QLineEdit *>(QStringLiteral("findField"))->setText(QStringLiteral("a"));
    dialog->findChild<QLineEdit *>(QStringLiteral("replaceField"))->setText(QStringLiteral("o"));
    dialog->findChild<QAbstractButton *>(QStringLiteral("Rename"))->click();
    // The dialog must close after Rename, and the names are read only after that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigatorKey().openDialogs().isEmpty(); }, 10000));
    QStringList names;
    for (const auto &t : *container.read(instrumentNotifierProvider).tracks)
        names << t->name;
    // Find "a", replace "o" gives "snore" and "hots". The expected list also has every name
    // lower-cased, including "kick", which contains no "a".
    EXPECT_EQ(names, (QStringList{"kick", "snore", "hots"}));
}

} // namespace

namespace {

// The list with a row's menu and its "Change category" submenu open; the picture stays in the
// build folder (track_menu.png).
TEST_F(TrackMenuViewTest, RendersTheMenuOverTheList)
{
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, appColor);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    // A second class gives the submenu two entries to measure and draw.
    container.read(instrumentProvider).instruments->push_back(
        std::make_shared<InstrumentClass>("Vocals", 0xFF0000AA, std::make_shared<InstrumentTypeList>()));
    QPoint at;
    QMenu *menu = openMenuOn(1, &at);
    ASSERT_NE(menu, nullptr);
    // The only action with a submenu is "Change category".
    QMenu *submenu = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->menu())
            submenu = action->menu();
    }
    ASSERT_NE(submenu, nullptr);
    menu->setActiveAction(submenu->menuAction());
    // Opens the submenu by hand beside the menu, 4 pixels over its right edge and level with its
    // action, so both popups are exposed for the picture.
    submenu->popup(menu->pos() + QPoint(menu->width() - 4, menu->actionGeometry(submenu->menuAction()).top()));
    waitUntil([&] { return submenu->windowHandle() && submenu->windowHandle()->isExposed(); });
    // Every entry's text fits its row.
    for (QMenu *shown : {menu, submenu}) {
        const QFontMetrics metrics(shown->font());
        for (QAction *action : shown->actions()) {
            if (action->isSeparator())
                continue;
            // '&' marks a mnemonic and is not drawn, so it is removed before the text is measured.
            const QString text = QString(action->text()).remove(QLatin1Char('&'));
            EXPECT_FALSE(text.isEmpty());
            // Each text must be narrower than its action's row, and every character that is not a
            // space must exist in the menu's font.
            EXPECT_LT(metrics.horizontalAdvance(text), shown->actionGeometry(action).width()) << text.toStdString();
            for (const uint character : text.toUcs4())
                EXPECT_TRUE(QChar::isSpace(character) || metrics.inFontUcs4(character)) << text.toStdString();
        }
    }
    // A window grab leaves out popups, which are separate top-level windows, so each popup's own
    // grab is painted at its position mapped into the window.
    QImage image = window.grab().toImage();
    QPainter painter(&image);
    for (QMenu *shown : {menu, submenu})
        painter.drawPixmap(window.mapFromGlobal(shown->pos()), shown->grab());
    painter.end();
    image.save(QStringLiteral(CADRO_BUILD_DIR "/track_menu.png"));
    // Only the submenu is closed here; TearDown closes the menu that is still active.
    submenu->close();
}

} // namespace
