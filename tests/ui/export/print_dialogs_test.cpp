// The print track picker, the add/edit print dialog and the print settings dialog: their rules
// as tables, and what each dialog shows (screenshots in the build folder).
#include "ui/export/add_or_edit_print_dialog.h"
#include "ui/export/print_settings_dialog.h"
#include "ui/export/print_picker_parts.h"
#include "ui/export/print_track_picker.h"

#include "core/app_container.h"
#include "core/async.h"
#include "daw/export_queue_packing.h"
#include "core/export/location_model.h"
#include "daw/session_packing.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/export_settings_storage.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_checkbox.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/settings/export_settings_dialog.h"
#include "ui/settings/output_choosers.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"

#include "support/control_checks.h"
#include "support/fake_platform.h"
#include "support/fake_process_runner.h"
#include "support/log_capture.h"
#include "support/painted_texts.h"
#include "support/print_session.h"
#include "support/quiet_session_dialogs.h"
#include "support/render_checks.h"
#include "support/screen_fixture.h"
#include "support/test_support.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace cadro;
using namespace cadro::test;

namespace {

// Looks through the navigator's open dialogs for the first one with this object name and returns
// it cast to T. It gives nullptr when no such dialog is open or when qobject_cast finds it is not
// a T. Tests use it both to wait for a dialog to open and to wait for it to close.
template<typename T = QDialog>
T *openNamed(const char *name)
{
    for (QDialog *dialog : navigatorKey().openDialogs()) {
        if (dialog->objectName() == QLatin1String(name))
            return qobject_cast<T *>(dialog);
    }
    return nullptr;
}

class PrintDialogsTest : public ScreenFixture
{
protected:
    // The file dialogs are fakes. The export output chooser's read is a task that ends at once, so
    // no dialog that shows outputs starts a real read.
    void SetUp() override
    {
        platform().setFileDialogs(fileDialogs);
        container.read(outputChooserServicesProvider).getOutputsExport = [](AppContainer &) -> QCoro::Task<> { co_return; };
        window.resize(1100, 900);
        window.setAutoFillBackground(true);
        // The window is painted with the app colour, so the screenshots have the app's background
        // behind the dialogs and not the platform default.
        QPalette background = window.palette();
        background.setColor(QPalette::Window, appColor);
        window.setPalette(background);
        // The stack's parent is the window, which destroys it. The fixture keeps only a plain
        // pointer and never deletes it.
        stack = new QStackedWidget(&window);
        stack->resize(window.size());
        showScreensIn(*stack);
        window.show();
    }
    ExportDataModel &model() { return container.read(exportProvider); }
    UtilityStates &flags() { return container.read(utilityStatesProvider); }
    ExportLocalData &committed() { return container.read(exportCategoriesProvider); }

    void givenSession() { givenPrintSession(container); }
    /** A print selected to bounce, as "Set parameters" needs before the print settings open. */
    void givenSelectedPrint()
    {
        // The id is the current number of prints, so each call gives the next id. The print is
        // named "Mix", has a stereo format and no tracks.
        auto print = std::make_shared<PrintModel>(int(model().prints.size()), "Mix",
                                                  std::make_shared<FormatModel>(Channel::stereo, false), TrackList{}, true);
        print->selected = true;
        model().prints.push_back(print);
    }
    void givenCategories(int count) { givenExportCategories(container, count); }
    /** Every program the dialogs start (the DAW's reads) answers at once, with nothing. */
    void givenQuietProcesses()
    {
        // Every program started answers with this default result, so nothing real runs.
        auto processes = std::make_shared<FakeProcessRunner>();
        processes->setDefaultResult({0, {}, {}});
        platform().setProcessRunner(processes);
    }
    /** Pro Tools runs, quietly, with "Song" open. */
    void givenProToolsSong()
    {
        givenQuietProcesses();
        flags().runningDaw = RunningDaws::ProTools;
        flags().currentDaw = Daw::ProTools;
        container.read(sessionInfoProvider).sessionName = QStringLiteral("Song");
        container.read(sessionInfoProvider).sessionPath = QStringLiteral("/Sessions/Song.ptx");
    }
    // Names of the selected tracks in the print's own track order. The expected lists in the tests
    // are written in that order.
    static QStringList selectedNames(const PrintModel &print)
    {
        QStringList names;
        for (const TrackRef &t : print.tracks)
            if (t->selected)
                names.append(t->name);
        return names;
    }
    // Returns the first track with that name, or nullptr. The tests use the result directly, so
    // the name must be in the print.
    TrackRef trackOf(const PrintModel &print, const QString &name)
    {
        for (const TrackRef &t : print.tracks)
            if (t->name == name)
                return t;
        return nullptr;
    }
    // Deferred deletes are flushed first, so widgets replaced by a rebuild are not checked. A
    // fault that outlasts the wait is reported by the two checks. The grab takes the dialog itself
    // when it is a window, and otherwise its top-level window.
    void shot(QWidget *dialog, const char *file)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Laid out and readable: what the picture must show (a fault stays and fails below).
        waitUntil([&] { return unreadableParts(*dialog).isEmpty(); });
        EXPECT_EQ(unreadableParts(*dialog), QStringList{}) << file;
        EXPECT_EQ(mismatchedControls(*dialog), QStringList{}) << file;
        (dialog->isWindow() ? dialog : dialog->window())->grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/") + QString::fromLatin1(file));
    }

    // Declared first, so it is destroyed last, after the window and the container have gone.
    ScopedPreferences preferences;
    std::shared_ptr<FakeFileDialogs> fileDialogs = std::make_shared<FakeFileDialogs>();
    // Before the window: the dialogs' choosers read it while they are destroyed.
    AppContainer container;
    QWidget window;
    // Set in SetUp; the window owns it.
    QStackedWidget *stack = nullptr;
};

// ---- track picker ----

