// How long each call may wait for Pro Tools, and what a call past its deadline or a refusal says.
#include "link/ptsl_client.h"

#include "core/async.h"
#include "core/work_in_flight.h"
#include "link/ptsl_channel.h"
#include "support/ptsl_sim_process.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace cadro;
using namespace cadro::test;
using namespace std::chrono_literals;

namespace {

// Default status the recording channel returns for commands in `failing`; the deadline test checks
// that `PtslDeadlineExceeded::code()` carries this same value back.
constexpr int kDeadlineExceeded = 4;

/** A channel that keeps what was sent and answers at once, with `status` for the commands in `failing`. */
class RecordingChannel : public PtslChannel
{
public:
    // Nothing is ever left to cancel, because `start` hands over every reply before it returns.
    struct Pending : PtslPendingCall
    {
        void cancel() override {}
    };

    // Holds every request in the order it was started, including the registration sent by
    // `connect()`. `of()` searches it, and counts taken from it add up over the whole test.
    std::vector<PtslWireRequest> sent;
    // Checked before the registration case, so listing `RegisterConnection` here would make
    // `connect()` itself fail.
    std::vector<int> failing;
    int status = kDeadlineExceeded;
    // When set, every command that is neither in `failing` nor a registration gets this as
    // `reply.error`. The refusal and quit tests rely on it.
    std::optional<std::string> error;

    // Calls `done` synchronously, before returning, so `run()` never has to wait on this channel.
    std::shared_ptr<PtslPendingCall> start(PtslWireRequest request, std::function<void(PtslWireReply)> done) override
    {
        sent.push_back(request);
        PtslWireReply reply;
        if (std::find(failing.begin(), failing.end(), request.command) != failing.end()) {
            reply.status = status;
            reply.statusMessage = "Deadline Exceeded";
        } else if (request.command == PtslClient::RegisterConnection) {
            reply.body = R"({"session_id":"s-1"})";
        } else if (error) {
            reply.error = error;
        } else {
            reply.body = "{}";
        }
        done(std::move(reply));
        return std::make_shared<Pending>();
    }

