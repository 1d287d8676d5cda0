// The track list on screen: clicks on the rows, rename in place and Cmd+Z through the real key dispatch.

#include "flows/import/wave_forms_state.h"
#include "ui/import/wave_forms.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/string_functions.h"
#include "platform/gui/qt_hot_key_manager.h"
#include "platform/platform.h"
#include "state/providers.h"
#include "support/fake_process_runner.h"
#include "support/log_capture.h"
#include "support/painted_texts.h"
#include "support/qt_printers.h"
#include "support/screen_fixture.h"
#include "support/test_support.h"
#include "ui/controls/app_colors.h"
#include "ui/import/track_row_painter.h"
#include "ui/shell/navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QHelpEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRawFont>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace cadro;
using namespace cadro::test;
using namespace std::chrono_literals;

namespace {

// Fixture that puts three tracks named Kick, Snare and Hats into the instrument notifier, lays a
// WaveForms list over a whole 1100x700 window, and waits until the app is active and the list's
// hot keys hold cmdZ. The tests can then click rows and press keys through the real dispatch.
class TrackListViewTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        // The Qt hot key manager must be installed before list->open(), since the wait at the end
        // of SetUp looks for cmdZ among the keys the list registered.
        platform().setHotKeyManager(std::make_shared<QtHotKeyManager>());
        for (const char *name : {"Kick", "Snare", "Hats"}) {
            // Each track is built from its short name: the name with ".wav", the bare name, one
            // shared color, an empty Json object, the class "drums" and a file under /stems/.
            auto track = std::make_shared<Instrument>(QString::fromLatin1(name) + ".wav", QString::fromLatin1(name), 0xFF3366AA,
                                                      Json::object(), QStringLiteral("drums"),
                                                      makeFile(QStringLiteral("/stems/") + name + ".wav"));
            // Tracks go into the notifier's shared list before the WaveForms is built, so the
            // first refresh already shows three rows plus the footer row.
            container.read(instrumentNotifierProvider).tracks->push_back(track);
        }
        window.resize(1100, 700);
        list = new WaveForms(container, &window);
        list->setGeometry(window.rect());
        window.show();
        // Keys are later sent to the window handle, so the window must be exposed and the
        // application active first; each wait gives up after 20 seconds.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(waitUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }, 20s));
        // state() is null until open() has run, which is why the wait tests it before reading
        // hotKeys().
        list->open();
        ASSERT_TRUE(waitUntil([&] { return list->state() && list->state()->hotKeys().cmdZ.has_value(); }, 20s));
        // The refresh lets the model take in the three tracks before any layout or click is
        // computed.
        list->refresh();
    }

    // Maps a row index straight to the notifier's list with no bounds check, so row must be from 0
    // to size-1.
    InstrumentRef track(int row) { return (*container.read(instrumentNotifierProvider).tracks)[size_t(row)]; }

    // Refreshes first so the row's visualRect matches the current tracks. It then computes the
    // same TrackRowLayout the row painter uses, so clicks land on real parts such as leftInfo,
    // rightInfo, left, more and name.
    TrackRowLayout layoutOf(int row)
    {
        list->refresh();
        return layoutTrackRow(list->view()->visualRect(list->model()->index(row)), *track(row));
    }

    QWidget *viewport() { return list->view()->viewport(); }

    // One character per row for rows 0..2 only: 'x' when isSelected is set, '.' otherwise. With
    // only the third row marked the result is "..x".
    QString marks()
    {
        QString out;
        for (int row = 0; row < 3; ++row)
            out += track(row)->isSelected ? QLatin1Char('x') : QLatin1Char('.');
        return out;
    }

    // Members are destroyed in reverse order, so window, and the list it owns as a child, go
    // before container. log outlives them all, so it can still be dumped on failure.
    LogCapture log;
    AppContainer container;
    QWidget window;
    // Owned by window as a Qt child; the fixture never deletes it.
    WaveForms *list = nullptr;
};