TEST_F(PrintDialogsTest, Picker_TracksHeaderPinnedFromCategoryCountTimes40Plus50)
{
    givenSession();
    givenCategories(5);
    StickyHeadersListScreenState state(newPrintFor(container), true, container);
    // With five categories the threshold is 5 × 40 + 50 = 250, the offset at which the tracks
    // header pins.
    EXPECT_EQ(state.pinThreshold(), 250);
    struct Step
    {
        int offset;
        bool pinned;
        bool changed;
    };
    // onScroll reports true only when the pinned state flips. 249 stays unpinned, 250 pins
    // (changed), 400 stays pinned (unchanged), and going back to 249 unpins (changed).
    for (const Step &s : QList<Step>{{0, false, false}, {249, false, false}, {250, true, true}, {400, true, false}, {249, false, true}}) {
        SCOPED_TRACE(s.offset);
        EXPECT_EQ(state.onScroll(s.offset), s.changed);
        EXPECT_EQ(state.isTracksHeaderPinned(), s.pinned);
    }
}

TEST_F(PrintDialogsTest, Picker_ShiftSelectsByPositionInTheFullList_AlsoUnderAFilter)
{
    givenSession();
    struct Case
    {
        const char *what;
        QString filter;
        QStringList before;
        QString clicked;
        QStringList after;
    };
    // The range runs from the first selected track by position to the clicked one. With T2 and T6
    // selected, a click on T9 selects T2 through T9, including T3 to T5, which lay between the two
    // earlier picks. Going backwards, T6 then a click on T2 gives T2 through T6.
    const QList<Case> cases = {
        {"from 2 and 6 to 9", "", {"T2", "T6"}, "T9", {"T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9"}},
        {"under a filter the hidden tracks of the range too", "t9", {"T2", "T6"}, "T9", {"T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9"}},
        {"backwards", "", {"T6"}, "T2", {"T2", "T3", "T4", "T5", "T6"}},
        {"nothing selected: nothing", "", {}, "T5", {}},
    };
    // A fresh picker for each case. Every case, even the one that selects nothing, expects exactly
    // one printChanged.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int changed = 0;
        StickyHeadersListScreenState state(newPrintFor(container), true, container);
        QObject::connect(&state, &StickyHeadersListScreenState::printChanged, &state, [&] { ++changed; });
        const PrintModel &print = *state.print();
        for (const QString &name : c.before)
            trackOf(print, name)->selected = true;
        // The filter is applied before the click. In the "t9" case, T3 to T8 are hidden, yet they
        // are still selected because the range is taken over the full list.
        state.filterTracks(c.filter);
        // The second argument is what turns this click into a range selection. The cases depend on
        // it.
        state.selectTrack(trackOf(print, c.clicked), true);
        EXPECT_EQ(selectedNames(print), c.after);
        EXPECT_EQ(changed, 1);
    }
}

TEST_F(PrintDialogsTest, Picker_CategoryFollowUpByNameInBothDaws)
{
    givenSession();
    givenCategories(2);
    struct Case
    {
        Daw daw;
        QString category;
        QStringList selected;
    };
    const QList<Case> cases = {
        {Daw::ProTools, "Drums", {"T3", "T4"}},
        // Logic Pro adds what feeds the route through outputs and inputs: the aux and the tracks behind it.
        {Daw::Logic, "Vox", {"T7", "T8", "Vox Sub"}},
        // Pro Tools follows routing folders only, not an aux in between.
        {Daw::ProTools, "Vox", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(dawName(c.daw).toStdString() + " " + c.category.toStdString());
        // The DAW is set per case, since the category follow-up walks routing differently in Pro
        // Tools and Logic Pro.
        flags().currentDaw = c.daw;
        // The stored ticks are cleared, so the picker starts each case with no category selected.
        for (const CategoryRef &cat : *committed().categories)
            cat->selected = false;
        StickyHeadersListScreenState state(newPrintFor(container), true, container);
        const PrintModel &print = *state.print();
        CategoryRef category;
        // The print has its own copies of the categories. The one to click is found there by name,
        // not in the committed list.
        for (const CategoryRef &own : *print.categories)
            if (own->categoryName == c.category)
                category = own;
        ASSERT_TRUE(category);
        LogCapture log;
        // The call with the third argument true is the one that writes the debug trace checked
        // below.
        state.selectCategory(category, false, true);
        QStringList selected = selectedNames(print);
        // Sorted, because the expected names do not depend on the order in which the routing walk
        // reaches the tracks.
        selected.sort();
        EXPECT_EQ(selected, c.selected);
        // The trace line names the category and its route output's display name.
        EXPECT_TRUE(log.has(QStringLiteral("DEBUG: Selecting tracks for category ") + c.category + QStringLiteral(" with route ")
                            + category->routeOutput->getDisplayName()));
        // A chip click writes no debug lines and clears what the category traced.
        log.clear();
        // The same category clicked again deselects everything the first call selected.
        state.selectCategory(category, false);
        EXPECT_TRUE(selectedNames(print).isEmpty());
        EXPECT_FALSE(log.has(QStringLiteral("DEBUG: Selecting tracks for category ") + c.category + QStringLiteral(" with route ")
                             + category->routeOutput->getDisplayName()));
    }
    flags().currentDaw = Daw::ProTools;
}

TEST_F(PrintDialogsTest, Picker_LogicTracksViewHidesMixerOnlyTracks)
{
    givenSession();
    flags().currentDaw = Daw::Logic;
    // An existing print that lacks T9: the completion adds it as exportable, yet the view taken first hides it.
    PrintRef print = newPrintFor(container);
    // The ninth track is removed. Index 8 is T9, which the checks below expect to be missing from
    // the first view and present later.
    print->tracks.erase(print->tracks.begin() + 8);
    // T8 is made not exportable, which is what the Logic tracks view hides.
    for (const TrackRef &t : print->tracks)
        if (t->name == QLatin1String("T8"))
            t->isExportable = false;
    StickyHeadersListScreenState state(print, false, container);
    auto names = [&] {
        QStringList n;
        for (const TrackRef &t : state.visibleTracks())
            n.append(t->name);
        return n;
    };
    EXPECT_FALSE(names().contains(QStringLiteral("T8")));
    EXPECT_FALSE(names().contains(QStringLiteral("T9"))) << "appended after the view was taken";
    // A filter is set before switching to All. The All view ignores it and shows every track of
    // the print, the appended T9 included.
    state.filterTracks(QStringLiteral("t"));
    state.setLogicTracksView(false);
    EXPECT_TRUE(names().contains(QStringLiteral("T8"))) << "All shows every track, the search text ignored";
    EXPECT_EQ(names().size(), int(print->tracks.size()));
    // Turning the Logic view off also writes the shared logicTracksViewVisualization state.
    EXPECT_FALSE(container.read(logicTracksViewVisualization).state);
    // Turning it back on takes the view again: T8 is hidden once more, and T9, now in the print,
    // is shown.
    state.setLogicTracksView(true);
    EXPECT_FALSE(names().contains(QStringLiteral("T8")));
    EXPECT_TRUE(names().contains(QStringLiteral("T9")));
    flags().currentDaw = Daw::ProTools;
}

// A category shows a tick only when its tracks are selected: a category stored ticked starts a
// new print unticked, as its tracks do; ticking it then selects them.
TEST_F(PrintDialogsTest, NewPrint_CategoryTickFollowsTheSelectionOfItsTracks)
{
    givenSession();
    givenCategories(2);
    // Every stored category is ticked before the dialog opens. The checks below show that a new
    // print ignores these ticks.
    for (const CategoryRef &category : *committed().categories)
        category->selected = true;
    // std::nullopt asks for a new print rather than an edit.
    showAddOrEditPrintDialog(&window, container, std::nullopt);
    AddOrEditPrintDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = openNamed<AddOrEditPrintDialog>("addOrEditPrintDialog")) != nullptr; }));
    // Deferred deletes are flushed, so the child searches below see only the dialog's current
    // widgets.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // One character per category checkbox, in findChildren order: "x" for ticked, "." for not.
    auto ticks = [&] {
        QStringList out;
        for (CadroCheckbox *box : dialog->findChildren<CadroCheckbox *>(QStringLiteral("categoryCheckbox")))
            out.append(box->value() ? QStringLiteral("x") : QStringLiteral("."));
        return out.join(QString());
    };
    auto header = [&] { return dialog->findChild<CadroCheckbox *>(QStringLiteral("allCategories"))->value(); };
    auto count = [&] { return dialog->findChild<QLabel *>(QStringLiteral("selectedTracks"))->text(); };
    EXPECT_EQ(ticks(), "..");
    EXPECT_FALSE(header());
    EXPECT_EQ(count(), QStringLiteral("Selected: 0 tracks"));
    EXPECT_TRUE(std::all_of(committed().categories->begin(), committed().categories->end(),
                            [](const CategoryRef &c) { return c->selected; }))
        << "the stored categories keep their own flags";

    // Ticking the first category selects its two tracks, T3 and T4. The header box stays off
    // because the second category is still unticked.
    dialog->findChildren<CadroCheckbox *>(QStringLiteral("categoryCheckbox")).front()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ticks(), "x.");
    EXPECT_FALSE(header());
    EXPECT_EQ(count(), QStringLiteral("Selected: 2 tracks"));
    EXPECT_EQ(selectedNames(*dialog->picker()->state().print()), (QStringList{"T3", "T4"}));
}

