// The export workspace's centre and footer: the empty state by DAW and start-up, the
// session-changed card, deleting selected prints and "Set parameters".
#include "ui/export/export_main_view.h"

#include "core/app_container.h"
#include "core/async.h"
#include "daw/services/manager_repository.h"
#include "flows/export/export_main_state.h"
#include "flows/export/export_workspace_flow.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"
#include "support/log_capture.h"
#include "support/quiet_session_dialogs.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_checkbox.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/export/export_main.h"
#include "ui/settings/output_choosers.h"
#include "ui/shell/navigator.h"

#include "support/render_checks.h"
#include "support/screen_fixture.h"
#include "support/test_support.h"

#include <QDialog>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// Returns the open navigator dialog whose objectName equals `name`, or nullptr when none matches,
// so tests can poll it both for a dialog appearing and for it having gone.
QDialog *openDialog(const char *name)
{
    for (QDialog *dialog : navigatorKey().openDialogs()) {
        if (dialog->objectName() == QLatin1String(name))
            return dialog;
    }
    return nullptr;
}

// Builds a stereo print with one audio track named "<name> track". Every print gets index 0, and
// only `selected` and `favorite` differ between calls, which are the two flags the footer's delete
// flow branches on.
PrintRef printNamed(const QString &name, bool selected, bool favorite)
{
    auto track = std::make_shared<TrackModel>(std::nullopt, name + QStringLiteral(" track"), TrackType::audio, QString(), QString(),
                                              QString(), 0xFF000000, true);
    return std::make_shared<PrintModel>(0, name, std::make_shared<FormatModel>(Channel::stereo, false), TrackList{track}, selected,
                                        PrintOptions{.favorite = favorite});
}

// Each test gets its own AppContainer whose output reader is replaced before any screen is built,
// so output reads are counted and never reach a DAW.
class ExportWorkspaceTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        // Each call bumps outputReads and appends one "Out 1-2" route. Two calls in one case would
        // therefore leave two routes in exportOutputs and a count of 2.
        container.read(outputChooserServicesProvider).getOutputsExport = [this](AppContainer &c) -> QCoro::Task<> {
            ++outputReads;
            c.read(routeOutputProvider).exportOutputs->push_back(std::make_shared<RouteOutput>(QStringLiteral("Out 1-2"), QStringLiteral("out")));
            co_return;
        };
        // The stack is sized to the window so screens shown in it get a real layout and the saved
        // images are not empty.
        window.resize(1100, 800);
        stack = new QStackedWidget(&window);
        stack->resize(window.size());
        showScreensIn(*stack);
        window.show();
    }
    // Read through the provider on every call, so tests always see the container's current model
    // and flags rather than a copy taken at SetUp.
    ExportDataModel &model() { return container.read(exportProvider); }
    UtilityStates &flags() { return container.read(utilityStatesProvider); }
    // Flushes only DeferredDelete events. Widgets a view dropped with deleteLater are then gone
    // before findChild runs, so a replaced empty state or card is not found in place of the new
    // one.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Declared first, so it is destroyed last, after the window and the container have torn down.
    ScopedPreferences preferences;
    // Before the window: the dialogs' choosers read it while they are destroyed.
    AppContainer container;
    // Parent of the stack, so destroying the window deletes the stack; declared after the
    // container so it goes before it.
    QWidget window;
    QStackedWidget *stack = nullptr;
    // Incremented by the getOutputsExport replacement; SetParameters resets it for each case.
    int outputReads = 0;
};