// Plain click on row 2 gives "..x". Shift-click on row 0 extends the range to rows 0..2, giving
// "xxx". Ctrl-click on row 1 toggles only that row off, giving "x.x".
TEST_F(TrackListViewTest, Clicks_MarkRowsWithTheModifiersOfTheClickAndOutsideClears)
{
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, layoutOf(2).leftInfo.center());
    EXPECT_EQ(marks(), "..x");
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ShiftModifier, layoutOf(0).rightInfo.center());
    EXPECT_EQ(marks(), "xxx");
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ControlModifier, layoutOf(1).left.center());
    EXPECT_EQ(marks(), "x.x");
    // The row's own controls leave the marks alone.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, layoutOf(1).more.center());
    EXPECT_EQ(marks(), "x.x");
    // The more button opens a popup instead of marking the row. Closing it keeps the next click
    // from being taken by the open popup rather than reaching the viewport.
    QWidget *menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr) << "the more button opens the track menu";
    EXPECT_EQ(menu->objectName(), "trackMenu");
    menu->close();
    // Below the footer: outside every row.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, viewport()->height() - 5));
    EXPECT_EQ(marks(), "...");
}

TEST_F(TrackListViewTest, Rename_TypedLettersWalkBackOneCmdZAtATimeThenTheOldName)
{
    // The double click on the name area is what opens the in-place rename field for row 0.
    QTest::mouseDClick(viewport(), Qt::LeftButton, Qt::NoModifier, layoutOf(0).name.center());
    QLineEdit *field = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        field = list->findChild<QLineEdit *>(QStringLiteral("trackNameField"));
        // Focus plus a selected text of exactly "Kick" shows the field opened with the whole old
        // name selected, so the first typed letter replaces it.
        return field && field->hasFocus() && field->selectedText() == QLatin1String("Kick");
    }, 20s)) << log.dump();
    // selected is the rename flag, separate from the isSelected mark: it stays true while the name
    // field is open and is expected false again after Return.
    EXPECT_TRUE(track(0)->selected);

    QTest::keyClicks(field, QStringLiteral("Bass"));
    EXPECT_EQ(track(0)->name, "Bass");
    // Four letters typed give four history entries, one per letter: "B", "Ba", "Bas", "Bass". The
    // four Cmd+Z below walk those back.
    EXPECT_EQ(container.read(instrumentNotifierProvider).history.size(), 4u);

    // Cmd+Z goes to the window, where the key dispatch takes it before the field.
    QStringList seen;
    // Each turn notes the history size, sends Ctrl+Z to the window handle, waits for the size to
    // drop, and only then reads the field. Bass becomes Bas, Ba, B and finally the old name Kick.
    for (int i = 0; i < 4; ++i) {
        const size_t before = container.read(instrumentNotifierProvider).history.size();
        QTest::keyClick(window.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return container.read(instrumentNotifierProvider).history.size() < before; }, 20s));
        seen << field->text();
    }
    EXPECT_EQ(seen, (QStringList{"Bas", "Ba", "B", "Kick"}));
    EXPECT_EQ(track(0)->name, "Kick");

    // Return ends rename mode; the field goes.
    QTest::keyClicks(field, QStringLiteral("Bd"));
    QTest::keyClick(field, Qt::Key_Return);
    // The field is destroyed asynchronously, so the test polls for it to be gone rather than
    // checking at once.
    ASSERT_TRUE(waitUntil([&] { return !list->findChild<QLineEdit *>(QStringLiteral("trackNameField")); }, 20s));
    EXPECT_FALSE(track(0)->selected);
}

TEST_F(TrackListViewTest, Rename_ADoubleClickThroughTheWindowMarksNothingSoTheNameStaysAsTyped)
{
    // Through the window, as the window system delivers it: press, release, then the double click.
    const QPoint name = viewport()->mapTo(&window, layoutOf(1).name.center());
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, name);
    QLineEdit *field = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        field = list->findChild<QLineEdit *>(QStringLiteral("trackNameField"));
        return field && field->hasFocus() && field->selectedText() == QLatin1String("Snare");
    }, 20s)) << log.dump();
    // The first click's row click waits out the length of a double click; the double click dropped
    // it, so nothing is left that could still mark the row.
    auto *rows = list->findChild<QListView *>(QStringLiteral("trackRows"));
    ASSERT_NE(rows, nullptr);
    for (const QTimer *pending : rows->findChildren<QTimer *>(Qt::FindDirectChildrenOnly))
        EXPECT_FALSE(pending->isActive()) << "a click still pending";
    EXPECT_EQ(marks(), "...");

    // "Rim" replaces the selected "Snare" entirely, and Return commits it as row 1's name without
    // marking any row.
    QTest::keyClicks(field, QStringLiteral("Rim"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !list->findChild<QLineEdit *>(QStringLiteral("trackNameField")); }, 20s));
    EXPECT_EQ(track(1)->name, "Rim");
    EXPECT_EQ(marks(), "...");

    // A single click on the name area is still a click on the row, once no second click came.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, viewport()->mapTo(&window, layoutOf(2).name.center()));
    EXPECT_TRUE(waitUntil([&] { return marks() == QLatin1String("..x"); }, 20s)) << marks().toStdString();
}