TEST_F(PrintDialogsTest, Picker_ASelectionTicksTheRowsItKeeps_ASearchBuildsThemAgain)
{
    givenSession();
    givenCategories(2);
    showAddOrEditPrintDialog(&window, container, std::nullopt);
    AddOrEditPrintDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = openNamed<AddOrEditPrintDialog>("addOrEditPrintDialog")) != nullptr; }));
    auto trackBoxes = [&] { return dialog->findChildren<CadroCheckbox *>(QStringLiteral("trackCheckbox")); };
    const QList<CadroCheckbox *> before = trackBoxes();
    ASSERT_EQ(before.size(), 10);
    // QPointer becomes null if its box is deleted. That is how the test tells kept rows from
    // rebuilt ones.
    QList<QPointer<CadroCheckbox>> kept(before.begin(), before.end());

    dialog->findChildren<CadroCheckbox *>(QStringLiteral("categoryCheckbox")).front()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A selection updates the existing rows: no box was deleted, and the list is the same boxes in
    // the same order.
    EXPECT_TRUE(std::all_of(kept.begin(), kept.end(), [](const QPointer<CadroCheckbox> &box) { return !box.isNull(); }));
    EXPECT_EQ(trackBoxes(), before);
    const TrackList &rows = dialog->picker()->state().visibleTracks();
    QStringList ticked;
    // Boxes and visible tracks are matched by index, which relies on the boxes being in the same
    // order as visibleTracks().
    for (int i = 0; i < int(before.size()); ++i)
        if (before[i]->value())
            ticked.append(rows[size_t(i)]->name);
    EXPECT_EQ(ticked, (QStringList{"T3", "T4"}));

    // A search, unlike a selection, rebuilds the rows; one box is left for this text.
    dialog->picker()->searchField()->setText(QStringLiteral("T1"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(trackBoxes().size(), 1);
    dialog->findChild<CadroTextButton *>(QStringLiteral("Cancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return openNamed("addOrEditPrintDialog") == nullptr; }));
}

// ---- add/edit print ----

TEST_F(PrintDialogsTest, EditDialog_CancelGivesBackAHotKeyPrint_SaveStoresTheFavourites)
{
    givenSession();
    givenCategories(2);
    PrintRef hotKey = newPrintFor(container);
    // A hot-key print, marked as made from the shortcut, with a selection timeline and its first
    // track selected.
    hotKey->fromShortcut = true;
    hotKey->selectionTimeline = Json{{"in", "00:00:01"}, {"out", "00:00:09"}};
    hotKey->tracks[0]->selected = true;
    model().addPrint(hotKey);

    // Index 0 opens the edit dialog on the first print, the one just added.
    showAddOrEditPrintDialog(&window, container, 0);
    AddOrEditPrintDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = openNamed<AddOrEditPrintDialog>("addOrEditPrintDialog")) != nullptr; }));
    // The dialog edits the very print object in the model, not a copy.
    EXPECT_EQ(dialog->print(), hotKey);
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible()) << "only the buttons close it";
    // The dialog's print is changed under it. Cancel must not keep these changes.
    hotKey->name = QStringLiteral("Changed");
    hotKey->fromShortcut = false;
    hotKey->selectionTimeline.reset();
    shot(dialog, "add_or_edit_print_dialog.png");
    dialog->findChild<CadroTextButton *>(QStringLiteral("Cancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return openNamed("addOrEditPrintDialog") == nullptr; }));
    // Cancel puts a different object in the model. It holds the state from when the dialog opened
    // (from the shortcut, with its timeline) and the name the name field still shows, while
    // sharing the same categories list.
    const PrintRef back = model().prints.front();
    EXPECT_NE(back, hotKey);
    EXPECT_EQ(back->name, hotKey->nameController->text);
    EXPECT_TRUE(back->fromShortcut);
    ASSERT_TRUE(back->selectionTimeline.has_value());
    EXPECT_EQ((*back->selectionTimeline)["in"], "00:00:01");
    EXPECT_EQ(back->categories, hotKey->categories) << "the categories list is shared";
    // Cancel writes no favourites to the preferences.
    EXPECT_FALSE(platform().preferences().getString(QStringLiteral("favoritePrints")).has_value());

    // A new print: saved only with a selected track; a favourite is stored.
    showAddOrEditPrintDialog(&window, container, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return (dialog = openNamed<AddOrEditPrintDialog>("addOrEditPrintDialog")) != nullptr; }));
    // A new print with no selected track cannot be saved, so its button starts disabled.
    EXPECT_EQ(dialog->findChild<CadroTextButton *>(QStringLiteral("savePrint"))->variant(), CadroTextButtonVariant::disabled);
    StickyHeadersListScreenState &picker = dialog->picker()->state();
    // The first category's tracks are selected through the picker state. rebuild() then shows that
    // selection in the dialog.
    picker.selectCategory(dialog->print()->categories->front(), false, true);
    dialog->picker()->rebuild();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dialog->findChild<CadroCheckbox *>(QStringLiteral("favoritePrint"))->click();
    EXPECT_TRUE(dialog->print()->favorite);
    auto *save = dialog->findChild<CadroTextButton *>(QStringLiteral("savePrint"));
    // For a new print the button reads "Create print" and becomes primary once a track is
    // selected.
    EXPECT_EQ(save->text(), QStringLiteral("Create print"));
    EXPECT_EQ(save->variant(), CadroTextButtonVariant::primary);
    save->click();
    ASSERT_TRUE(waitUntil([&] { return openNamed("addOrEditPrintDialog") == nullptr; }));
    ASSERT_EQ(model().prints.size(), 2u);
    // As the second print in the model, it takes the default name "Print 2".
    EXPECT_EQ(model().prints.back()->name, QStringLiteral("Print 2"));
    const QString stored = platform().preferences().getString(QStringLiteral("favoritePrints")).value_or(QString());
    // The favourites are stored as text that holds the print's name in quotes.
    EXPECT_TRUE(stored.contains(QStringLiteral("\"Print 2\""))) << stored.toStdString();
}

