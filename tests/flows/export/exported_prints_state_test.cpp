// The bounce walk's rules that need no page and no DAW: where a finished session's folder is.
// The walk itself runs against the stand-ins in the page's tests.
#include "flows/export/exported_prints_state.h"

#include "core/app_container.h"
#include "core/async.h"
#include "platform/platform.h"
#include "platform/process_runner.h"
#include "state/providers.h"

#include "support/fake_process_runner.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

// Checks openSessionFolder on ExportedPrintsState against a single queued session per row. It
// looks at which folder is passed to the "open" program through the platform's process runner, and
// at what is logged when there is no location or the open fails. A new FakeProcessRunner is
// installed for each row, so requests from earlier rows are not counted. An empty custom directory
// sends the open to the "Bounced Files" folder beside the session file.
TEST(ExportedPrintsState, OpenSessionFolder_OpensTheDestinationOrLogsWhyNot)
{
    struct Case
    {
        const char *what;
        std::optional<QString> customDirectory;
        bool openFails;
        QString opened;
        QString logged;
    };
    // "no location" leaves data->location unset, so nothing is opened. "open fails" still records
    // the request, and the log carries the runner's standard error without its trailing newline.
    const Case cases[] = {
        {"custom directory", QStringLiteral("/Mixes/Out"), false, "/Mixes/Out", {}},
        {"session folder", QString(), false, "/Sessions/Song/Bounced Files", {}},
        {"no location", std::nullopt, false, {}, "error opening folder: the export data has no location"},
        {"open fails", QStringLiteral("/Mixes/Out"), true, "/Mixes/Out", "error opening folder: The file does not exist."},
    };
    AppContainer container;
    LogCapture log;
    for (const Case &c : cases) {
        auto processes = std::make_shared<FakeProcessRunner>();
        if (c.openFails)
            processes->onProgram("open", ProcessResult{1, {}, "The file does not exist.\n"});
        platform().setProcessRunner(processes);
        // Clearing first keeps index 0 pointing at this row's session.
        container.read(exportSessionStateProvider).clearSessions();
        auto data = std::make_shared<ExportDataModel>();
        if (c.customDirectory)
            data->location = std::make_shared<LocationModel>(c.customDirectory->isEmpty(), *c.customDirectory);
        container.read(exportSessionStateProvider)
            .addSession(std::make_shared<CadroSession>("Song", "/Sessions/Song/Song.ptx", Daw::ProTools, data));
        ExportedPrintsState state(container, QueuedSessionServices{});
        // Cleared after the setup so that only openSessionFolder's own messages are checked.
        log.clear();
        run(state.openSessionFolder(0));
        QStringList opened;
        for (const ProcessRequest &request : processes->requests())
            if (request.program == "open")
                opened << request.arguments;
        // The expected list is either the one folder path or empty when the row expects nothing to
        // be opened.
        EXPECT_EQ(opened, c.opened.isEmpty() ? QStringList() : QStringList{c.opened}) << c.what;
        if (!c.logged.isEmpty())
            EXPECT_TRUE(log.has(c.logged)) << c.what;
        else
            EXPECT_FALSE(log.hasPrefix("error opening folder")) << c.what;
    }
}

