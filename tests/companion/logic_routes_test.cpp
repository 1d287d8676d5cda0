// The Logic Pro import against the real companion, which cannot drive Logic Pro here.
#include "companion_process.h"
#include "core/app_container.h"
#include "daw/logic/logic_batch_import.h"
#include "daw/logic/logic_import_run.h"
#include "daw/services/local_server_repository.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"
#include "support/fake_process_runner.h"
#include "support/fake_window.h"
#include "support/qt_printers.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

TEST(LogicRoutes, BatchImport_EndsAtTheFirstRequestWithTheCompanionsReason)
{
    CompanionProcess server;
    platform().preferences().setInt(QString::fromLatin1(companionServerPortKey), server.port());
    platform().setProcessRunner(std::make_shared<FakeProcessRunner>());
    AppContainer container;
    InstrumentList tracks;
    for (const char *name : {"Kick", "Bass"}) {
        tracks.push_back(std::make_shared<Instrument>(QString::fromLatin1(name) + ".wav", name, 0xFF102E52, Json::object(),
                                                      QString::fromLatin1(name).toLower(),
                                                      std::make_shared<ExtendedFile>("/s/" + QString::fromLatin1(name) + ".wav")));
    }

    EXPECT_EQ(failureOf(addTrackInBatchLogic({"kick", "bass"}, tracks, container)),
              "Bad response: 501 from /import_audio_logic: Logic Pro is not available on this system");
    ASSERT_TRUE(server.waitForOutput("Logic Pro request body:"));
    EXPECT_EQ(server.output().count("Logic Pro request body:"), 1) << server.output().toStdString();
    EXPECT_TRUE(server.waitForOutput(QStringLiteral("Kick.wav"), 5000)) << server.output().toStdString();

    // The import's strip silence reads the answer: the 501 fails it, where a link's ignores it.
    EXPECT_EQ(failureOf(stripSilenceLogicPro(container)), "Bad response: 501");
    test::run(stripSilenceSelectedTracksLogicPro(container));
}

TEST(LogicRoutes, ImportRun_CompanionsRefusalReachesTheCallerWithTheNotificationShown)
{
    CompanionProcess server;
    platform().preferences().setInt(QString::fromLatin1(companionServerPortKey), server.port());
    platform().setProcessRunner(std::make_shared<FakeProcessRunner>());
    AppContainer container;
    container.read(instrumentNotifierProvider)
        .tracks->push_back(std::make_shared<Instrument>("Kick.wav", "Kick", 0xFF102E52, Json::object(), "others",
                                                        std::make_shared<ExtendedFile>("/s/Kick.wav")));

    EXPECT_EQ(failureOf(sessionDialogImportLogic(container)),
              "Bad response: 501 from /import_audio_logic: Logic Pro is not available on this system");
    const auto &notifier = dynamic_cast<FakeDesktopNotifier &>(platform().desktopNotifier());
    EXPECT_EQ(notifier.byId, QStringList({"show logicImport: Cadro! is|Importing your audio files into Logic Pro"}));
}
