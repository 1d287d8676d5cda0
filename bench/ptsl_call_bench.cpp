// What the PTSL client adds to one call: getSelectionTimeline through PtslClient (the call
// runs on the client's completion queue and resumes its coroutine on the event loop), next to
// the same request sent as a blocking gRPC call. Both talk to the same ptsl_sim process over
// loopback; the ratio of the two is in the README.
//
// The generated protobuf code lives only in the client's gRPC module, as in the program: a
// second copy linked here would register the same file twice and abort when the module loads. So
// the bare call writes and reads the two envelopes with protobuf's wire coding by hand.
#include "link/ptsl_client.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/wire_format_lite.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <functional>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

/** The stand-in on a free port, with a timeline selection to read. It dies with this process. */
class Sim
{
public:
    Sim()
    {
        const QString session = folder.filePath(QStringLiteral("session.json"));
        QFile file(session);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the session");
        file.write(R"({"name": "Song", "timeline_selection": {"in_time": "48000", "out_time": "96000",
                      "pre_roll_enabled": true, "post_roll_enabled": false}})");
        file.close();
        // Also when the bench aborts or is killed, the stand-in must not outlive it.
        const pid_t parent = ::getpid();
        process.setChildProcessModifier([parent] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(1);
        });
        process.setReadChannel(QProcess::StandardError);
        process.start(QStringLiteral(CADRO_STANDIN_DIR "/ptsl_sim"),
                      {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--session"), session,
                       QStringLiteral("--log"), folder.filePath(QStringLiteral("requests.jsonl"))});
        QByteArray output;
        while (!output.contains('\n') && process.waitForReadyRead(10000))
            output += process.readAllStandardError();
        const qsizetype at = output.indexOf("listening on ");
        if (at < 0) {
            stop();
            throw std::runtime_error("ptsl_sim did not start");
        }
        address = QString::fromUtf8(output.mid(at + 13).trimmed());
    }
    ~Sim() { stop(); }

    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.kill();
        process.waitForFinished();
    }

    QTemporaryDir folder;
    QProcess process;
    QString address;
};

Sim *theSim = nullptr;

// Field numbers and wire types of the PTSL envelope.
constexpr int requestHeader = 1, requestBody = 2;
constexpr int headerCommand = 2, headerVersion = 3, headerSessionId = 4;
constexpr int responseBody = 2;
constexpr int commandGetTimelineSelection = 82, commandRegisterConnection = 70;

void writeString(google::protobuf::io::CodedOutputStream &out, int field, const std::string &text)
{
    out.WriteTag(google::protobuf::internal::WireFormatLite::MakeTag(
        field, google::protobuf::internal::WireFormatLite::WIRETYPE_LENGTH_DELIMITED));
    out.WriteVarint32(static_cast<uint32_t>(text.size()));
    out.WriteString(text);
}

void writeNumber(google::protobuf::io::CodedOutputStream &out, int field, int value)
{
    out.WriteTag(google::protobuf::internal::WireFormatLite::MakeTag(
        field, google::protobuf::internal::WireFormatLite::WIRETYPE_VARINT));
    out.WriteVarint64(static_cast<uint64_t>(static_cast<int64_t>(value)));
}

std::string encoded(const std::function<void(google::protobuf::io::CodedOutputStream &)> &write)
{
    std::string bytes;
    {
        google::protobuf::io::StringOutputStream stream(&bytes);
        google::protobuf::io::CodedOutputStream out(&stream);
        write(out);
    }
    return bytes;
}

std::string request(int command, const std::string &sessionId, const std::string &body)
{
    const std::string header = encoded([&](auto &out) {
        writeNumber(out, headerCommand, command);
        writeNumber(out, headerVersion, 5);
        if (!sessionId.empty())
            writeString(out, headerSessionId, sessionId);
    });
    return encoded([&](auto &out) {
        writeString(out, requestHeader, header);
        writeString(out, requestBody, body);
    });
}

