#include "cadro_link/ptsl_client.h"

#include "cadro_link/ptsl_logging.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/settings.h"

#include "ptsl.grpc.pb.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <grpcpp/grpcpp.h>


namespace cadro {

namespace {

constexpr int kHeaderVersion = 5;
const char *const kDefaultAddress = "127.0.0.1:31416";
// Sent as written, blanks included, not through the JSON writer.
const char *const kRegistrationBody = R"({"company_name": "Cadro!", "application_name": "Cadro Core"})";

QString statusCodeName(grpc::StatusCode code)
{
    switch (code) {
    case grpc::OK: return QStringLiteral("OK");
    case grpc::CANCELLED: return QStringLiteral("CANCELLED");
    case grpc::UNKNOWN: return QStringLiteral("UNKNOWN");
    case grpc::INVALID_ARGUMENT: return QStringLiteral("INVALID_ARGUMENT");
    case grpc::DEADLINE_EXCEEDED: return QStringLiteral("DEADLINE_EXCEEDED");
    case grpc::NOT_FOUND: return QStringLiteral("NOT_FOUND");
    case grpc::ALREADY_EXISTS: return QStringLiteral("ALREADY_EXISTS");
    case grpc::PERMISSION_DENIED: return QStringLiteral("PERMISSION_DENIED");
    case grpc::RESOURCE_EXHAUSTED: return QStringLiteral("RESOURCE_EXHAUSTED");
    case grpc::FAILED_PRECONDITION: return QStringLiteral("FAILED_PRECONDITION");
    case grpc::ABORTED: return QStringLiteral("ABORTED");
    case grpc::OUT_OF_RANGE: return QStringLiteral("OUT_OF_RANGE");
    case grpc::UNIMPLEMENTED: return QStringLiteral("UNIMPLEMENTED");
    case grpc::INTERNAL: return QStringLiteral("INTERNAL");
    case grpc::UNAVAILABLE: return QStringLiteral("UNAVAILABLE");
    case grpc::DATA_LOSS: return QStringLiteral("DATA_LOSS");
    case grpc::UNAUTHENTICATED: return QStringLiteral("UNAUTHENTICATED");
    default: return QStringLiteral("CODE_%1").arg(int(code));
    }
}

} // namespace

PtslTransportError::PtslTransportError(int code, const QString &codeName, const QString &message)
    : std::runtime_error(QStringLiteral("gRPC error %1 (%2): %3").arg(codeName, QString::number(code), message).toStdString())
    , _code(code)
{
}

struct PtslClient::Channel
{
    std::shared_ptr<grpc::Channel> channel;
    std::unique_ptr<ptsl::PTSL::Stub> client;
};

/** One unary call in flight; everything the worker thread touches lives here. */
struct PtslClient::Call
{
    std::shared_ptr<Channel> channel;
    grpc::ClientContext context;
    ptsl::Request request;
    ptsl::Response response;
    grpc::Status status;
};

namespace {

/**
 * The threads that wait on Pro Tools. A call has no deadline, so it holds its thread for
 * as long as Pro Tools takes; the pool is wide enough that a slow call never holds up
 * the others.
 */
QThreadPool &callThreads()
{
    // Never destroyed: at exit a thread may still wait on Pro Tools, and a pool's
    // destructor would wait for it.
    static QThreadPool *pool = [] {
        auto *threads = new QThreadPool;
        threads->setMaxThreadCount(32);
        return threads;
    }();
    return *pool;
}

} // namespace

PtslClient::PtslClient()
    : PtslClient(defaultAddress())
{
}

PtslClient::PtslClient(const QString &address)
    : _address(address)
    , _channel(std::make_shared<Channel>())
{
    // Creating a channel does not connect; the first call does.
    _channel->channel = grpc::CreateChannel(address.toStdString(), grpc::InsecureChannelCredentials());
    _channel->client = ptsl::PTSL::NewStub(_channel->channel);
}

PtslClient::~PtslClient() = default;

QString PtslClient::defaultAddress()
{
    const QString fromEnvironment = qEnvironmentVariable("CADRO_PTSL_ADDRESS").trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString fromSettings =
        platform().preferences().getString(QString::fromLatin1(ptslAddressKey)).value_or(QString()).trimmed();
    return fromSettings.isEmpty() ? QString::fromLatin1(kDefaultAddress) : fromSettings;
}

void PtslClient::_requireSession() const
{
    if (!_sessionId)
        throw std::runtime_error("Not connected. Call connect() first.");
}

QCoro::Task<PtslClient::Reply> PtslClient::_send(Command command, std::optional<Json> body, bool withSession)
{
    std::optional<std::string> text;
    if (body)
        text = body->dump();
    co_return co_await _sendText(command, std::move(text), withSession);
}

QCoro::Task<PtslClient::Reply> PtslClient::_sendText(Command command, std::optional<std::string> body,
                                                     bool withSession)
{
    auto call = std::make_shared<Call>();
    call->channel = _channel;
    ptsl::RequestHeader *header = call->request.mutable_header();
    header->set_command(static_cast<ptsl::CommandId>(command));
    header->set_version(kHeaderVersion);
    if (withSession && _sessionId)
        header->set_sessionid(_sessionId->toStdString());
    if (body)
        call->request.set_requestbodyjson(*body);

    if (!call->channel)
        throw PtslTransportError(grpc::UNAVAILABLE, statusCodeName(grpc::UNAVAILABLE),
                                 QStringLiteral("the channel was closed"));

    // The blocking stub on a worker thread: the event loop goes on while Pro Tools answers.
    co_await QtConcurrent::run(&callThreads(), [call] {
        call->status = call->channel->client->SendGrpcRequest(&call->context, call->request, &call->response);
    });

    if (!call->status.ok()) {
        const grpc::StatusCode code = call->status.error_code();
        throw PtslTransportError(code, statusCodeName(code), QString::fromStdString(call->status.error_message()));
    }
    Reply reply;
    if (call->response.has_responsebodyjson())
        reply.body = QString::fromStdString(call->response.responsebodyjson());
    if (call->response.has_responseerrorjson())
        reply.error = QString::fromStdString(call->response.responseerrorjson());
    co_return reply;
}

QCoro::Task<PtslClient::Reply> PtslClient::_command(Command command, std::optional<Json> body)
{
    _requireSession();
    Reply reply = co_await _send(command, std::move(body));
    throwOnError(reply);
    co_return reply;
}

void PtslClient::throwOnError(const Reply &reply)
{
    if (reply.error)
        throw std::runtime_error(reply.error->toStdString());
}

Json PtslClient::decodeObject(const QString &body)
{
    Json decoded = parseJson(body);
    requireObject(decoded, "PTSL reply");
    return decoded;
}

QCoro::Task<> PtslClient::connect()
{
    Reply reply = co_await _sendText(RegisterConnection, std::string(kRegistrationBody), false);
    throwOnError(reply);
    const Json body = decodeObject(reply.body);
    _sessionId = readOptionalString(body, "session_id");
}

QCoro::Task<> PtslClient::close()
{
    // The channel closes once the last call still holding it has finished.
    _channel.reset();
    co_return;
}

} // namespace cadro