// The list as a screen of the navigator, where the dialogs it opens are drawn inside the window.
class TrackListDialogKeysTest : public ScreenFixture
{
protected:
    // Like the other fixture, but the tracks are marked processed and the list sits in the screen
    // that showScreensIn creates inside a QStackedWidget. Dialogs the list opens then show up in
    // navigatorKey().openDialogs().
    void SetUp() override
    {
        platform().setHotKeyManager(std::make_shared<QtHotKeyManager>());
        for (const char *name : {"Kick", "Snare", "Hats"}) {
            auto track = std::make_shared<Instrument>(QString::fromLatin1(name) + ".wav", QString::fromLatin1(name), 0xFF3366AA,
                                                      Json::object(), QStringLiteral("drums"),
                                                      makeFile(QStringLiteral("/stems/") + name + ".wav"));
            track->processed = true;
            container.read(instrumentNotifierProvider).tracks->push_back(track);
        }
        window.resize(1100, 800);
        stack = new QStackedWidget(&window);
        stack->resize(window.size());
        // showScreensIn returns the widget that serves as the list's parent screen inside the
        // stack.
        QWidget *screen = showScreensIn(*stack);
        list = new WaveForms(container, screen);
        list->setGeometry(0, 0, 1100, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        // This fixture waits for the window itself to be active, not the whole application.
        ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }, 20s));
        list->open();
        ASSERT_TRUE(waitUntil([&] { return list->state() && list->state()->hotKeys().cmdZ.has_value(); }, 20s));
    }

    InstrumentRef track(int row) { return (*container.read(instrumentNotifierProvider).tracks)[size_t(row)]; }
    QString marks()
    {
        QString out;
        for (int row = 0; row < 3; ++row)
            out += track(row)->isSelected ? QLatin1Char('x') : QLatin1Char('.');
        return out;
    }
    // Keys go to the window handle with Ctrl by default, so each press takes the same path as a
    // real key press, shortcut dispatch included.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QTest::keyClick(window.windowHandle(), key, modifiers);
    }

    // Same destruction order as the other fixture: window and its children go before container,
    // and log outlives both.
    LogCapture log;
    AppContainer container;
    QWidget window;
    QStackedWidget *stack = nullptr;
    WaveForms *list = nullptr;
};

// With row 0 marked and a list rename already done, Ctrl+A and Ctrl+Z inside the batch rename's
// find field must act on the field alone. Ctrl+Shift+S must open nothing, and the list must answer
// Ctrl+A again once the dialog is gone.
TEST_F(TrackListDialogKeysTest, BatchRenameFindField_KeepsCmdAAndCmdZAndTheListsKeysWaitBehindTheDialog)
{
    track(0)->isSelected = true;
    // The rename puts an undoable list change in place. history is read after it, so the check
    // after Ctrl+Z proves no entry was added or taken.
    list->state()->rename().edit(track(1), QStringLiteral("Snare 2"));
    const size_t history = container.read(instrumentNotifierProvider).history.size();

    bool closed = false;
    // detach runs the batch rename task with list as context and sets closed when it finishes. The
    // test waits on that flag after rejecting the dialog.
    detach(list->state()->batchRenameTracks(), list, [&] { closed = true; });
    QDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        const QList<QDialog *> open = navigatorKey().openDialogs();
        // Only the first open dialog is taken; the dialog count check later in the test expects it
        // to be the only one.
        dialog = open.isEmpty() ? nullptr : open.first();
        return dialog != nullptr;
    }, 20s));
    auto *find = dialog->findChild<QLineEdit *>(QStringLiteral("findField"));
    ASSERT_NE(find, nullptr);
    // Focus is set and then awaited so the typed letters and the Ctrl keys reach the find field.
    find->setFocus();
    ASSERT_TRUE(waitUntil([&] { return find->hasFocus(); }, 20s));
    QTest::keyClicks(find, QStringLiteral("Kic"));

    press(Qt::Key_A);
    EXPECT_EQ(find->selectedText(), "Kic") << "the field selects its own text";
    EXPECT_EQ(marks(), "x..") << "no mark changes";

    // Moves the cursor to the end without selecting, dropping the selection that Ctrl+A made
    // before the undo.
    find->end(false);
    press(Qt::Key_Z);
    // The field's own undo takes all three typed letters back in one step, leaving it empty.
    EXPECT_EQ(find->text(), "") << "the field's own undo takes its typing back";
    EXPECT_EQ(track(1)->name, "Snare 2") << "the list's rename stays";
    EXPECT_EQ(container.read(instrumentNotifierProvider).history.size(), history);

    press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    // Gives any dialog the shortcut might open a chance to be created before the dialogs are
    // counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(navigatorKey().openDialogs().size(), 1) << "no settings dialog over the rename";

    // Once the dialog is gone the list has its keys again.
    dialog->reject();
    ASSERT_TRUE(waitUntil([&] { return closed; }, 20s));
    ASSERT_TRUE(waitUntil([&] { return navigatorKey().openDialogs().isEmpty(); }, 20s));
    // Focus goes back to the view so the next Ctrl+A reaches the list's dispatch, which marks all
    // three rows.
    list->view()->setFocus();
    press(Qt::Key_A);
    EXPECT_TRUE(waitUntil([&] { return marks() == QLatin1String("xxx"); }, 20s)) << marks().toStdString();
}