// ---- print settings (the flow's own rules: tests/daw/print_settings_flow_test.cpp) ----

TEST_F(PrintDialogsTest, PrintSettings_MasterLockAndItsText)
{
    struct Case
    {
        const char *what;
        bool mute;
        bool muteSelected;
        bool notExportable;
        bool lock;
        QString text;
    };
    // The first case is a Mute print that is not even selected, and it still locks the master on.
    // The second is a selected solo print holding a selected track that cannot be exported. The
    // third is a selected solo print with only exportable tracks, which leaves the master free.
    const QList<Case> cases = {
        {"an unselected Mute print", true, false, false, true, "If at least one of your prints is set to Mute, Bounce in Master is required"},
        {"a selected track not exportable", false, true, true, true, "Some selected tracks are not exportable without master"},
        {"neither", false, true, false, false, ""},
    };
    flags().runningDaw = RunningDaws::Logic;
    flags().currentDaw = Daw::Logic;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Prints and includeMaster are reset for each case, so the lock seen comes from this
        // case's print alone.
        model().takeOverPrints({});
        model().includeMaster = false;
        PrintRef print = newPrintFor(container);
        // A print that is not set to solo export is the Mute print the lock text speaks of.
        print->isSetSoloExport = !c.mute;
        print->selected = c.muteSelected;
        // An extra selected track whose exportability the case decides.
        auto track = sessionTrack(QStringLiteral("Bus"), QStringLiteral("Out"));
        track->isExportable = !c.notExportable;
        track->selected = true;
        print->tracks.push_back(track);
        model().addPrint(print);
        if (c.notExportable)
            ASSERT_TRUE(print->isNotExportable());
        // Detached so the test goes on while the dialog's task runs.
        detach(showPrintPreparationDialog(&window, container));
        QDialog *dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = openNamed("printSettingsDialog")) != nullptr; }));
        // Opening the dialog with a lock sets includeMaster itself, and disables the checkbox.
        EXPECT_EQ(model().includeMaster, c.lock);
        auto *master = dialog->findChild<CadroCheckbox *>(QStringLiteral("Bounce in Master"));
        ASSERT_NE(master, nullptr);
        EXPECT_EQ(master->isEnabled(), !c.lock);
        QWidget *info = dialog->findChild<QWidget *>(QStringLiteral("masterLockInfo"));
        // When there is no lock there is no info widget, and the text counts as empty.
        EXPECT_EQ(info ? info->property("helpText").toString() : QString(), c.text);
        if (c.lock && c.mute)
            shot(dialog, "print_settings_logic.png");
        dialog->reject();
        ASSERT_TRUE(waitUntil([&] { return openNamed("printSettingsDialog") == nullptr; }));
    }
    flags().currentDaw = Daw::ProTools;
}

