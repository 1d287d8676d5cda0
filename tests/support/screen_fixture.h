#pragma once

#include "daw/session_packing.h"
#include "ui/export/export_main_state.h"
#include "ui/export/hot_key_prints.h"
#include "ui/import/home_state.h"
#include "ui/import/import_queue_services.h"
#include "ui/import/next_session_dialog.h"
#include "ui/sessions/session_dialogs.h"
#include "ui/settings/output_choosers.h"
#include "ui/shell/deep_links.h"

#include <gtest/gtest.h>

class QStackedWidget;
class QWidget;

namespace cadro::test {

/**
 * Every global table of services the screens call through, taken when made and put back when
 * it goes, so a test may change any of them without putting anything back itself.
 */
class SavedServiceTables
{
public:
    SavedServiceTables();
    ~SavedServiceTables();
    SavedServiceTables(const SavedServiceTables &) = delete;
    SavedServiceTables &operator=(const SavedServiceTables &) = delete;

    HomeServices home;
    NextSessionServices nextSession;
    SessionDialogServices sessionDialogs;
    ImportQueueServices importQueue;
    SessionPackingServices sessionPacking;
    OutputChooserServices outputChoosers;
    ExportMainServices exportMain;
    HotKeyPrintServices hotKeyPrints;
    DeepLinkHooks deepLinks;
};

/**
 * What a screen test stands on. Whatever the test does, its end closes every screen and dialog
 * the navigator holds, puts the app's named screens, the time scale and every service table back
 * as they were: nothing of one test reaches the next.
 */
class ScreenFixture : public ::testing::Test
{
protected:
    /** `scale` is the app's time scale while the test runs (see setTimeScale). */
    explicit ScreenFixture(double scale = 1);
    ~ScreenFixture() override;

    void TearDown() override { closeScreens(); }

    /**
     * Closes the navigator's screens and dialogs and deletes them now, while the test's own
     * objects they may use still live. The fixture's end does it too.
     */
    static void closeScreens();

    /** Shows the navigator's screens in `stack`, over a bare root screen "/" that it answers. */
    static QWidget *showScreensIn(QStackedWidget &stack);

    /** Points the manager and the companion server at ports nothing listens on, on this run's preferences. */
    static void givenNoCompanionPrograms();

    /** Import start screens that ask no DAW and start nothing. */
    static HomeServices quietHome();

    /** The service tables as they were before the test: the real services. */
    const SavedServiceTables &realServices() const { return _saved; }

private:
    double _previousScale;
    SavedServiceTables _saved;
};

} // namespace cadro::test