// "Import more tracks" rides on the list's last row: it must follow that row as tracks arrive,
// rows open and the list is resized, never lying across a track.
// The bottom bar's button starts the queue flow and shows what it answers: without an open
// session, the failure in red, and the list stays as it was.
TEST_F(TrackListViewTest, AddToQueue_WithoutASessionTheButtonShowsTheFailureAndTheListStays)
{
    // The fake runner answers every process call with exit code 0 and empty output, so no real
    // process starts.
    auto processes = std::make_shared<FakeProcessRunner>();
    processes->setDefaultResult({0, {}, {}});
    platform().setProcessRunner(processes);
    for (int row = 0; row < 3; ++row)
        track(row)->processed = true;
    // All tracks are processed and a running DAW is set before the refresh, so the bottom bar
    // offers the "Add to queue" button.
    container.read(utilityStatesProvider).runningDaw = RunningDaws::ProTools;
    list->refresh();
    auto *button = list->findChild<QAbstractButton *>(QStringLiteral("Add to queue"));
    ASSERT_NE(button, nullptr);
    // The navigator depth is recorded so the test can check that the failure pushed no screen.
    const auto depth = navigatorKey().depth();
    QTest::mouseClick(button, Qt::LeftButton);

    QLabel *text = nullptr;
    // The message is the first QLabel inside the snack bar. This wait uses waitUntil's default
    // timeout.
    ASSERT_TRUE(waitUntil([&] {
        QWidget *bar = navigatorKey().snackBar();
        text = bar ? bar->findChild<QLabel *>() : nullptr;
        return text != nullptr;
    })) << log.dump();
    EXPECT_EQ(text->text(), "Failed to add session to queue: no open session to queue");
    // The red fill is checked through the bar's style sheet, which must contain failedFill written
    // as #AARRGGBB.
    EXPECT_TRUE(navigatorKey().snackBar()->styleSheet().contains(failedFill.name(QColor::HexArgb)));
    EXPECT_TRUE(container.read(importSessionStateProvider).sessions->empty());
    EXPECT_EQ(container.read(instrumentNotifierProvider).tracks->size(), 3u);
    EXPECT_EQ(navigatorKey().depth(), depth);
}