TEST_F(PrintDialogsTest, PrintSettings_SampleRateShownByWholeKilohertz)
{
    // The cases show the rate matched by its whole kilohertz. 44000 and 44100 both give 44, so
    // both show the "44.1 kHz" entry. 22050 gives 22, which has no entry, so the box shows
    // nothing.
    const QList<std::pair<int, QString>> cases = {{44100, "44.1 kHz"}, {44000, "44.1 kHz"}, {48000, "48 kHz"}, {88200, "88.2 kHz"},
                                                  {96000, "96 kHz"},   {176400, "176.4 kHz"}, {192000, "192 kHz"}, {22050, ""}};
    flags().runningDaw = RunningDaws::Both;
    flags().currentDaw = Daw::ProTools;
    container.read(routeOutputProvider).exportOutputs->push_back(std::make_shared<RouteOutput>(QStringLiteral("Out 1-2"), QStringLiteral("out")));
    for (const auto &[hertz, shown] : cases) {
        SCOPED_TRACE(hertz);
        detach(showPrintPreparationDialog(&window, container));
        QDialog *dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = openNamed("printSettingsDialog")) != nullptr; }));
        // The first format's rate is changed after the dialog opened, and refresh() shows it.
        container.read(exportAudioFormatsProvider).audioFormats.front()->sampleRate = hertz;
        static_cast<PrintSettingsDialog *>(dialog)->refresh();
        auto *rate = static_cast<PrintSettingsDialog *>(dialog)->content()->findChild<QComboBox *>(QStringLiteral("Sample Rate"));
        ASSERT_NE(rate, nullptr);
        EXPECT_EQ(rate->currentText(), shown);
        if (hertz == 48000)
            shot(dialog, "print_settings_pro_tools.png");
        dialog->reject();
        ASSERT_TRUE(waitUntil([&] { return openNamed("printSettingsDialog") == nullptr; }));
    }
}

TEST_F(PrintDialogsTest, PrintSettings_PrintBouncesUnderTheDialogAndAddToQueueClosesIt)
{
    // Session dialogs are kept quiet for the whole test.
    QuietSessionDialogs quietDialogs(container);
    // The next-session dialog reads the DAW.
    givenProToolsSong();
    givenSelectedPrint();
    QPointer<QWidget> page;
    // A plain widget stands for the exported prints page. The QPointer tells when it was made and
    // when it was destroyed.
    navigatorKey().registerScreen(QString::fromLatin1(exportedPrintsScreen), [&](const RouteArguments &) {
        page = new QWidget;
        return page.data();
    });
    LogCapture log;
    detach(showPrintPreparationDialog(&window, container));
    QPointer<QDialog> dialog;
    ASSERT_TRUE(waitUntil([&] { return (dialog = openNamed("printSettingsDialog")) != nullptr; }));
    static_cast<PrintSettingsDialog *>(dialog.data())->content()->findChild<CadroTextButton *>(QStringLiteral("Print"))->click();
    ASSERT_TRUE(waitUntil([&] { return page != nullptr; }));
    // Print queues one session, marks the app busy and opens the page.
    EXPECT_EQ(container.read(exportSessionStateProvider).sessions->size(), 1u);
    EXPECT_TRUE(flags().isBusy);
    EXPECT_FALSE(dialog->isVisible()) << "the page shows over the print settings";
    // Popping the page ends the run. The busy flag clears and the settings dialog shows again.
    navigatorKey().pop();
    ASSERT_TRUE(waitUntil([&] { return !flags().isBusy; }));
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible()) << "the print settings are back after the page";

    // Add to queue closes the settings and opens the Pro Tools batch dialog for the next session.
    static_cast<PrintSettingsDialog *>(dialog.data())->content()->findChild<CadroTextButton *>(QStringLiteral("Add to queue"))->click();
    ASSERT_TRUE(waitUntil([&] { return openNamed("printSettingsDialog") == nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return openNamed("sessionDialogProToolsBatch") != nullptr; })) << "asks for the next session";
    closeOpenDialogs();
    // Queuing "Song" again leaves one entry, not two.
    EXPECT_EQ(container.read(exportSessionStateProvider).sessions->size(), 1u) << "the same session replaces its entry";
}

// With no print selected (the workspace's prints changed under the open settings), "Print" and
// "Add to queue" start no run of no print: nothing is queued, no page opens, the settings stay
// and the snack bar says why.
TEST_F(PrintDialogsTest, PrintSettings_NoPrintSelected_StartsNothingAndSaysWhy)
{
    QuietSessionDialogs quietDialogs(container);
    givenProToolsSong();
    int pages = 0;
    navigatorKey().registerScreen(QString::fromLatin1(exportedPrintsScreen), [&](const RouteArguments &) {
        ++pages;
        return new QWidget;
    });
    detach(showPrintPreparationDialog(&window, container));
    QPointer<QDialog> dialog;
    ASSERT_TRUE(waitUntil([&] { return (dialog = openNamed("printSettingsDialog")) != nullptr; }));
    // Both buttons are checked on the same open dialog, one after the other.
    for (const char *button : {"Print", "Add to queue"}) {
        SCOPED_TRACE(button);
        // The previous snack bar is deleted, so the text checked comes from this click.
        if (QWidget *bar = navigatorKey().snackBar())
            delete bar;
        static_cast<PrintSettingsDialog *>(dialog.data())->content()->findChild<CadroTextButton *>(QLatin1String(button))->click();
        ASSERT_TRUE(waitUntil([&] { return snackText() == QString::fromLatin1(noPrintSelected); })) << snackText().toStdString();
        EXPECT_TRUE(container.read(exportSessionStateProvider).sessions->empty());
        EXPECT_EQ(pages, 0);
        EXPECT_FALSE(flags().isBusy);
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->isVisible());
    }
    closeOpenDialogs();
}

/** Logic Pro's project path, read once `release` is set; counts the reads. */
QCoro::Task<bool> heldLogicPathRead(AppContainer &c, std::shared_ptr<bool> release, std::shared_ptr<int> reads)
{
    // The count rises when the read starts, not when it ends. A second packing would show as a
    // second read even while the first still waits.
    ++*reads;
    // The read polls every 10 ms until the test releases it, then stores the project path and
    // reports success.
    while (!*release)
        co_await delay(std::chrono::milliseconds(10));
    c.read(sessionInfoProvider).sessionPath = QStringLiteral("/Projects/Song.logicx");
    co_return true;
}

