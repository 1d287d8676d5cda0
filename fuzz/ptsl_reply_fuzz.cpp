// Pro Tools' scripting replies: the first byte picks a client operation, the rest is the reply
// body and, after a NUL byte when there is one, an error JSON. The channel answers at once, in
// place of gRPC. One operation per input keeps the runs fast enough to matter.
#include "fuzz_support.h"

#include "link/ptsl_channel.h"
#include "link/ptsl_client.h"

#include <memory>
#include <optional>
#include <string>

namespace {

// There is never anything to cancel, because AnsweringChannel has already finished each call
// before it returns this.
struct NoCall : cadro::PtslPendingCall
{
    void cancel() override {}
};

// Every start calls done synchronously with a copy of reply. The client therefore sees whatever
// reply holds at that moment, and the target swaps reply between the registration and the
// operation under test.
struct AnsweringChannel : cadro::PtslChannel
{
    cadro::PtslWireReply reply;

    std::shared_ptr<cadro::PtslPendingCall> start(cadro::PtslWireRequest, std::function<void(cadro::PtslWireReply)> done) override
    {
        done(reply);
        return std::make_shared<NoCall>();
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    cadro::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace cadro;
    // An empty input has no selector byte.
    if (size == 0)
        return 0;
    const int operation = data[0];
    const std::string input(reinterpret_cast<const char *>(data) + 1, size - 1);
    PtslWireReply fuzzed;
    // With no NUL, find gives npos, so substr takes the whole rest as the body and error stays
    // unset. For example, "ab\0cd" gives body "ab" and error "cd", while "\0" alone gives an empty
    // body and an empty error.
    const auto nul = input.find('\0');
    fuzzed.body = input.substr(0, nul);
    if (nul != std::string::npos)
        fuzzed.error = input.substr(nul + 1);

    auto channel = std::make_shared<AnsweringChannel>();
    channel->reply = fuzzed;
    // There are 25 selectors: 0 is registration, 1 to 22 are the named cases and 23 to 24 fall to
    // the export. A first byte of 26 picks case 1, and a first byte of 255 gives 5, which is
    // selectTracks.
    const int operations = 25;
    // Selectors 0, 25, 50 and so on up to 250 feed the fuzzed reply to connect itself.
    if (operation % operations == 0) {
        // The registration's own reply.
        PtslClient client(QStringLiteral("fuzz:1"), channel);
        fuzz::run(client.connect());
        return 0;
    }

    // A well-formed registration reply is answered first, with the fuzzed error cleared. Only the
    // operation chosen below then reads the fuzzed bytes.
    channel->reply.body = R"({"session_id":"fuzz-session"})";
    channel->reply.error.reset();
    PtslClient client(QStringLiteral("fuzz:1"), channel);
    fuzz::run(client.connect());
    // Put back after connect, so the next start answers with the fuzzed body and error.
    channel->reply = fuzzed;

    const QString name = QStringLiteral("Kick");
    switch (operation % operations) {
    case 1: fuzz::run(client.getSelectedTracks()); break;
    case 2: fuzz::run(client.getAllTracks()); break;
    case 3: fuzz::run(client.getTracks()); break;
    case 4: fuzz::run(client.getSelectedTracksExcludingTheOnesInRoutingFolders()); break;
    case 5: fuzz::run(client.selectTracks({name})); break;
    case 6: fuzz::run(client.selectTrack(name)); break;
    case 7: fuzz::run(client.selectAllClipsOnTrack(name)); break;
    case 8: fuzz::run(client.setOpenStateRoutingFolders(true)); break;
    case 9: fuzz::run(client.renameTargetTrack(name, QStringLiteral("Snare"))); break;
    case 10: fuzz::run(client.renameTargetClip(name, QStringLiteral("Snare"), true)); break;
    case 11: fuzz::run(client.generateUniqueTrackName(name)); break;
    case 12: fuzz::run(client.setTrackMuteState(true, {name})); break;
    case 13: fuzz::run(client.setTrackSoloState(false, {name})); break;
    case 14: fuzz::run(client.getSessionInfo()); break;
    case 15: fuzz::run(client.openSession(QStringLiteral("/Sessions/Song.ptx"))); break;
    case 16: fuzz::run(client.closeSession()); break;
    case 17: fuzz::run(client.getSelectionTimeline()); break;
    case 18:
        fuzz::run(client.setTimelinetoSelection(
            Json{{"in_time", "00:00:00:00"}, {"out_time", "00:00:10:00"}, {"pre_roll_enabled", false}, {"post_roll_enabled", true}}));
        break;
    case 19: fuzz::run(client.createMemoryLocation()); break;
    case 20: fuzz::run(client.selectMemoryLocation()); break;
    case 21: fuzz::run(client.clearMemoryLocation()); break;
    case 22: fuzz::run(client.importAudioAsTrack({QStringLiteral("/Audio/Kick.wav")}, QStringLiteral("AddAudio"))); break;
    // Selectors 23 and 24 both land here. The export settings are fixed, so only the reply varies.
    default: {
        const Json settings = {{"audio_format", "EM_WAV"}, {"file_destination", "EM_FD_SessionFolder"},
                               {"export_format", "EF_Interleaved"}, {"bit_depth", "Bit24"}, {"sample_rate", "SR_48000"}};
        auto sources = std::make_shared<Json>(Json::array({Json{{"name", "Out 1-2"}}}));
        fuzz::run(client.exportMix(QStringLiteral("Mix"), sources, settings, QStringLiteral("TB_False"), std::nullopt,
                                   std::make_shared<QString>()));
        break;
    }
    }
    return 0;
}