TEST_F(TrackListViewTest, Footer_StaysBelowTheLastTrackAsRowsGrowOpenAndTheListShrinks)
{
    // Each check refreshes and processes events so index widgets are placed. The footer is the
    // index widget at row == track count, one past the last track. No track rect may touch it, its
    // top must lie below the last row's bottom, and both named parts must fit inside it.
    auto check = [&](const char *step) {
        SCOPED_TRACE(step);
        list->refresh();
        QCoreApplication::processEvents();
        const int rows = int(container.read(instrumentNotifierProvider).tracks->size());
        QWidget *footer = list->view()->indexWidget(list->model()->index(rows));
        ASSERT_NE(footer, nullptr);
        EXPECT_EQ(footer->objectName(), QStringLiteral("trackFooter"));
        ASSERT_TRUE(footer->isVisible());
        const QRect footerRect = footer->geometry();
        for (int row = 0; row < rows; ++row) {
            const QRect rowRect = list->view()->visualRect(list->model()->index(row));
            EXPECT_FALSE(rowRect.intersects(footerRect)) << "row " << row << " at " << rowRect.top() << ".." << rowRect.bottom()
                                                         << ", footer at " << footerRect.top() << ".." << footerRect.bottom();
        }
        const QRect last = list->view()->visualRect(list->model()->index(rows - 1));
        EXPECT_GT(footerRect.top(), last.bottom());
        for (const char *name : {"Import more tracks", "or drag and drop here"}) {
            auto *part = footer->findChild<QWidget *>(QString::fromLatin1(name));
            ASSERT_NE(part, nullptr) << name;
            // QRect(part->pos(), part->size()) is the part's geometry in footer coordinates, the
            // same space as footer->rect().
            EXPECT_TRUE(footer->rect().contains(QRect(part->pos(), part->size()))) << name;
        }
    };
    check("first rows");
    // Two more tracks take the list from three rows to five before the second check.
    for (const char *name : {"Bass", "Keys"}) {
        container.read(instrumentNotifierProvider).tracks->push_back(std::make_shared<Instrument>(
            QString::fromLatin1(name) + ".wav", QString::fromLatin1(name), 0xFF3366AA, Json::object(), QStringLiteral("bass"),
            makeFile(QStringLiteral("/stems/") + name + ".wav")));
    }
    check("two more tracks");
    // Rows 0 and 3 are opened, then row 0 is closed again, each change followed by a check.
    track(0)->isopened = true;
    track(3)->isopened = true;
    check("rows opened");
    track(0)->isopened = false;
    check("a row closed again");
    // Both the window and the list are shrunk, since the list's geometry is set from the window
    // rect and not updated on its own.
    window.resize(771, 400);
    list->setGeometry(window.rect());
    check("smaller list");
}