TEST_F(PrintDialogsTest, PrintSettings_ASecondPressWhilePackingStartsNoSecondWalk)
{
    // Logic Pro's packing waits for its project path; the presses come while it waits.
    QuietSessionDialogs quietDialogs(container);
    givenQuietProcesses();
    // Shared: a read still waiting when the test ends must not reach into its frame.
    auto pathRead = std::make_shared<bool>(false);
    auto reads = std::make_shared<int>(0);
    // The shared flag and counter are captured by value, so a read still running holds them alive.
    container.read(sessionPackingServicesProvider).getLogicProjectPath = [pathRead, reads](AppContainer &c) {
        return heldLogicPathRead(c, pathRead, reads);
    };
    flags().runningDaw = RunningDaws::Logic;
    flags().currentDaw = Daw::Logic;
    container.read(sessionInfoProvider).sessionName = QStringLiteral("Song");
    givenSelectedPrint();
    int pages = 0;
    navigatorKey().registerScreen(QString::fromLatin1(exportedPrintsScreen), [&](const RouteArguments &) {
        ++pages;
        return new QWidget;
    });
    detach(showPrintPreparationDialog(&window, container));
    QPointer<QDialog> dialog;
    ASSERT_TRUE(waitUntil([&] { return (dialog = openNamed("printSettingsDialog")) != nullptr; }));
    auto button = [&](const char *name) {
        return static_cast<PrintSettingsDialog *>(dialog.data())->content()->findChild<CadroTextButton *>(QLatin1String(name));
    };
    button("Print")->click();
    // Packing has reached the held read, so the presses below come while it waits.
    ASSERT_TRUE(waitUntil([&] { return *reads == 1; }));
    // Both buttons are disabled while packing runs.
    EXPECT_FALSE(button("Print")->isEnabled());
    EXPECT_FALSE(button("Add to queue")->isEnabled());
    // More presses during packing. The single read and single page checked after the release show
    // they start no second walk.
    button("Print")->click();
    button("Add to queue")->click();
    *pathRead = true;
    ASSERT_TRUE(waitUntil([&] { return pages == 1; }));
    EXPECT_EQ(*reads, 1) << "one packing";
    EXPECT_EQ(container.read(exportSessionStateProvider).sessions->size(), 1u);
    navigatorKey().pop();
    // After the page is popped, both buttons are enabled again and no second page has opened.
    ASSERT_TRUE(waitUntil([&] { return dialog && button("Print")->isEnabled(); }));
    EXPECT_TRUE(button("Add to queue")->isEnabled());
    EXPECT_EQ(pages, 1);
}

TEST_F(PrintDialogsTest, PrintSettings_SamplyReachesItsPickerAndMasterOffShowsTheLogicSwitches)
{
    flags().runningDaw = RunningDaws::Logic;
    flags().currentDaw = Daw::Logic;
    // Samply is made active, so the dialog offers its button.
    container.read(webSettingsProvider).samplyActive = true;
    LogCapture log;
    detach(showPrintPreparationDialog(&window, container));
    QDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = openNamed("printSettingsDialog")) != nullptr; }));
    QWidget *content = static_cast<PrintSettingsDialog *>(dialog)->content();
    // The Samply button opens its file picker as a separate dialog.
    content->findChild<QAbstractButton *>(QStringLiteral("Samply"))->click();
    QDialog *picker = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (picker = openNamed("samplyFilesystem")) != nullptr; }));
    picker->reject();
    ASSERT_TRUE(waitUntil([&] { return openNamed("samplyFilesystem") == nullptr; }));
    // The content is looked up again after each step rather than kept across a change.
    content = static_cast<PrintSettingsDialog *>(dialog)->content();
    // "Bounce in Master" off: the Logic switches of a bounce without the master show.
    content->findChild<CadroCheckbox *>(QStringLiteral("Bounce in Master"))->click();
    content = static_cast<PrintSettingsDialog *>(dialog)->content();
    EXPECT_FALSE(model().includeMaster);
    // With the master off the Method choice is gone, and Logic's bypass switch is shown.
    EXPECT_EQ(content->findChild<QComboBox *>(QStringLiteral("Method")), nullptr);
    EXPECT_NE(content->findChild<CadroCheckbox *>(QStringLiteral("Bypass Effects")), nullptr);
    dialog->reject();
    ASSERT_TRUE(waitUntil([&] { return openNamed("printSettingsDialog") == nullptr; }));
}

TEST_F(PrintDialogsTest, PrintSettings_ChangesOfTheSharedStateShowInPlace)
{
    flags().runningDaw = RunningDaws::Logic;
    flags().currentDaw = Daw::Logic;
    detach(showPrintPreparationDialog(&window, container));
    QDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = openNamed("printSettingsDialog")) != nullptr; }));
    // QPointers to the two fields. The checks below show that the same widgets stay in place
    // through the changes.
    QPointer<QComboBox> bitDepth = dialog->findChild<QComboBox *>(QStringLiteral("Bit Depth"));
    QPointer<QLineEdit> name = dialog->findChild<QLineEdit *>(QStringLiteral("Base file name"));
    ASSERT_TRUE(bitDepth && name);

    // Told by the models, without a refresh of the dialog.
    container.read(exportAudioFormatsProvider).audioFormats.front()->setBitDepth(16);
    EXPECT_EQ(bitDepth->currentText(), QStringLiteral("16 Bit"));
    model().setBaseFileName(QStringLiteral("Mix_"));
    EXPECT_EQ(name->text(), QStringLiteral("Mix_"));
    // No folder chosen yet: the box shows its hint, faint, and keeps no text; a folder takes its place.
    const auto paintedIn = [](QWidget *box) {
        QStringList texts;
        for (const PaintedText &text : paintedTexts(*box))
            texts << text.text;
        return texts;
    };
    auto *folder = dialog->findChild<QPushButton *>(QStringLiteral("Output folder"));
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->text(), QString());
    EXPECT_TRUE(paintedIn(folder).contains(QStringLiteral("Choose a folder"))) << paintedIn(folder).join(", ").toStdString();
    // Once a folder is set the button shows text and paints no hint.
    model().setLocation(std::make_shared<LocationModel>(false, QStringLiteral("/Users/me/Prints")));
    EXPECT_FALSE(folder->text().isEmpty());
    EXPECT_FALSE(paintedIn(folder).contains(QStringLiteral("Choose a folder")));

    // A click changes its rows only: the master off brings the switches of a bounce without it.
    EXPECT_EQ(dialog->findChild<CadroCheckbox *>(QStringLiteral("Include Automations")), nullptr);
    // Turning the master off adds the Include Automations row, while Bit Depth and the base name
    // keep their widgets.
    dialog->findChild<CadroCheckbox *>(QStringLiteral("Bounce in Master"))->click();
    EXPECT_NE(dialog->findChild<CadroCheckbox *>(QStringLiteral("Include Automations")), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialog->findChild<QComboBox *>(QStringLiteral("Bit Depth")), bitDepth.data());
    EXPECT_EQ(dialog->findChild<QLineEdit *>(QStringLiteral("Base file name")), name.data());

    // The second tab shows its own set in the same rows.
    dialog->findChild<QAbstractButton *>(QStringLiteral("addAudioFormat"))->click();
    container.read(selectedAudioFormatIndexProvider).setState(1);
    EXPECT_EQ(bitDepth->currentText(), QStringLiteral("24 Bit"));
    EXPECT_EQ(dialog->findChild<QComboBox *>(QStringLiteral("Add suffix format")), nullptr) << "tab 1 alone offers the suffix";
    dialog->reject();
    ASSERT_TRUE(waitUntil([&] { return openNamed("printSettingsDialog") == nullptr; }));
}

