// The Logic Pro import run against a companion test server, with scripted window scripts and
// recorded notifications.
#include "daw/logic/logic_import_run.h"

#include "core/app_container.h"
#include "daw/import_ledger.h"
#include "platform/platform.h"
#include "state/import_settings.h"
#include "state/providers.h"

#include "support/companion_test_server.h"
#include "support/fake_process_runner.h"
#include "support/fake_window.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace logic_import_run_test {

// Each time the import notification is shown it is recorded as this text, and closing it is
// recorded as "close logicImport"; the tests compare the whole sequence.
const QString logicBody = QStringLiteral("show logicImport: Cadro! is|Importing your audio files into Logic Pro");

class LogicImportRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Window scripts go to this fake and are kept in fake->scripts() across cases.
        platform().setProcessRunner(fake);
        // Both companion endpoints answer 200 with an empty object, so an import succeeds unless a
        // test overrides one of them.
        for (const char *path : {"/import_audio_logic", "/close_color_palette_and_delete_first_track"})
            companion.answer(path, {200, "{}"});
        InstrumentNotifier &settings = container.read(instrumentNotifierProvider);
        // Clip renaming stored as choice "1" and strip silence off give every test the same import
        // settings.
        settings.clipRenameSettingsLogic = StoredChoice<LogicClipRenaming>::fromText("1");
        settings.isStripSilenceActive = false;
    }

    // dynamic_cast on a reference throws std::bad_cast if the platform's notifier is not the fake.
    FakeDesktopNotifier &notifications() { return dynamic_cast<FakeDesktopNotifier &>(platform().desktopNotifier()); }

    void givenClasses(const QStringList &names)
    {
        for (const QString &name : names)
            container.read(instrumentProvider).instruments->push_back(std::make_shared<InstrumentClass>(name, 0xFF00BE3D, std::make_shared<InstrumentTypeList>()));
    }

    // The file name and path come from the name, e.g. "Kick" gives "Kick.wav" at "/s/Kick.wav".
    // The type is what gets matched against class names.
    void addTrack(const QString &name, const QString &type)
    {
        container.read(instrumentNotifierProvider)
            .tracks->push_back(std::make_shared<Instrument>(name + ".wav", name, 0xFF102E52, Json::object(), type,
                                                            std::make_shared<ExtendedFile>("/s/" + name + ".wav")));
    }

    /** The track names of each import request, in order. */
    QStringList importedGroups() const
    {
        QStringList groups;
        for (const auto &request : companion.requests) {
            // Only import requests count; the clean-up request to the other endpoint is skipped.
            if (request.path != QLatin1String("/import_audio_logic"))
                continue;
            QStringList names;
            const Json body = Json::parse(request.body.toStdString());
            // Each import request gives one entry, with the names from track_paths joined by ", ".
            for (const Json &track : body["track_paths"])
                names.append(QString::fromStdString(track["name"].get<std::string>()));
            groups.append(names.join(QStringLiteral(", ")));
        }
        return groups;
    }

    CompanionTestServer companion;
    AppContainer container;
    std::shared_ptr<FakeProcessRunner> fake = std::make_shared<FakeProcessRunner>();
};

} // namespace logic_import_run_test

using namespace logic_import_run_test;

TEST_F(LogicImportRunTest, Run_WalksTheClassesThenOthers_WithTheNotificationAround)
{
    struct Case
    {
        QStringList classes;
        QStringList groups;
    };
    // The tracks' classes are found ignoring case; "others" comes last unless a class bears that name.
    const Case cases[] = {
        {{"Drums", "Bass"}, {"Kick", "Bass", "Vox"}},
        {{"Drums", "others", "Bass"}, {"Kick", "Vox", "Bass"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.classes.join(", ").toStdString());
        container.read(instrumentProvider).instruments->clear();
        container.read(instrumentNotifierProvider).tracks->clear();
        // Each case imports the same files afresh, as a queue started anew.
        container.read(importLedgerProvider).clear();
        // Requests and notifications are cleared as well, so the expectations below see only this
        // case's run.
        companion.requests.clear();
        notifications().byId.clear();
        givenClasses(c.classes);
        addTrack("Vox", "others");
        addTrack("Bass", "bass");
        addTrack("Kick", "drums");
        ImportStateFlowNotifier &flow = container.read(importStateFlowProvider);
        // Scripts are not cleared between cases, so the focus scripts are counted before the run
        // and only the difference is checked.
        const int focusBefore = static_cast<int>(fake->scripts().filter("\tactivate\n\tactivate").size());
        LogCapture log;

        const int refreshes = notificationsOf(flow, [&] { run(sessionDialogImportLogic(container)); });

        // In the first case, "drums" matches "Drums" and "bass" matches "Bass", and "others" comes
        // last, giving Kick, Bass, Vox. In the second case the class "others" keeps its place,
        // giving Kick, Vox, Bass.
        EXPECT_EQ(importedGroups(), c.groups);
        EXPECT_EQ(notifications().byId, QStringList({logicBody, logicBody, "close logicImport"}));
        EXPECT_TRUE(log.has("Instruments to import: 3")) << log.dump();
        EXPECT_TRUE(log.has("Tracks added")) << log.dump();
        EXPECT_EQ(refreshes, 6) << "twice before, twice by the batch, twice after";
        // Each case adds three focus scripts, as many as the groups imported.
        EXPECT_EQ(fake->scripts().filter("\tactivate\n\tactivate").size() - focusBefore, 3);
    }
}

TEST_F(LogicImportRunTest, Run_EmptyList_ShowsAndClosesTheNotification)
{
    LogCapture log;

    // With no classes and no tracks, the run still shows the notification twice and closes it.
    run(sessionDialogImportLogic(container));

    EXPECT_TRUE(importedGroups().isEmpty());
    // The single request is the clean-up endpoint; no import request is sent.
    EXPECT_EQ(companion.requests.size(), 1u) << "only the clean-up";
    EXPECT_EQ(notifications().byId, QStringList({logicBody, logicBody, "close logicImport"}));
    EXPECT_TRUE(log.has("Instruments to import: 0")) << log.dump();
}

TEST_F(LogicImportRunTest, Run_CompanionRefuses_FailsWithTheNotificationStillShown)
{
    // The failure text combines the status, the path and the error field of the JSON body.
    companion.answer("/import_audio_logic", {500, R"({"error":"Logic Pro is busy"})"});
    givenClasses({"Drums"});
    addTrack("Kick", "drums");

    const QString failure = failureOf(sessionDialogImportLogic(container));

    EXPECT_EQ(failure, "Bad response: 500 from /import_audio_logic: Logic Pro is busy");
    // The notification appears once and is never closed: the failure ends the run before the
    // second show.
    EXPECT_EQ(notifications().byId, QStringList({logicBody}));
}