/** The response's body text, or nothing when it has none or cannot be read. */
std::optional<std::string> responseBodyOf(const std::string &bytes)
{
    using google::protobuf::internal::WireFormatLite;
    google::protobuf::io::CodedInputStream in(reinterpret_cast<const uint8_t *>(bytes.data()), int(bytes.size()));
    std::optional<std::string> body;
    while (const uint32_t tag = in.ReadTag()) {
        if (WireFormatLite::GetTagFieldNumber(tag) == responseBody
            && WireFormatLite::GetTagWireType(tag) == WireFormatLite::WIRETYPE_LENGTH_DELIMITED) {
            std::string text;
            if (!WireFormatLite::ReadString(&in, &text))
                return std::nullopt;
            body = std::move(text);
        } else if (!WireFormatLite::SkipField(&in, tag)) {
            return std::nullopt;
        }
    }
    return body;
}

/** One unary call, waited for on a queue of its own as a blocking stub does. */
std::optional<std::string> bareCall(grpc::GenericStub &stub, const std::string &requestBytes)
{
    grpc::ClientContext context;
    grpc::CompletionQueue queue;
    grpc::Slice slice(requestBytes);
    const grpc::ByteBuffer sent(&slice, 1);
    auto call = stub.PrepareUnaryCall(&context, "/ptsl.PTSL/SendGrpcRequest", sent, &queue);
    call->StartCall();
    grpc::ByteBuffer received;
    grpc::Status status;
    call->Finish(&received, &status, reinterpret_cast<void *>(1));
    void *tag = nullptr;
    bool ok = false;
    if (!queue.Next(&tag, &ok) || !ok || !status.ok())
        return std::nullopt;
    queue.Shutdown();
    while (queue.Next(&tag, &ok)) {
    }
    std::vector<grpc::Slice> slices;
    if (!received.Dump(&slices).ok())
        return std::nullopt;
    std::string bytes;
    for (const grpc::Slice &part : slices)
        bytes.append(reinterpret_cast<const char *>(part.begin()), part.size());
    return bytes;
}

void BM_BareStubCall(benchmark::State &state)
{
    grpc::GenericStub stub(grpc::CreateChannel(theSim->address.toStdString(), grpc::InsecureChannelCredentials()));
    const auto registration = bareCall(stub, request(commandRegisterConnection, {},
                                                     R"({"company_name": "Cadro!", "application_name": "Cadro Core"})"));
    const auto registrationBody = registration ? responseBodyOf(*registration) : std::nullopt;
    if (!registrationBody) {
        state.SkipWithError("registration failed");
        return;
    }
    const std::string sessionId = nlohmann::json::parse(*registrationBody)["session_id"];
    const std::string read = request(commandGetTimelineSelection, sessionId, R"({"location_type":"TLType_Samples"})");
    for (auto _ : state) {
        const auto reply = bareCall(stub, read);
        const auto body = reply ? responseBodyOf(*reply) : std::nullopt;
        if (!body) {
            state.SkipWithError("call failed");
            return;
        }
        benchmark::DoNotOptimize(body->size());
    }
}

/** Every iteration awaits the call inside one coroutine, with the event loop turning as in the app. */
QCoro::Task<> clientCalls(cadro::PtslClient *client, benchmark::State *state)
{
    try {
        co_await client->connect();
        for (auto _ : *state)
            benchmark::DoNotOptimize(co_await client->getSelectionTimeline());
    } catch (const std::exception &error) {
        state->SkipWithError(error.what());
    }
}

void BM_PtslClientCall(benchmark::State &state)
{
    cadro::PtslClient client(theSim->address);
    QCoro::waitFor(clientCalls(&client, &state));
    QCoro::waitFor(client.close());
}

} // namespace

BENCHMARK(BM_BareStubCall)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PtslClientCall)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        Sim sim;
        theSim = &sim;
        benchmark::RunSpecifiedBenchmarks();
        theSim = nullptr;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_ptsl_call: %s\n", error.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