// One view is reused for every case, so this also checks that the empty state follows flag changes
// made after the view was built.
TEST_F(ExportWorkspaceTest, EmptyState_ByRunningDawAndStartUp)
{
    struct Case
    {
        RunningDaws runningDaw;
        bool initializing;
        QString label;
        CadroTextButtonVariant variant;
        QString help; // "" for no shortcut line
    };
    // With RunningDaws::None the label stays "Open your daw" and only the variant turns disabled
    // while initializing. With a DAW running, initializing swaps the label to "Refreshing
    // tracks..." but keeps the DAW's shortcut line. Both expects the same help as ProTools.
    const QList<Case> cases = {
        {RunningDaws::None, false, "Open your daw", CadroTextButtonVariant::primary, ""},
        {RunningDaws::None, true, "Open your daw", CadroTextButtonVariant::disabled, ""},
        {RunningDaws::ProTools, false, "Create custom print", CadroTextButtonVariant::primary, shortcutHelpG()},
        {RunningDaws::ProTools, true, "Refreshing tracks...", CadroTextButtonVariant::disabled, shortcutHelpG()},
        {RunningDaws::Logic, false, "Create custom print", CadroTextButtonVariant::primary, shortcutHelpL1()},
        {RunningDaws::Logic, true, "Refreshing tracks...", CadroTextButtonVariant::disabled, shortcutHelpL1()},
        {RunningDaws::Both, false, "Create custom print", CadroTextButtonVariant::primary, shortcutHelpG()},
    };
    // The first argument is the same flag the session-changed test passes as `recalled`; false
    // here means a fresh workspace.
    ExportMainView view(false, container);
    for (const Case &c : cases) {
        SCOPED_TRACE(runningDawsKey(c.runningDaw).toStdString() + (c.initializing ? " initializing" : ""));
        flags().runningDaw = c.runningDaw;
        flags().isInitializing = c.initializing;
        // Both fields are set before one notify, so the view rebuilds once with the pair the case
        // describes.
        flags().notifyListeners();
        // Without this, the previous case's empty state, already scheduled for deletion, could
        // still be the child that findChild returns.
        settle();
        QWidget *empty = view.findChild<QWidget *>(QStringLiteral("emptyState"));
        ASSERT_NE(empty, nullptr);
        auto *button = empty->findChild<CadroTextButton *>(QStringLiteral("emptyStateButton"));
        EXPECT_EQ(button->text(), c.label);
        EXPECT_EQ(button->variant(), c.variant);
        QWidget *info = empty->findChild<QWidget *>(QStringLiteral("shortcutInfo"));
        // A case with no shortcut line expects the shortcutInfo widget to be absent, and a null
        // widget compares as an empty QString.
        EXPECT_EQ(info ? info->property("helpText").toString() : QString(), c.help);
        EXPECT_FALSE(view.findChild<QWidget *>(QStringLiteral("printsTableHeader"))->isVisibleTo(&view))
            << "no column titles or select-all box over the empty state";
    }

    // With a print: no empty state, and the help under the table has the Logic Pro Ctrl line.
    flags().runningDaw = RunningDaws::Logic;
    // runningDaw was set without notifyListeners. The rebuild that addPrint causes is what reads
    // Logic, and the L2 help below depends on it.
    model().addPrint(printNamed(QStringLiteral("P"), false, false));
    settle();
    EXPECT_EQ(view.findChild<QWidget *>(QStringLiteral("emptyState")), nullptr);
    EXPECT_TRUE(view.findChild<QWidget *>(QStringLiteral("printsTableHeader"))->isVisibleTo(&view));
    // Once the table has a row, the help moves from the empty state's shortcutInfo to
    // customPrintInfo, and it is the second Logic help text, not the first.
    QWidget *info = view.findChild<QWidget *>(QStringLiteral("customPrintInfo"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->property("helpText").toString(), shortcutHelpL2());
}

// A new view is built per case because the recalled flag is only a constructor argument. The card
// appears only for changed true with recalled false.
TEST_F(ExportWorkspaceTest, SessionChangedCard_OnlyForAChangedSessionOfAFreshWorkspace)
{
    struct Case
    {
        bool changed;
        bool recalled;
        bool shown;
    };
    for (const Case &c : QList<Case>{{false, false, false}, {true, false, true}, {true, true, false}, {false, true, false}}) {
        SCOPED_TRACE(QStringLiteral("changed %1 recalled %2").arg(c.changed).arg(c.recalled).toStdString());
        ExportMainView view(c.recalled, container);
        // Set after the view exists, so the card must come from the view listening to the session
        // notifier, not from reading it once at build.
        container.read(sessionInfoProvider).setChangedSession(c.changed);
        settle();
        EXPECT_EQ(view.findChild<QWidget *>(QStringLiteral("sessionChangedCard")) != nullptr, c.shown);
    }
    ExportMainView view(false, container);
    container.read(sessionInfoProvider).setChangedSession(true);
    settle();
    // What the user sees: the card over the empty state.
    view.setAutoFillBackground(true);
    // Only the Window role is changed, and with autoFillBackground the saved image shows the app's
    // background colour instead of a transparent one.
    QPalette background = view.palette();
    background.setColor(QPalette::Window, appColor);
    view.setPalette(background);
    view.resize(900, 600);
    // Saved to the build folder for viewing; the result of save is not checked.
    view.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/export_session_changed.png"));
    // Dismiss clears changedSession in the notifier itself; the card's absence alone would not
    // show that.
    view.findChild<CadroTextButton *>(QStringLiteral("Dismiss"))->click();
    settle();
    EXPECT_FALSE(container.read(sessionInfoProvider).changedSession);
    EXPECT_EQ(view.findChild<QWidget *>(QStringLiteral("sessionChangedCard")), nullptr);
}

TEST_F(ExportWorkspaceTest, Delete_KeepsSelectedFavouritesUnlessTheBoxIsTicked)
{
    // The footer is built on its own against the container; its buttons follow model().prints.
    CommandFooter footer(container);
    auto clear = [&] { return footer.findChild<CadroTextButton *>(QStringLiteral("Clear selected")); };
    // With no prints at all, there is nothing to clear.
    EXPECT_EQ(clear()->variant(), CadroTextButtonVariant::disabled);
    // Three rows split the two flags: selected favourite, selected plain, and unselected
    // favourite. Only the first depends on the dialog's checkbox.
    const PrintRef favourite = printNamed(QStringLiteral("Fav"), true, true);
    const PrintRef plain = printNamed(QStringLiteral("Plain"), true, false);
    const PrintRef kept = printNamed(QStringLiteral("Kept"), false, true);
    for (const PrintRef &p : {favourite, plain, kept})
        model().addPrint(p);
    settle();
    // One selected print is enough to turn Clear selected from disabled to secondary; Set
    // parameters is primary at the same time.
    EXPECT_EQ(clear()->variant(), CadroTextButtonVariant::secondary);
    EXPECT_EQ(footer.findChild<CadroTextButton *>(QStringLiteral("Set parameters"))->variant(), CadroTextButtonVariant::primary);

    // Box unticked: the selected favourite stays and nothing is stored.
    clear()->click();
    QDialog *dialog = nullptr;
    // The dialog opens asynchronously after the click; the lambda assigns `dialog` while polling,
    // so it is usable after the ASSERT.
    ASSERT_TRUE(waitUntil([&] { return (dialog = openDialog("deletePrintsDialog")) != nullptr; }));
    // Gives the dialog time to lay out; its result is ignored, and the next EXPECT reports any
    // part still unreadable.
    waitUntil([&] { return dialog->isVisible() && unreadableParts(*dialog).isEmpty(); });
    EXPECT_EQ(unreadableParts(*dialog), QStringList{});
    window.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/export_delete_prints_dialog.png"));
    dialog->findChild<CadroTextButton *>(QStringLiteral("Delete"))->click();
    ASSERT_TRUE(waitUntil([&] { return openDialog("deletePrintsDialog") == nullptr; }));
    // Only the plain print went. The favourite stayed because the box was unticked, and the kept
    // one was never selected.
    EXPECT_EQ(model().prints, (PrintList{favourite, kept}));
    // This path writes no favoritePrints key at all, not even an unchanged list.
    EXPECT_FALSE(platform().preferences().getString(QStringLiteral("favoritePrints")).has_value());

    // Ticked: the favourite goes, also from the stored favourites; the box keeps its value.
    settle();
    clear()->click();
    ASSERT_TRUE(waitUntil([&] { return (dialog = openDialog("deletePrintsDialog")) != nullptr; }));
    dialog->findChild<CadroCheckbox *>(QStringLiteral("deleteFavoritesToo"))->click();
    // The ticked value lives in the footer, not only in the dialog, which is why it survives
    // Cancel and a new dialog below.
    EXPECT_TRUE(footer.deleteFavoritesToo());
    dialog->findChild<CadroTextButton *>(QStringLiteral("Cancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return openDialog("deletePrintsDialog") == nullptr; }));
    // Cancel leaves both remaining prints, favourite and kept, in place.
    EXPECT_EQ(model().prints.size(), 2u) << "Cancel deletes nothing";
    clear()->click();
    ASSERT_TRUE(waitUntil([&] { return (dialog = openDialog("deletePrintsDialog")) != nullptr; }));
    // The new dialog starts from the footer's stored value, so it opens ticked.
    EXPECT_TRUE(dialog->findChild<CadroCheckbox *>(QStringLiteral("deleteFavoritesToo"))->isChecked());
    dialog->findChild<CadroTextButton *>(QStringLiteral("Delete"))->click();
    ASSERT_TRUE(waitUntil([&] { return openDialog("deletePrintsDialog") == nullptr; }));
    EXPECT_EQ(model().prints, (PrintList{kept}));
    // value_or turns a missing key into an empty string, which then fails the "Kept" check instead
    // of throwing.
    const QString stored = platform().preferences().getString(QStringLiteral("favoritePrints")).value_or(QString());
    // Matching the quoted names keeps "Fav" from matching inside another name; kept stays stored
    // because it was never selected.
    EXPECT_TRUE(stored.contains(QStringLiteral("\"Kept\""))) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("\"Fav\""))) << stored.toStdString();
    settle();
    // The only print left is unselected, so the button goes back to disabled.
    EXPECT_EQ(clear()->variant(), CadroTextButtonVariant::disabled) << "no print selected any more";
}

// The preferences are swapped for a store at a path from unwritableStorePath, so saving the
// favourites after the delete fails.
TEST_F(ExportWorkspaceTest, Delete_WithFavouritesOnAStoreThatFailsSaysSoInARedBar)
{
    TempFolder folder;
    // setPreferences hands back the store it replaced; the last line of the test puts it back.
    const auto previous = platform().setPreferences(std::make_shared<Preferences>(unwritableStorePath(folder)));
    CommandFooter footer(container);
    model().addPrint(printNamed(QStringLiteral("Fav"), true, true));
    settle();
    footer.findChild<CadroTextButton *>(QStringLiteral("Clear selected"))->click();
    QDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = openDialog("deletePrintsDialog")) != nullptr; }));
    // The box must be ticked: without it the selected favourite stays and no favourites are
    // written, so no save could fail.
    dialog->findChild<CadroCheckbox *>(QStringLiteral("deleteFavoritesToo"))->click();
    dialog->findChild<CadroTextButton *>(QStringLiteral("Delete"))->click();
    QLabel *text = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // snackBar() is null until a bar is shown; the first QLabel in it carries the message.
        text = navigatorKey().snackBar() ? navigatorKey().snackBar()->findChild<QLabel *>() : nullptr;
        return text != nullptr;
    }));
    // Only the prefix is fixed; the rest of the message is whatever error the failing store
    // reports.
    EXPECT_TRUE(text->text().startsWith(QStringLiteral("Favorite prints not saved: "))) << text->text().toStdString();
    ASSERT_TRUE(waitUntil([&] { return openDialog("deletePrintsDialog") == nullptr; }));
    // The print is removed from the model although storing the favourites failed.
    EXPECT_TRUE(model().prints.empty());
    platform().setPreferences(previous);
}