// At the app window's size: a long track name is shortened on its chip, keeping the end that tells
// the session's takes apart, and shown whole in its tool tip; the list never scrolls sideways.
TEST_F(PrintDialogsTest, EditDialog_AtTheWindowsSize_ALongNameShortenedOnItsChip)
{
    const QString longName = QStringLiteral("Final Mix Session 2024-03-17 Drum Room Overheads Printed Through The Parallel "
                                            "Compression Bus Before The Tape Machine - Snare Bottom Mic");
    givenSession();
    givenCategories(2);
    // A session track with the long name and a grey colour, added before the dialog opens.
    model().sessionTracks->push_back(sessionTrack(longName, QStringLiteral("Out 1-2"), 0xFF7F7F7F));
    // The window is set to the app's window size, narrower than the fixture's default.
    window.resize(771, 823);
    stack->resize(window.size());
    showAddOrEditPrintDialog(&window, container, std::nullopt);
    AddOrEditPrintDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = openNamed<AddOrEditPrintDialog>("addOrEditPrintDialog")) != nullptr; }));
    shot(dialog, "add_or_edit_print_dialog_long_name.png");
    NameChip *chip = nullptr;
    // Picks the chip whose full text is the long name; the last such chip wins.
    for (NameChip *each : dialog->findChildren<NameChip *>(QStringLiteral("nameChip")))
        chip = each->fullText() == longName ? each : chip;
    ASSERT_NE(chip, nullptr);
    // Shortened in the middle: it keeps the start and the end, and the tool tip holds the whole
    // name.
    EXPECT_NE(chip->text(), longName);
    EXPECT_TRUE(chip->text().startsWith(QStringLiteral("Final Mix"))) << chip->text().toStdString();
    EXPECT_TRUE(chip->text().endsWith(QStringLiteral("Bottom Mic"))) << chip->text().toStdString();
    EXPECT_EQ(chip->toolTip(), longName);
    // No scroll area in the dialog shows a horizontal scroll bar.
    for (const QScrollArea *area : dialog->findChildren<QScrollArea *>())
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    // The mode squares say their words, as the prints table's do.
    EXPECT_EQ(dialog->findChild<QPushButton *>(QStringLiteral("modeS"))->toolTip(), QStringLiteral("Solo"));
    EXPECT_EQ(dialog->findChild<QPushButton *>(QStringLiteral("modeM"))->toolTip(), QStringLiteral("Mute"));
    dialog->findChild<CadroTextButton *>(QStringLiteral("Cancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return openNamed("addOrEditPrintDialog") == nullptr; }));
}

TEST_F(PrintDialogsTest, DecisionDialog_AddCategoryClosesThePrintDialogAndOpensTheSettings)
{
    givenSession();
    showAddOrEditPrintDialog(&window, container, std::nullopt);
    AddOrEditPrintDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = openNamed<AddOrEditPrintDialog>("addOrEditPrintDialog")) != nullptr; }));
    // No committed category: the header offers only "+ Add a category".
    dialog->findChild<CadroTextButton *>(QStringLiteral("+ Add a category"))->click();
    QDialog *decision = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (decision = openNamed("decisionDialog")) != nullptr; }));
    shot(decision, "print_decision_dialog.png");
    // Choosing Add category opens export settings and closes both the decision dialog and the
    // print dialog.
    decision->findChild<CadroTextButton *>(QStringLiteral("Add category"))->click();
    ASSERT_TRUE(waitUntil([&] { return openNamed("exportSettingsDialog") != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return openNamed("addOrEditPrintDialog") == nullptr && openNamed("decisionDialog") == nullptr; }));
    // The print being created is dropped, not saved.
    EXPECT_TRUE(model().prints.empty()) << "the new print was not saved";
    openNamed("exportSettingsDialog")->reject();
}