// A drop places each answered track among the others, often in a new list: the rows follow the
// list while the row widgets stay (no reset per frame), and any larger reorder still lands right.
TEST_F(TrackListViewTest, Rows_FollowPlacementsInsertionsAndRemovalsAndKeepTheRowWidgets)
{
    InstrumentNotifier &notifier = container.read(instrumentNotifierProvider);
    int serial = 0;
    // Each call makes a new track named "Track N" from the running serial, so the tracks stay
    // distinct and serial counts how many were made.
    const auto fresh = [&] {
        const QString name = QStringLiteral("Track %1").arg(++serial);
        return std::make_shared<Instrument>(name + ".wav", name, 0xFF3366AA, Json::object(), QStringLiteral("drums"),
                                            makeFile(QStringLiteral("/stems/") + name + ".wav"));
    };
    // Nine tracks in all. Row 4 is now "Track 2", whose selected flag keeps a persistent name
    // editor open through the steps.
    for (int i = 0; i < 6; ++i)
        notifier.tracks->push_back(fresh());
    track(4)->selected = true; // its name field is open
    list->refresh();
    int resets = 0;
    // Connected after the refresh, so only resets caused by the steps are counted.
    QObject::connect(list->model(), &QAbstractItemModel::modelReset, list, [&] { ++resets; });

    struct Step
    {
        // what names the step for SCOPED_TRACE; change builds the next list from the current one;
        // reset says whether a model reset is expected.
        const char *what;
        std::function<InstrumentList(const InstrumentList &)> change;
        bool reset;
    };
    // Removes the element at from, then inserts it at to, counted in the shortened list. moved(l,
    // 1, 7) lifts row 1 out and puts it at row 7 of the result.
    const auto moved = [](const InstrumentList &l, size_t from, size_t to) {
        InstrumentList out = l;
        const InstrumentRef t = out[from];
        out.erase(out.begin() + std::ptrdiff_t(from));
        out.insert(out.begin() + std::ptrdiff_t(to), t);
        return out;
    };
    const std::vector<Step> steps{
        {"one added at the end", [&](const InstrumentList &l) { auto out = l; out.push_back(fresh()); return out; }, false},
        {"one placed at the top", [&](const InstrumentList &l) { auto out = l; out.insert(out.begin(), fresh()); return out; }, false},
        {"two placed apart", [&](const InstrumentList &l) {
             // Inserting at 3 before 1 leaves the first new track at index 4 and the second at
             // index 1. The sizes go 9, 10, 11, 13.
             auto out = l;
             out.insert(out.begin() + 3, fresh());
             out.insert(out.begin() + 1, fresh());
             return out;
         }, false},
        {"an answered track moves down", [&](const InstrumentList &l) { return moved(l, 1, 7); }, false},
        {"one moves up and one is added", [&](const InstrumentList &l) {
             auto out = moved(l, 8, 0);
             out.insert(out.begin() + 5, fresh());
             return out;
         }, false},
        {"the selected one moves", [&](const InstrumentList &l) {
             // Finds the track whose name field is open and moves it to the top, so its editor
             // must follow it to row 0.
             const auto at = size_t(std::find_if(l.begin(), l.end(), [](const InstrumentRef &t) { return t->selected; }) - l.begin());
             return moved(l, at, 0);
         }, false},
        {"two leave", [&](const InstrumentList &l) {
             // Erasing index 6 before index 2 keeps index 2 pointing at the original element; 14
             // tracks become 12.
             auto out = l;
             out.erase(out.begin() + 6);
             out.erase(out.begin() + 2);
             return out;
         }, false},
        {"the same rows", [&](const InstrumentList &l) { return l; }, false},
        {"reversed", [&](const InstrumentList &l) { return InstrumentList(l.rbegin(), l.rend()); }, false},
        {"all new", [&](const InstrumentList &l) {
             InstrumentList out;
             for (size_t i = 0; i < l.size(); ++i)
                 out.push_back(fresh());
             return out;
         }, false},
        {"emptied", [&](const InstrumentList &) { return InstrumentList(); }, false},
        {"forty from none", [&](const InstrumentList &) {
             InstrumentList out;
             for (int i = 0; i < 40; ++i)
                 out.push_back(fresh());
             return out;
         }, true},
        {"the forty reversed", [&](const InstrumentList &l) { return InstrumentList(l.rbegin(), l.rend()); }, true},
        {"two instead of forty", [&](const InstrumentList &) { return InstrumentList{fresh(), fresh()}; }, true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        const int rows = list->model()->rowCount();
        // The footer is always the model's last row, so rows-1 is its index before the change.
        QWidget *footer = list->view()->indexWidget(list->model()->index(rows - 1));
        ASSERT_NE(footer, nullptr);
        // change may call fresh, which raises serial before the parity below is read.
        const InstrumentList next = step.change(*notifier.tracks);
        // Half of the steps in a new list, as the placement makes them; the others in place.
        if (serial % 2)
            notifier.tracks = std::make_shared<InstrumentList>(next);
        else
            *notifier.tracks = next;
        const int resetsBefore = resets;
        list->refresh();
        QCoreApplication::processEvents();
        // The model always has one row more than there are tracks: the footer.
        ASSERT_EQ(list->model()->rowCount(), int(next.size()) + 1);
        for (int row = 0; row < int(next.size()); ++row) {
            EXPECT_EQ(list->model()->track(row), next[size_t(row)]) << "row " << row;
            // An editor is open on a row exactly when that row's track has selected set, so the
            // open name field follows its track through every move.
            EXPECT_EQ(list->view()->isPersistentEditorOpen(list->model()->index(row)), next[size_t(row)]->selected)
                << "row " << row;
        }
        EXPECT_TRUE(list->model()->isFooter(int(next.size())));
        QWidget *footerNow = list->view()->indexWidget(list->model()->index(int(next.size())));
        ASSERT_NE(footerNow, nullptr);
        EXPECT_EQ(footerNow->objectName(), QStringLiteral("trackFooter"));
        // Only the three steps marked true may reset the model; every other step must arrive as
        // row changes, and then the footer widget must be the same object.
        EXPECT_EQ(resets > resetsBefore, step.reset);
        if (!step.reset)
            EXPECT_EQ(footerNow, footer) << "the footer was made again";
        // After "emptied" there is no last track to compare the footer with.
        if (!next.empty()) {
            const QRect last = list->view()->visualRect(list->model()->index(int(next.size()) - 1));
            EXPECT_GT(footerNow->geometry().top(), last.bottom());
        }
    }
}

// At the app window's size a long stem name is shortened in its middle, keeping the end that tells
// takes apart, on both cards and within them, and a tool tip over it shows it whole; a class name
// the line has room for is shown whole.
TEST_F(TrackListViewTest, Names_ALongNameShortenedInItsMiddleAndWholeInItsToolTip)
{
    const QString stem = QStringLiteral("Final Mix 2024-03-17 Drum Room Overheads Through The Parallel Bus - Snare Bottom Mic.wav");
    const QString name = QStringLiteral("Final Mix 2024-03-17 Drum Room Overheads Through The Parallel Bus - Snare Bottom Mic");
    *container.read(instrumentProvider).instruments = {std::make_shared<InstrumentClass>(
        "Keyboards", 0xFFB02AB0, std::make_shared<InstrumentTypeList>(InstrumentTypeList{std::make_shared<InstrumentType>("keys", "Keys")}))};
    // Row 0 gets a file name and a track name too long for the 771-wide window, and a type whose
    // class "Keyboards" is short enough to show whole.
    const InstrumentRef long_ = track(0);
    long_->oldName = stem;
    long_->name = name;
    long_->instrumentType = QStringLiteral("keys");
    long_->processed = true;
    *long_->info = Json{{"channels", 1}, {"sample_rate", 48000}, {"bit_depth", 24}};
    window.resize(771, 700);
    list->setGeometry(window.rect());
    // The layout is taken before processEvents, so the paint that follows uses the new size and
    // the long names.
    const TrackRowLayout l = layoutOf(0);
    QCoreApplication::processEvents();

    QStringList row;
    // Texts outside both cards are skipped. Every text that overlaps a card must lie wholly within
    // the left or the right one.
    for (const PaintedText &text : paintedTexts(*viewport())) {
        if (!text.place.intersects(QRectF(l.left.united(l.right))))
            continue;
        row << text.text;
        const bool inACard = QRectF(l.left).contains(text.place) || QRectF(l.right).contains(text.place);
        EXPECT_TRUE(inACard) << text.text.toStdString() << " drawn past its card";
    }
    const auto drawn = [&](const std::function<bool(const QString &)> &is) { return std::any_of(row.begin(), row.end(), is); };
    // U+2026 is the ellipsis. Both names keep their start "Final Mix" and their end, ".wav" for
    // the file and "Bottom Mic" for the track, so only the middle is cut.
    EXPECT_TRUE(drawn([](const QString &t) { return t.startsWith(QStringLiteral("Final Mix")) && t.contains(QChar(0x2026)) && t.endsWith(QStringLiteral("Mic.wav")); }))
        << row.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(drawn([](const QString &t) { return t.startsWith(QStringLiteral("Final Mix")) && t.contains(QChar(0x2026)) && t.endsWith(QStringLiteral("Bottom Mic")); }))
        << row.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(row.contains(QStringLiteral("Keyboards"))) << row.join(QStringLiteral(" | ")).toStdString();

    const QRect rowRect = list->view()->visualRect(list->model()->index(0));
    // trackRowNames gives the areas where each name is drawn. A ToolTip help event at each area's
    // center must show the full string.
    const TrackRowNames names = trackRowNames(rowRect, *long_, viewport()->font(), window.width());
    for (const auto &[area, whole] : {std::pair{names.fileNameArea, stem}, std::pair{names.nameArea, name}}) {
        QHelpEvent help(QEvent::ToolTip, area.center(), viewport()->mapToGlobal(area.center()));
        QApplication::sendEvent(viewport(), &help);
        EXPECT_EQ(QToolTip::text(), whole);
    }
    // Hides the tool tip so it does not stay on screen after the test.
    QToolTip::hideText();
}

// A row shows the file's and the track's names without control or bidirectional characters:
// after U+202E the rest of a name would show turned around. The file keeps its name.
TEST_F(TrackListViewTest, Names_ShownWithoutControlOrBidiCharacters)
{
    // The file name holds CR, tab and U+202E. Shown, it must read "LeadVox2.wav", while oldName
    // keeps the raw string.
    const QString file = QStringLiteral("Lead\rVox\t\u202E2.wav");
    const InstrumentRef shown = track(0);
    shown->oldName = file;
    // U+2066 and U+2069 wrap the display name along with a CR; shown, only "LeadVox" may be left.
    shown->name = QStringLiteral("\u2066Lead\rVox\u2069");
    shown->instrumentType = QStringLiteral("kick");
    shown->processed = true;
    // Called for its refresh only. repaint then paints at once, so paintedTexts sees the new
    // names.
    layoutOf(0);
    viewport()->repaint();

    QStringList row;
    for (const PaintedText &text : paintedTexts(*viewport()))
        row << text.text;
    EXPECT_TRUE(row.contains(QStringLiteral("LeadVox2.wav"))) << row.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(row.contains(QStringLiteral("LeadVox"))) << row.join(QStringLiteral(" | ")).toStdString();
    // cleanTrackName must leave every painted text unchanged, which holds only if no control or
    // bidi character was drawn.
    for (const QString &text : row)
        EXPECT_EQ(text, cleanTrackName(text)) << text.toStdString();
    const TrackRowNames names = trackRowNames(list->view()->visualRect(list->model()->index(0)), *shown, viewport()->font(), window.width());
    EXPECT_EQ(names.fileName, QStringLiteral("LeadVox2.wav"));
    EXPECT_EQ(names.name, QStringLiteral("LeadVox"));
    EXPECT_EQ(shown->oldName, file);
}

// A file name in Japanese or with emoji shows its letters, not empty boxes: with the app's face
// a Latin-only one, some face of the list's font still has each of them.
TEST_F(TrackListViewTest, Names_EveryCharacterOfAJapaneseOrEmojiNameHasAFaceInTheList)
{
    // A face assumed to have Latin letters only. The assertion below stops the test if it has the
    // Japanese letters after all.
    const QFont latinOnly(QStringLiteral("DejaVu Sans"));
    // Each face by itself: the font's own fallback would answer for faces it found elsewhere.
    auto faceHas = [](const QFont &font, const QString &family, uint ucs4) {
        QFont face(font);
        face.setFamilies({family});
        return QRawFont::fromFont(face).supportsCharacter(ucs4);
    };
    ASSERT_FALSE(faceHas(latinOnly, latinOnly.family(), 0x30C9)) << "the app's own face lacks the letters";
    const QFont appFont = QApplication::font();
    // The app font is latin-only just while `other` is built and is restored right after, so later
    // tests keep the usual font.
    QApplication::setFont(latinOnly);
    WaveForms other(container);
    QApplication::setFont(appFont);
    const QFont font = other.view()->viewport()->font();
    const QStringList families = font.families();
    for (const QString &name : {QStringLiteral("ドラム ループ"), QStringLiteral("鼓 킥 \U0001F941 Kick"), QStringLiteral("Vox \U0001F3A4")}) {
        // toUcs4 yields whole code points, so an emoji beyond U+FFFF is checked as one character,
        // not as two surrogates.
        for (const uint ucs4 : name.toUcs4()) {
            if (QChar::isSpace(ucs4))
                continue;
            // A character counts as covered if any single family in the viewport font's list has
            // it.
            const bool covered = std::any_of(families.begin(), families.end(),
                                             [&](const QString &family) { return faceHas(font, family, ucs4); });
            EXPECT_TRUE(covered) << "U+" << QString::number(ucs4, 16).toUpper().toStdString() << " in "
                                 << families.join(QStringLiteral(", ")).toStdString();
        }
    }
}

} // namespace

