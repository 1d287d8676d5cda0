// The scripting stand-in behaves enough like Pro Tools for the tests that drive it.
#include "link/ptsl_client.h"

#include "support/ptsl_sim_process.h"
#include "support/ptsl_test_session.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

class PtslSimTest : public ::testing::Test
{
protected:
    TempFolder files;
    PtslSimProcess sim{drumsSession(files.path())};
    PtslClient client{sim.address()};

    void SetUp() override { run(client.connect()); }

    Json track(const std::string &name) const
    {
        const Json state = sim.state();
        for (const Json &t : state["tracks"]) {
            if (t["name"] == name)
                return t;
        }
        return nullptr;
    }
};

TEST(PtslSimSession, UnknownSessionId_IsRejected)
{
    PtslSimProcess sim(Json::object(), {"--reply", R"(RegisterConnection={"session_id":"forged"})"});
    PtslClient client(sim.address());
    run(client.connect());
    EXPECT_TRUE(failureOf(client.getAllTracks()).contains("InvalidSession"));
}

TEST(PtslSimSession, ProcessName_IsWhatProcessProbesSee)
{
    // A name no other process carries; the probes read the process's command name.
    const QString name = QStringLiteral("cadro-sim-%1").arg(QCoreApplication::applicationPid() % 100000);
    PtslSimProcess sim(Json::object(), {"--process-name", name});
    QFile comm(QStringLiteral("/proc/%1/comm").arg(sim.processId()));
    ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(comm.readAll()).trimmed(), name);

    PtslClient client(sim.address());
    run(client.connect());
    // Only the registration from `connect()` has been served.
    EXPECT_EQ(sim.requests().size(), 1u) << "it still serves under its new name";
}

TEST_F(PtslSimTest, Import_AddsOneSelectedTrackPerFileInsideTheSelectedFolder)
{
    // The files must exist, since importing a missing path fails with FileNotFound.
    const QString kick = touch(files.file("Kick.wav"));
    const QString snare = touch(files.file("Snare top.aif"));
    run(client.selectTracks({"Drums"}));
    run(client.importAudioAsTrack({kick, snare}, "AddAudio"));

    const Json all = run(client.getAllTracks());
    QStringList order;
    for (const Json &t : all["track_list"])
        order.append(QString::fromStdString(t["name"].get<std::string>() + "/" + t["parent_folder_name"].get<std::string>()));
    // The new tracks go into the selected Drums folder after its existing Kick and before Bass.
    // The second Kick is renamed Kick.1 because that name is taken.
    EXPECT_EQ(order, QStringList({"Drums/", "Kick/Drums", "Kick.1/Drums", "Snare top/Drums", "Bass/", "Snare/"}));
    QStringList selected;
    const Json selection = run(client.getSelectedTracks());
    for (const Json &t : selection["track_list"])
        selected.append(QString::fromStdString(t["name"].get<std::string>()));
    // After an import the selection is exactly the imported tracks.
    EXPECT_EQ(selected, QStringList({"Kick.1", "Snare top"}));
    EXPECT_EQ(sim.state()["clips"].back()["track"], "Snare top");

    EXPECT_TRUE(failureOf(client.importAudioAsTrack({files.file("missing.wav")}, "AddAudio")).contains("FileNotFound"));
}

TEST_F(PtslSimTest, TrackCommands_ChangeTheSession)
{
    run(client.setTrackSoloState(true, {"Kick"}));
    run(client.setTrackMuteState(true, {"Bass"}));
    EXPECT_TRUE(run(client.renameTargetTrack("Drums", "Kit")));
    run(client.renameTargetClip("Kick", "Kick In", false));

    EXPECT_TRUE(track("Kick")["solo"].get<bool>());
    EXPECT_TRUE(track("Bass")["mute"].get<bool>());
    // Renaming the folder also updates `parent_folder_name` on the tracks inside it.
    EXPECT_EQ(track("Kick")["parent_folder_name"], "Kit") << "the folder's tracks follow its new name";
    EXPECT_EQ(sim.state()["clips"][0]["name"], "Kick In");
    EXPECT_TRUE(failureOf(client.renameTargetTrack("Kick", "Bass")).contains("DuplicateName"));
    EXPECT_TRUE(failureOf(client.selectTracks({"Nobody"})).contains("TrackNotFound"));
}

