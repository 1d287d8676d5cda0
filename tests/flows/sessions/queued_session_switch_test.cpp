/*
 * Checks needsSessionSwitch against a table of open session name and path versus a queued
 * session's name and path, and asks each row for both an import-queued and an export-queued
 * CadroSession. Only a different name, or the same name with two different non-empty paths,
 * switches.
 */
#include "flows/sessions/queued_session_switch.h"

#include <gtest/gtest.h>

using namespace cadro;

TEST(QueuedSessionSwitch, SwitchesForAnotherNameOrTheSameNameInAnotherKnownFolder)
{
    struct Case
    {
        const char *openName;
        const char *openPath;
        const char *name;
        const char *path;
        bool switches;
    };
    // Rows three and four show that when either path is empty the same name does not switch, while
    // row five switches on the name alone even with an identical path.
    const Case cases[] = {
        {"Song", "/a/Song.ptx", "Song", "/a/Song.ptx", false},
        {"Song", "/a/Song.ptx", "Song", "/b/Song.ptx", true},
        {"Song", "", "Song", "/b/Song.ptx", false},
        {"Song", "/a/Song.ptx", "Song", "", false},
        {"Song", "/a/Song.ptx", "Other", "/a/Song.ptx", true},
        {"@@@PROTOOLSCLOSED@@@", "", "Song", "/a/Song.ptx", true},
    };
    for (const Case &c : cases) {
        // The import queue's entries and the export queue's are asked the same way.
        const CadroSession toImport(c.name, c.path, Daw::ProTools, MultiTrackImportData());
        // The export entry carries an ExportDataModel where the import entry carries
        // MultiTrackImportData, so the check is shown to ignore which payload a queued session
        // holds.
        const CadroSession toExport(c.name, c.path, Daw::ProTools, std::make_shared<ExportDataModel>());
        for (const CadroSession *queued : {&toImport, &toExport})
            EXPECT_EQ(needsSessionSwitch(c.openName, c.openPath, *queued), c.switches)
                << c.openName << " " << c.openPath << " -> " << c.name << " " << c.path
                << (queued == &toImport ? " (import)" : " (export)");
    }
}