namespace {

TEST_F(TrackListViewTest, ProgressLine_DeadCompanionText_ShowsWholeBesideTheButtons)
{
    // processing is on and the companion is marked as not answering, so the progress line shows
    // companionNotAnsweringText.
    auto &flow = container.read(importStateFlowProvider);
    flow.processing = true;
    flow.setCompanionAnswering(false);
    // At widths 1100, 900 and 700 the message must show in full and overlap no visible button in
    // the bottom bar.
    for (const int width : {1100, 900, 700}) {
        SCOPED_TRACE(width);
        window.resize(width, 700);
        list->setGeometry(window.rect());
        list->refresh();
        QCoreApplication::processEvents();
        auto *line = list->findChild<QLabel *>(QStringLiteral("progressLine"));
        ASSERT_TRUE(line);
        EXPECT_EQ(line->text(), companionNotAnsweringText());
        // heightForWidth gives the height the wrapped text needs at the label's width; any less
        // and lines are cut off.
        EXPECT_GE(line->height(), line->heightForWidth(line->width())) << "the line is cut";
        // The label and the buttons are compared in window coordinates, since they have different
        // parents.
        const QRect lineRect(line->mapTo(&window, QPoint()), line->size());
        for (QAbstractButton *button : list->findChild<QWidget *>(QStringLiteral("trackBottomBar"))->findChildren<QAbstractButton *>()) {
            if (button->isVisible())
                EXPECT_FALSE(lineRect.intersects(QRect(button->mapTo(&window, QPoint()), button->size()))) << button->objectName().toStdString();
        }
        // One image per width is saved under CADRO_BUILD_DIR; nothing checks it, and it is kept
        // only to look at afterwards.
        window.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/track_list_companion_%1.png").arg(width));
    }
}

} // namespace