TEST_F(PtslSimTest, MemoryLocation_CreateRecallClear)
{
    run(client.createMemoryLocation());
    // Creating a second memory location with the same number is refused.
    EXPECT_NE(failureOf(client.createMemoryLocation()), "<no exception>") << "the number is taken";
    run(client.selectMemoryLocation());
    EXPECT_EQ(sim.state()["recalled_memory_location"], 999);
    run(client.clearMemoryLocation());
    EXPECT_TRUE(sim.state()["memory_locations"].empty());
    // Once cleared, the location can no longer be recalled.
    EXPECT_NE(failureOf(client.selectMemoryLocation()), "<no exception>");
}

TEST_F(PtslSimTest, ExportMix_WritesAWavFileWhereAsked)
{
    run(client.setTrackSoloState(true, {"Kick"}));
    const Json settings = {{"audio_format", "EM_WAV"}, {"file_destination", "EM_FD_SessionFolder"},
                           {"import_after_bounce", "TB_False"}, {"export_format", "EF_Interleaved"},
                           {"bit_depth", "Bit24"}, {"sample_rate", "SR_48000"}};
    auto sources = std::make_shared<Json>(Json::array({Json{{"source_type", "Output"}, {"name", "Bus A"}}}));
    EXPECT_TRUE(run(client.exportMix("Mix", sources, settings, "TB_True", std::nullopt)));

    QFile wav(files.path() + "/Song/Bounced Files/Mix.wav");
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray data = wav.readAll();
    ASSERT_GE(data.size(), 44);
    EXPECT_EQ(data.left(4), "RIFF");
    EXPECT_EQ(data.mid(8, 8), "WAVEfmt ");
    // Byte 22 of a WAV header holds the channel count.
    EXPECT_EQ(data[22], 2) << "interleaved stereo";
    // 44 header bytes plus 48000 samples × 2 channels × 3 bytes for 24-bit audio.
    EXPECT_EQ(data.size(), 44 + 48000 * 2 * 3) << "one second of the 48000-sample selection, clamped";

    const Json exported = sim.state()["exports"][0];
    EXPECT_EQ(exported["soloed"], Json::array({"Kick"}));
    // The recorded source is of type Bus even though the list passed in said Output.
    EXPECT_EQ(exported["mix_source_list"][0]["source_type"], "Bus");

    Json toFolder = settings;
    toFolder["file_destination"] = "EM_FD_Directory";
    // With `EM_FD_Directory` the file goes into `location_directory` as the mix name plus the
    // format's extension.
    toFolder["location_directory"] = (files.path() + "/").toStdString();
    toFolder["audio_format"] = "EM_AIFF";
    toFolder["export_format"] = "EF_Mono";
    EXPECT_TRUE(run(client.exportMix("Mono", sources, toFolder, "TB_True", std::nullopt)));
    QFile aiff(files.file("Mono.aiff"));
    ASSERT_TRUE(aiff.open(QIODevice::ReadOnly));
    // Bytes 8 to 11 of an AIFF file hold the form type "AIFF".
    EXPECT_EQ(aiff.read(12).mid(8), "AIFF");
}

TEST_F(PtslSimTest, OpenSession_LoadsASessionFile_CloseEndsIt)
{
    const QString path = files.file("Other.ptx");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"name":"Other","sample_rate":"SR_96000","tracks":[{"name":"Vox"}]})");
    file.close();

    run(client.openSession(path));
    const Json info = run(client.getSessionInfo());
    EXPECT_EQ(info["session_name"], "Other");
    EXPECT_EQ(info["session_path"], path.toStdString());
    EXPECT_EQ(info["sample_rate"], "SR_96000");
    run(client.closeSession());
    // Once the session is closed, track commands fail with NoOpenSession.
    EXPECT_TRUE(failureOf(client.getAllTracks()).contains("NoOpenSession"));
    EXPECT_TRUE(failureOf(client.openSession(files.file("none.ptx"))).contains("FileNotFound"));
}

} // namespace
