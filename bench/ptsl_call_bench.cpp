// What the PTSL client adds to one call: getSelectionTimeline through PtslClient (the call
// runs on the client's completion queue and resumes its coroutine on the event loop), next to
// the same request sent with a blocking call of the generated stub. Both talk to the same
// ptsl_sim process over loopback; the ratio of the two is in the README.
#include "link/ptsl_client.h"

#include "ptsl.grpc.pb.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>
#include <grpcpp/grpcpp.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace {

/** The stand-in on a free port, with a timeline selection to read. */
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
        process.setReadChannel(QProcess::StandardError);
        process.start(QStringLiteral(CADRO_STANDIN_DIR "/ptsl_sim"),
                      {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--session"), session,
                       QStringLiteral("--log"), folder.filePath(QStringLiteral("requests.jsonl"))});
        QByteArray output;
        while (!output.contains('\n') && process.waitForReadyRead(10000))
            output += process.readAllStandardError();
        const qsizetype at = output.indexOf("listening on ");
        if (at < 0)
            throw std::runtime_error("ptsl_sim did not start");
        address = QString::fromUtf8(output.mid(at + 13).trimmed());
    }
    ~Sim()
    {
        process.kill();
        process.waitForFinished();
    }

    QTemporaryDir folder;
    QProcess process;
    QString address;
};

Sim &sim()
{
    static Sim instance;
    return instance;
}

ptsl::Request request(ptsl::CommandId command, const std::string &sessionId, const std::string &body)
{
    ptsl::Request out;
    out.mutable_header()->set_command(command);
    out.mutable_header()->set_version(5);
    if (!sessionId.empty())
        out.mutable_header()->set_sessionid(sessionId);
    out.set_requestbodyjson(body);
    return out;
}

void BM_BareStubCall(benchmark::State &state)
{
    auto stub = ptsl::PTSL::NewStub(grpc::CreateChannel(sim().address.toStdString(), grpc::InsecureChannelCredentials()));
    ptsl::Response registration;
    {
        grpc::ClientContext context;
        const ptsl::Request hello = request(ptsl::RegisterConnection, {},
                                            R"({"company_name": "Cadro!", "application_name": "Cadro Core"})");
        if (!stub->SendGrpcRequest(&context, hello, &registration).ok())
            throw std::runtime_error("registration failed");
    }
    const std::string sessionId = nlohmann::json::parse(registration.responsebodyjson())["session_id"];
    for (auto _ : state) {
        grpc::ClientContext context;
        ptsl::Response response;
        const ptsl::Request read = request(ptsl::GetTimelineSelection, sessionId, R"({"location_type":"TLType_Samples"})");
        if (!stub->SendGrpcRequest(&context, read, &response).ok())
            throw std::runtime_error("call failed");
        benchmark::DoNotOptimize(response.responsebodyjson().size());
    }
}

/** Every iteration awaits the call inside one coroutine, with the event loop turning as in the app. */
QCoro::Task<> clientCalls(cadro::PtslClient *client, benchmark::State *state)
{
    co_await client->connect();
    for (auto _ : *state)
        benchmark::DoNotOptimize(co_await client->getSelectionTimeline());
}

void BM_PtslClientCall(benchmark::State &state)
{
    cadro::PtslClient client(sim().address);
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
    sim();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