TEST_F(ExportWorkspaceTest, SetParameters_ReadsOutputsOnlyForProToolsWithoutRoutes)
{
    struct Case
    {
        Daw daw;
        bool routesKnown;
        int reads;
    };
    // Outputs are read only for ProTools with an empty route list. Known routes, or Logic, open
    // the dialog with no read.
    for (const Case &c : QList<Case>{{Daw::ProTools, false, 1}, {Daw::ProTools, true, 0}, {Daw::Logic, false, 0}}) {
        SCOPED_TRACE(dawName(c.daw).toStdString() + (c.routesKnown ? " with routes" : " without routes"));
        outputReads = 0;
        flags().currentDaw = c.daw;
        // The list is emptied each case, so routes left by the reader in an earlier case do not
        // count as known.
        auto &routes = *container.read(routeOutputProvider).exportOutputs;
        routes.clear();
        if (c.routesKnown)
            routes.push_back(std::make_shared<RouteOutput>(QStringLiteral("Mix"), QStringLiteral("bus")));
        QWidget context;
        // setParameters is a coroutine; detach lets it run on while the test polls for its dialog
        // instead of awaiting it.
        detach(setParameters(&context, container));
        QDialog *dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = openDialog("printSettingsDialog")) != nullptr; }));
        // Checked as soon as the dialog is open, so any output read must already have happened by
        // then.
        EXPECT_EQ(outputReads, c.reads);
        // Rejecting closes the dialog, letting the detached coroutine finish before the next case
        // reuses the same providers.
        dialog->reject();
        ASSERT_TRUE(waitUntil([&] { return openDialog("printSettingsDialog") == nullptr; }));
    }
}

