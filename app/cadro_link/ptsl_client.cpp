#include "cadro_link/ptsl_client.h"

#include "cadro_link/ptsl_logging.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/settings.h"

#include "ptsl.grpc.pb.h"

#include <QMetaObject>
#include <QObject>

#include <grpcpp/grpcpp.h>

#include <coroutine>
#include <thread>
#include <utility>
#include <vector>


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

/**
 * The channel and the calls running on it. Touched on the thread that uses the client only;
 * the queue's thread reaches a call through its tag and never touches this.
 */
struct PtslClient::Channel
{
    std::shared_ptr<grpc::Channel> channel;
    std::unique_ptr<ptsl::PTSL::Stub> stub;
    /** Started and not yet handed back. */
    std::vector<Call *> running;
    bool closing = false;
    /** close() calls waiting for the last running call to end. */
    std::vector<std::coroutine_handle<>> closers;

    /** After a call was handed back: lets close() go on once the last one has ended. */
    void callEnded();

    /** co_await: resumes once no call runs any more. */
    struct Drained
    {
        Channel *channel;
        bool await_ready() const noexcept { return channel->running.empty(); }
        void await_suspend(std::coroutine_handle<> coroutine) { channel->closers.push_back(coroutine); }
        void await_resume() const noexcept {}
    };
};

/**
 * One unary call in flight. It belongs to the completion queue from its start until the queue
 * has handed it back to the thread that started it, so a cancelled or abandoned call never
 * frees what gRPC still writes into.
 */
struct PtslClient::Call
{
    std::shared_ptr<Channel> channel;
    grpc::ClientContext context;
    ptsl::Request request;
    ptsl::Response response;
    grpc::Status status;
    std::unique_ptr<grpc::ClientAsyncResponseReader<ptsl::Response>> reader;
    /** Lives in the starting thread; the finished call is posted to it. */
    QObject *home = nullptr;
    std::coroutine_handle<> waiting;
    /** The queue's hold on the call, from the start to the hand-back. */
    std::shared_ptr<Call> self;

    /**
     * The one completion queue of the process and the thread that serves it. Never shut
     * down: a call has no deadline, so at exit one may still wait on Pro Tools, and a
     * shutdown would wait for it.
     */
    static grpc::CompletionQueue &queue();
    void start(std::shared_ptr<Call> me, std::coroutine_handle<> coroutine);
    /** On the starting thread, once gRPC has finished the call. */
    void handBack();

    /** co_await: starts the call and resumes once the queue has handed it back. */
    struct Finished
    {
        std::shared_ptr<Call> call;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> coroutine) { call->start(call, coroutine); }
        void await_resume() const noexcept {}
    };
};

namespace {

/** A QObject of the calling thread, where its finished calls come back. Never destroyed. */
QObject *homeOfThisThread()
{
    thread_local QObject *home = nullptr;
    if (!home)
        home = new QObject;
    return home;
}

} // namespace

grpc::CompletionQueue &PtslClient::Call::queue()
{
    static grpc::CompletionQueue *queue = [] {
        auto *created = new grpc::CompletionQueue;
        std::thread([created] {
            void *tag = nullptr;
            bool ok = false;
            // The queue thread only posts: the call's result is read where the call was made.
            while (created->Next(&tag, &ok)) {
                auto *call = static_cast<Call *>(tag);
                QMetaObject::invokeMethod(call->home, [call] { call->handBack(); }, Qt::QueuedConnection);
            }
        }).detach();
        return created;
    }();
    return *queue;
}

void PtslClient::Call::start(std::shared_ptr<Call> me, std::coroutine_handle<> coroutine)
{
    self = std::move(me);
    waiting = coroutine;
    home = homeOfThisThread();
    channel->running.push_back(this);
    reader = channel->stub->AsyncSendGrpcRequest(&context, request, &queue());
    // Finish's tag always comes out of the queue, also for a failed or cancelled call.
    reader->Finish(&response, &status, this);
}

void PtslClient::Call::handBack()
{
    const std::shared_ptr<Call> keep = std::move(self);
    std::erase(channel->running, this);
    waiting.resume();
    channel->callEnded();
}

void PtslClient::Channel::callEnded()
{
    if (!closing || !running.empty())
        return;
    // Resuming a closer may start nothing new here: the channel refuses calls once closing.
    for (std::coroutine_handle<> closer : std::exchange(closers, {}))
        closer.resume();
}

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
    _channel->stub = ptsl::PTSL::NewStub(_channel->channel);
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
    if (_channel->closing)
        throw PtslTransportError(grpc::UNAVAILABLE, statusCodeName(grpc::UNAVAILABLE),
                                 QStringLiteral("the channel was closed"));

    auto call = std::make_shared<Call>();
    call->channel = _channel;
    ptsl::RequestHeader *header = call->request.mutable_header();
    header->set_command(static_cast<ptsl::CommandId>(command));
    header->set_version(kHeaderVersion);
    if (withSession && _sessionId)
        header->set_sessionid(_sessionId->toStdString());
    if (body)
        call->request.set_requestbodyjson(*body);

    // The event loop goes on while Pro Tools answers; no thread waits on the call.
    co_await Call::Finished{call};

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
    const std::shared_ptr<Channel> channel = _channel;
    if (!channel->closing) {
        channel->closing = true;
        // Calls in flight end with gRPC's CANCELLED; the queue still hands each one back.
        for (Call *call : channel->running)
            call->context.TryCancel();
    }
    co_await Channel::Drained{channel.get()};
    // The last holder of the gRPC channel: releasing it shuts the channel down.
    channel->stub.reset();
    channel->channel.reset();
}

} // namespace cadro