TEST_F(PrintDialogsTest, ExportSettingsPanel_Screenshot)
{
    givenCategories(3);
    // Detached so the test can drive the panel while its task runs.
    detach(showExportSettings(container));
    QDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = openNamed("exportSettingsDialog")) != nullptr; }));
    EXPECT_EQ(dialog->findChildren<QWidget *>(QStringLiteral("exportCategoryRow")).size(), 3);
    // A new row is added in the panel only; Cancel below leaves the committed list at three.
    dialog->findChild<CadroTextButton *>(QStringLiteral("+ Add category"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialog->findChildren<QWidget *>(QStringLiteral("exportCategoryRow")).size(), 4);
    shot(dialog, "export_settings.png");
    dialog->findChild<CadroTextButton *>(QStringLiteral("Cancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return openNamed("exportSettingsDialog") == nullptr; }));
    EXPECT_EQ(committed().categories->size(), 3u);
}

// At the app window's size the panel's text wraps beside its information mark, and a long
// category name opens at its start.
TEST_F(PrintDialogsTest, ExportSettingsPanel_AtTheWindowsSize_NothingCut)
{
    const QString longName = QStringLiteral("All Drums Without The Room Mics And Without The Parallel Crush");
    givenCategories(2);
    // The first stored category gets a name longer than its field.
    committed().categories->front()->rename(longName);
    window.resize(771, 823);
    stack->resize(window.size());
    detach(showExportSettings(container));
    QDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = openNamed("exportSettingsDialog")) != nullptr; }));
    shot(dialog, "export_settings_narrow.png");
    const auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("categoryName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), longName);
    // The cursor at 0 means the field shows the name's start.
    EXPECT_EQ(name->cursorPosition(), 0);
    dialog->findChild<CadroTextButton *>(QStringLiteral("Cancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return openNamed("exportSettingsDialog") == nullptr; }));
}

// A store that refuses Confirm: the panel stays open and says why beside the buttons; the next
// Confirm that stores closes it.
TEST_F(PrintDialogsTest, ExportSettingsPanel_AFailedConfirmIsShownBesideTheButtonsAndThePanelStaysOpen)
{
    givenCategories(2);
    TempFolder folder;
    // Preferences at a path that cannot be written. setPreferences gives back the previous store
    // so it can be put back.
    const auto previous = platform().setPreferences(std::make_shared<Preferences>(unwritableStorePath(folder)));
    bool closed = false;
    // The callback sets closed when the panel's task ends, so the test can tell whether the panel
    // closed.
    detach(showExportSettings(container), &window, [&] { closed = true; });
    QDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = openNamed("exportSettingsDialog")) != nullptr; }));
    dialog->findChild<CadroTextButton *>(QStringLiteral("Confirm"))->click();
    QLabel *error = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        error = dialog->findChild<QLabel *>(QStringLiteral("confirmError"));
        return error && error->isVisible();
    }));
    EXPECT_TRUE(error->text().startsWith(QStringLiteral("The export categories could not be written to ")))
        << error->text().toStdString();
    EXPECT_FALSE(closed);
    shot(dialog, "export_settings_confirm_error.png");

    // The writable store comes back, so the next Confirm stores and closes the panel.
    platform().setPreferences(previous);
    dialog->findChild<CadroTextButton *>(QStringLiteral("Confirm"))->click();
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_TRUE(platform().preferences().contains(QStringLiteral("export_categories")));
}

TEST_F(PrintDialogsTest, ExportSettingsPanel_AFailedPresetSaveIsShownUnderThePresetButtons)
{
    givenCategories(2);
    TempFolder folder;
    // The save dialog answers with a file in a folder that does not exist, so the write must fail.
    fileDialogs->savedFiles = {folder.file(QStringLiteral("no such folder/Mix"))};
    detach(showExportSettings(container));
    QDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = openNamed("exportSettingsDialog")) != nullptr; }));
    // No preset error label exists before a save is tried.
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("presetError")), nullptr);
    dialog->findChild<CadroTextButton *>(QStringLiteral("Save preset"))->click();
    QLabel *error = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (error = dialog->findChild<QLabel *>(QStringLiteral("presetError"))) != nullptr; }));
    // The error names the chosen path with ".cadro" added: "Mix" becomes "Mix.cadro".
    EXPECT_TRUE(error->text().startsWith(QStringLiteral("The preset could not be saved: Could not write ") +
                                         folder.file(QStringLiteral("no such folder/Mix.cadro"))))
        << error->text().toStdString();
    shot(dialog, "export_settings_preset_error.png");
    dialog->findChild<CadroTextButton *>(QStringLiteral("Cancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return openNamed("exportSettingsDialog") == nullptr; }));
}

// Stored categories Cadro cannot read: the panel says so and where their text is kept; Confirm
// stores the categories made here, and the text stays where the panel said.
TEST_F(PrintDialogsTest, ExportSettingsPanel_UnreadableStoredCategories_AreToldAndKeptThroughConfirm)
{
    // The stored text is cut off partway, so it cannot be read as categories.
    const QString stored = QStringLiteral(R"({"categories":[{"id":"1","categoryName":"Strings","routeOutput":{"na)");
    Preferences &store = platform().preferences();
    store.setString(QStringLiteral("export_categories"), stored);
    // The categories are loaded from the store before the panel opens.
    run(getExportSettingsLocal(container));
    window.resize(771, 823);
    stack->resize(window.size());
    bool closed = false;
    detach(showExportSettings(container), &window, [&] { closed = true; });
    QDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = openNamed("exportSettingsDialog")) != nullptr; }));
    auto *notice = dialog->findChild<QLabel *>(QStringLiteral("storedTextNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->text().startsWith(QStringLiteral("Your stored export categories could not be read, so none are shown.")))
        << notice->text().toStdString();
    // The notice names the key under which the unreadable text is kept.
    EXPECT_TRUE(notice->text().contains(QStringLiteral("\u201Cexport_categories.unreadable\u201D")));
    // Adding a category gives the panel a "Custom" category to store on Confirm.
    dialog->findChild<CadroTextButton *>(QStringLiteral("+ Add category"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The rebuilt content shows on the next turn: the picture waits for it.
    ASSERT_TRUE(waitUntil([&] {
        const auto *shown = dialog->findChild<QLabel *>(QStringLiteral("storedTextNotice"));
        return shown && shown->isVisible();
    }));
    shot(dialog, "export_settings_unreadable.png");

    dialog->findChild<CadroTextButton *>(QStringLiteral("Confirm"))->click();
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_TRUE(store.getString(QStringLiteral("export_categories")).value_or(QString()).contains(QStringLiteral("\"Custom\"")));
    // The unreadable text is kept unchanged under its own key through the Confirm.
    EXPECT_EQ(store.getString(QStringLiteral("export_categories.unreadable")), stored);

    // Once stored, the panel has nothing more to say.
    detach(showExportSettings(container));
    ASSERT_TRUE(waitUntil([&] { return (dialog = openNamed("exportSettingsDialog")) != nullptr; }));
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("storedTextNotice")), nullptr);
    dialog->findChild<CadroTextButton *>(QStringLiteral("Cancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return openNamed("exportSettingsDialog") == nullptr; }));
}

} // namespace