TEST_F(ExportWorkspaceTest, CreateCustomPrint_ByDawAndSessionTracks)
{
    QuietSessionDialogs quietDialogs(container);
    // A fresh workspace is only looked at here: its start-up asks nothing real.
    container.read(exportMainServicesProvider).presenceMonitor = [](ScreenContext, AppContainer &) -> QCoro::Task<> { co_return; };
    // Points managerPortKey at the port freePort() returns before any workspace starts.
    platform().preferences().setInt(QString::fromLatin1(managerPortKey), freePort());
    struct Case
    {
        RunningDaws runningDaw;
        bool sessionTracks;
        QString outcome; // "session dialog", "fresh workspace", "print dialog"
    };
    // None opens the session dialog and pushes nothing. ProTools without session tracks pushes a
    // fresh ExportMain that is to open the add-print dialog. Logic with tracks opens
    // addOrEditPrintDialog over the current screen.
    const QList<Case> cases = {
        {RunningDaws::None, true, "session dialog"},
        {RunningDaws::ProTools, false, "fresh workspace"},
        {RunningDaws::Logic, true, "print dialog"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(runningDawsKey(c.runningDaw).toStdString() + (c.sessionTracks ? " with tracks" : " without tracks"));
        flags().runningDaw = c.runningDaw;
        model().sessionTracks->clear();
        if (c.sessionTracks)
            model().sessionTracks->push_back(std::make_shared<TrackModel>(std::nullopt, QStringLiteral("Kick"), TrackType::audio, QString(),
                                                                          QString(), QString(), 0xFF000000, false));
        // A route is added in every case, so the fresh-workspace case can show that creating it
        // emptied the list.
        container.read(routeOutputProvider).exportOutputs->push_back(std::make_shared<RouteOutput>(QStringLiteral("Bus"), QStringLiteral("bus")));
        // Depth taken before the call, so each outcome can tell whether a screen was pushed.
        const int depth = navigatorKey().depth();
        LogCapture log;
        QWidget context;
        createCustomPrint(&context, container);
        if (c.outcome == QLatin1String("session dialog")) {
            // Waits for a dialog to open, with 5000 as its limit, and expects the dialog of the
            // None case.
            EXPECT_EQ(openedDialogName(5000), "sessionDialogNone");
            closeOpenDialogs();
            EXPECT_EQ(navigatorKey().depth(), depth);
        } else if (c.outcome == QLatin1String("fresh workspace")) {
            ASSERT_EQ(navigatorKey().depth(), depth + 1);
            auto *fresh = qobject_cast<ExportMain *>(navigatorKey().current());
            ASSERT_NE(fresh, nullptr);
            EXPECT_TRUE(fresh->property("openAddPrintDialog").toBool());
            // Emptied routes make the new workspace read outputs again instead of reusing the old
            // ones.
            EXPECT_TRUE(container.read(routeOutputProvider).exportOutputs->empty()) << "so the new workspace reads the DAW again";
            // Popped so the next case starts at the same navigator depth.
            navigatorKey().pop();
        } else {
            QDialog *dialog = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (dialog = openDialog("addOrEditPrintDialog")) != nullptr; }));
            dialog->done(QDialog::Rejected);
            ASSERT_TRUE(waitUntil([&] { return openDialog("addOrEditPrintDialog") == nullptr; }));
        }
        // Flushes widgets deleted by the case before the next one looks for dialogs or screens.
        settle();
    }

    // "Refresh session": the card goes and a fresh workspace without the dialog opens on an emptied model.
    model().addPrint(printNamed(QStringLiteral("Old"), false, true));
    // The card's flag is set first so the check below shows refreshSession clearing it.
    container.read(sessionInfoProvider).setChangedSession(true);
    refreshSession(container);
    EXPECT_FALSE(container.read(sessionInfoProvider).changedSession);
    // Both the prints and the session tracks are emptied; the print was a favourite, and it still
    // goes.
    EXPECT_TRUE(model().prints.empty());
    EXPECT_TRUE(model().sessionTracks->empty());
    auto *fresh = qobject_cast<ExportMain *>(navigatorKey().current());
    ASSERT_NE(fresh, nullptr);
    // Unlike Create custom print, the workspace pushed by a refresh is not asked to open the
    // add-print dialog.
    EXPECT_FALSE(fresh->property("openAddPrintDialog").toBool());
    navigatorKey().pop();
    settle();
}

} // namespace