    // Returns pointers into `sent`; they stay valid only until the next `start` appends to it. The
    // tests read them at once.
    std::vector<const PtslWireRequest *> of(int command) const
    {
        std::vector<const PtslWireRequest *> found;
        for (const PtslWireRequest &request : sent)
            if (request.command == command)
                found.push_back(&request);
        return found;
    }
};

/** Puts the limit scale back whatever the test did. */
class LimitScale
{
public:
    // Always restores a scale of 1 rather than the previous value, even when the scope ends early
    // on a thrown exception.
    explicit LimitScale(double scale) { setLimitScale(scale); }
    ~LimitScale() { setLimitScale(1); }
};

// The deadline of an Import depends on how many entries `audio_data.file_list` holds, so this
// builds bodies with a chosen count.
Json importBody(int files)
{
    Json list = Json::array();
    for (int i = 0; i < files; ++i)
        list.push_back("/stems/" + std::to_string(i) + ".wav");
    return Json{{"import_type", "Audio"}, {"audio_data", Json{{"file_list", list}}}};
}

QString messageOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

TEST(PtslDeadlines, EachCommandGetsAFittingDeadline)
{
    using C = PtslClient;
    struct Case
    {
        const char *what;
        C::Command command;
        Json body;
        std::chrono::milliseconds expected;
    };
    // The import rows follow 60 s plus 20 s per file: 0 files give 60 s, 1 gives 80 s, 12 give 60
    // + 240 = 300 s. A body whose `audio_data` is not an object falls back to the 60 s of no
    // files.
    const Case cases[] = {
        {"a registration", C::RegisterConnection, Json(), 30s},
        {"a track list", C::GetTrackList, Json(), 30s},
        {"a selection", C::SelectTracksByName, Json(), 30s},
        {"a rename", C::RenameTargetTrack, Json(), 30s},
        {"soloing", C::SetTrackSoloState, Json(), 30s},
        {"the timeline", C::SetTimelineSelection, Json(), 30s},
        {"opening a session", C::OpenSession, Json(), 3min},
        {"closing and saving it", C::CloseSession, Json(), 3min},
        {"an import without files", C::Import, importBody(0), 60s},
        {"an import of one file", C::Import, importBody(1), 80s},
        {"an import of twelve files", C::Import, importBody(12), 300s},
        {"an import body of another shape", C::Import, Json{{"audio_data", "odd"}}, 60s},
        {"a bounce of unknown length", C::ExportMix, Json(), 3h},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A null `Json` is passed as a null pointer, so only the command's fixed deadline applies.
        EXPECT_EQ(C::deadlineOf(c.command, c.body.is_null() ? nullptr : &c.body), c.expected);
    }

    // A bounce plays its length through, gets half as long again and two minutes to write its file.
    EXPECT_EQ(C::bounceDeadline(0ms), 2min);
    // 4 min of play, plus 2 min (half again), plus 2 min to write, gives 8 min. With no known
    // length the result is the same 3 h as a bounce without a body.
    EXPECT_EQ(C::bounceDeadline(4min), 8min);
    EXPECT_EQ(C::bounceDeadline(std::nullopt), 3h);

    // Samples at 44.1 kHz, the slowest a session runs at: never less time than the bounce takes.
    EXPECT_EQ(C::selectionLength(Json{{"in_time", "441000"}, {"out_time", "882000"}}), 10001ms);
    EXPECT_EQ(C::selectionLength(Json{{"in_time", 0}, {"out_time", 44100}}), 1001ms);
    // The in point lies after the out point, so the length counts as zero and only the added
    // millisecond remains.
    EXPECT_EQ(C::selectionLength(Json{{"in_time", "900"}, {"out_time", "100"}}), 1ms) << "an upside-down selection plays nothing";
    EXPECT_EQ(C::selectionLength(Json{{"in_time", "00:00:02:00"}, {"out_time", "00:00:06:00"}}), std::nullopt);
    EXPECT_EQ(C::selectionLength(Json{{"in_time", "0"}}), std::nullopt);
    EXPECT_EQ(C::selectionLength(Json()), std::nullopt);
}

TEST(PtslDeadlines, TheDeadlineGoesWithTheCall_ShortenedByTheLimitScaleNotUnderFiveSeconds)
{
    auto channel = std::make_shared<RecordingChannel>();
    PtslClient client(QStringLiteral("127.0.0.1:1"), channel);
    run(client.connect());
    // This call runs before any `LimitScale`, so it keeps its full 30 s, as the registration does.
    run(client.getSelectionTimeline());
    {
        const LimitScale tenth(0.1);
        // At a tenth, the 30 s for a track list would be 3 s, which the 5 s floor raises to 5000
        // ms.
        run(client.getAllTracks());
        // Two files give 60 + 40 = 100 s, which is 10 s at a tenth.
        run(client.importAudioAsTrack({"/a.wav", "/b.wav"}, "AddAudio"));
        // A 10 min length gives a bounce deadline of 10 + 5 + 2 = 17 min, or 1020 s, which becomes
        // 102 s at a tenth.
        run(client.exportMix("Mix", std::make_shared<Json>(Json::array({Json{{"name", "Out 1-2"}}})), Json::object(),
                             "TB_True", std::nullopt, nullptr, 10min));
    }
    EXPECT_EQ(channel->of(PtslClient::RegisterConnection).front()->deadlineMs, 30000);
    EXPECT_EQ(channel->of(PtslClient::GetTimelineSelection).front()->deadlineMs, 30000);
    EXPECT_EQ(channel->of(PtslClient::GetTrackList).front()->deadlineMs, 5000) << "3 s would be shorter than the floor";
    EXPECT_EQ(channel->of(PtslClient::Import).front()->deadlineMs, 10000);
    EXPECT_EQ(channel->of(PtslClient::ExportMix).front()->deadlineMs, 102000) << "(10 + 5 + 2) min at a tenth";
}

TEST(PtslDeadlines, PastItsDeadline_TheCallFailsInWords)
{
    auto channel = std::make_shared<RecordingChannel>();
    // Both commands are answered with `status` (`kDeadlineExceeded`) instead of a body.
    channel->failing = {PtslClient::Import, PtslClient::GetTrackList};
    PtslClient client(QStringLiteral("127.0.0.1:1"), channel);
    run(client.connect());
    // One file gives 80 s, so 8 s at a tenth; the message and `deadline()` both report this scaled
    // value.
    const LimitScale tenth(0.1);
    try {
        run(client.importAudioAsTrack({"/a.wav"}, "AddAudio"));
        FAIL() << "the import answered";
    } catch (const PtslDeadlineExceeded &error) {
        EXPECT_EQ(messageOf(error), "Pro Tools did not answer in 8 s");
        EXPECT_EQ(error.deadline(), 8000ms);
        EXPECT_EQ(error.code(), kDeadlineExceeded);
    }
    // The 3 s that scaling would give is floored to 5 s, and the message reports the floored
    // value.
    EXPECT_EQ(failureOf(client.getAllTracks()), "Pro Tools did not answer in 5 s");
}

TEST(PtslDeadlines, ABounceThatGetsNoAnswer_IsNotTriedWithTheNextSourceType)
{
    auto channel = std::make_shared<RecordingChannel>();
    channel->failing = {PtslClient::ExportMix};
    PtslClient client(QStringLiteral("127.0.0.1:1"), channel);
    run(client.connect());
    auto lastError = std::make_shared<QString>();
    // A length of 0 ms gives `bounceDeadline` 2 min, which the message shows as 120 s because no
    // scale is set here.
    const QString failure = failureOf(client.exportMix("Mix", std::make_shared<Json>(Json::array({Json{{"name", "Bus A"}}})),
                                                       Json::object(), "TB_True", std::nullopt, lastError, 0ms));
    EXPECT_EQ(failure, "Pro Tools did not answer in 120 s");
    EXPECT_EQ(channel->of(PtslClient::ExportMix).size(), 1u) << "another type would wait as long";

    // A refusal still goes on to the next type.
    channel->failing.clear();
    // A refusal rather than a missed deadline: `exportMix` keeps trying and finally returns false.
    channel->error = R"({"command_error_type":"PT_UnknownError","command_error_message":"No such output"})";
    EXPECT_FALSE(run(client.exportMix("Mix", std::make_shared<Json>(Json::array({Json{{"name", "Bus A"}}})), Json::object(),
                                      "TB_True", std::nullopt, lastError)));
    // The count includes the one call from the timed-out bounce above, so the refused bounce made
    // three ExportMix calls.
    EXPECT_EQ(channel->of(PtslClient::ExportMix).size(), 4u);
}

TEST(PtslDeadlines, AQuitDuringABounce_EndsItWithoutTryingTheNextSourceType)
{
    /** Refuses the bounce while the quit begins, as a Cmd+Q during a held ExportMix does. */
    class QuitDuringBounce : public RecordingChannel
    {
    public:
        std::shared_ptr<PtslPendingCall> start(PtslWireRequest request, std::function<void(PtslWireReply)> done) override
        {
            // Marks the quit before the refused reply is delivered. The client has to throw
            // `Quitting` instead of treating the refusal as one more source type to try.
            if (request.command == PtslClient::ExportMix)
                endWorkInFlight(0ms, [](std::size_t) {});
            return RecordingChannel::start(std::move(request), std::move(done));
        }
    };
    auto channel = std::make_shared<QuitDuringBounce>();
    channel->error = R"({"command_error_type":"PT_UnknownError","command_error_message":"Cancelled"})";
    PtslClient client(QStringLiteral("127.0.0.1:1"), channel);
    run(client.connect());
    bool quit = false;
    try {
        run(client.exportMix("Mix", std::make_shared<Json>(Json::array({Json{{"name", "Bus A"}}})), Json::object(),
                             "TB_True", std::nullopt, std::make_shared<QString>()));
    } catch (const Quitting &) {
        quit = true;
    }
    // Cleared before the expectations run, so the quitting state cannot reach later tests in the
    // same process.
    resetQuittingForTests();
    EXPECT_TRUE(quit) << "a quit read as a refused bounce";
    EXPECT_EQ(channel->of(PtslClient::ExportMix).size(), 1u);
}

// Over real gRPC: the module puts the deadline on the call, so a Pro Tools that holds its answer
// no longer holds the caller.
TEST(PtslDeadlines, AHeldReply_EndsAtTheDeadlineOverGrpc)
{
    PtslSimProcess held(Json::object(), {"--delay", "GetTrackList=120000"});
    PtslClient client(held.address());
    run(client.connect());
    // At 0.001 the 30 s deadline would be 30 ms, which the floor raises to 5 s; the held reply
    // ends the call there.
    const LimitScale shortest(0.001);
    EXPECT_EQ(failureOf(client.getAllTracks()), "Pro Tools did not answer in 5 s");
    // The client is still usable after a call that ran past its deadline.
    run(client.getSelectionTimeline());
}

TEST(PtslRefusals, TheScreenGetsTheMessage_TheLogTheJson)
{
    struct Case
    {
        QString errorJson;
        QString message;
    };
    // The message comes from `command_error_message` if it is not blank, otherwise from
    // `command_error_type`. JSON that has neither is shown whole, and text that is not JSON is
    // only trimmed.
    const Case cases[] = {
        {R"({"command_error_type":"PT_UnknownError","command_error_message":"Disk is full"})", "Disk is full"},
        {R"({"command_error_type":"PT_InvalidParameter","command_error_message":"  "})", "PT_InvalidParameter"},
        {R"({"command_error_type":"PT_UnknownError"})", "PT_UnknownError"},
        {R"({"message":"locked"})", R"({"message":"locked"})"},
        {"  not json\n", "not json"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ptslRefusalMessage(c.errorJson), c.message) << c.errorJson.toStdString();

    auto channel = std::make_shared<RecordingChannel>();
    channel->error = cases[0].errorJson.toStdString();
    PtslClient client(QStringLiteral("127.0.0.1:1"), channel);
    run(client.connect());
    for (int round = 0; round < 2; ++round) {
        try {
            if (round == 0)
                run(client.getAllTracks());
            else
                run(client.importAudioAsTrack({"/a.wav"}, "AddAudio"));
            FAIL() << "Pro Tools' refusal was taken for an answer";
        } catch (const PtslRefusal &error) {
            // `what()` keeps the raw JSON for the log, with an "Import failed: " prefix on
            // imports; `refusal()` holds the short message meant for the screen.
            EXPECT_EQ(messageOf(error), (round == 0 ? QString() : QStringLiteral("Import failed: ")) + cases[0].errorJson);
            EXPECT_EQ(error.refusal(), "Disk is full");
        }
    }
}

} // namespace
