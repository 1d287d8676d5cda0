#include "link/ptsl_client.h"

#include "core/async.h"
#include "core/work_in_flight.h"
#include "link/ptsl_logging.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/settings.h"

#include "link/ptsl_channel.h"

#include <QMetaObject>
#include <QObject>

#include <coroutine>
#include <utility>
#include <vector>

namespace cadro {

namespace {

constexpr int kHeaderVersion = 5;
const char *const kDefaultAddress = "127.0.0.1:31416";
// Sent as written, blanks included, not through the JSON writer.
const char *const kRegistrationBody = R"({"company_name": "Cadro!", "application_name": "Cadro Core"})";

QString statusCodeName(int code)
{
    static const char *const names[] = {"OK",
                                        "CANCELLED",
                                        "UNKNOWN",
                                        "INVALID_ARGUMENT",
                                        "DEADLINE_EXCEEDED",
                                        "NOT_FOUND",
                                        "ALREADY_EXISTS",
                                        "PERMISSION_DENIED",
                                        "RESOURCE_EXHAUSTED",
                                        "FAILED_PRECONDITION",
                                        "ABORTED",
                                        "OUT_OF_RANGE",
                                        "UNIMPLEMENTED",
                                        "INTERNAL",
                                        "UNAVAILABLE",
                                        "DATA_LOSS",
                                        "UNAUTHENTICATED"};
    if (code >= 0 && code < int(std::size(names)))
        return QString::fromLatin1(names[code]);
    return QStringLiteral("CODE_%1").arg(code);
}

} // namespace

PtslTransportError::PtslTransportError(int code, const QString &codeName, const QString &message)
    : std::runtime_error(QStringLiteral("gRPC error %1 (%2): %3").arg(codeName, QString::number(code), message).toStdString())
    , _code(code)
{
}

PtslTransportError::PtslTransportError(int code, const std::string &message)
    : std::runtime_error(message)
    , _code(code)
{
}

/**
 * The channel and the calls running on it. Touched on the thread that uses the client only;
 * the module's thread reaches a call through its completion and never touches this.
 */
struct PtslClient::Channel
{
    std::string address;
    /** Opened at the first call, which loads the gRPC module. */
    std::shared_ptr<PtslChannel> wire;
    /** Started and not yet handed back. */
    std::vector<Call *> running;
    bool closing = false;
    /** close() calls waiting for the last running call to end. */
    std::vector<std::coroutine_handle<>> closers;

    PtslChannel &open()
    {
        if (!wire)
            wire = openPtslChannel(address);
        return *wire;
    }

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

/** One unary call, from its start until its result is back on the thread that started it. */
struct PtslClient::Call
{
    std::shared_ptr<Channel> channel;
    PtslWireRequest request;
    PtslWireReply reply;
    std::shared_ptr<PtslPendingCall> pending;
    /** Lives in the starting thread; the finished call is posted to it. */
    QObject *home = nullptr;
    std::coroutine_handle<> waiting;
    /** Keeps the call until it is handed back. */
    std::shared_ptr<Call> self;

    void start(std::shared_ptr<Call> me, std::coroutine_handle<> coroutine);
    /** On the starting thread, once gRPC has finished the call. */
    void handBack();

    /** co_await: starts the call and resumes once it is handed back. */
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

void PtslClient::Call::start(std::shared_ptr<Call> me, std::coroutine_handle<> coroutine)
{
    self = std::move(me);
    waiting = coroutine;
    home = homeOfThisThread();
    channel->running.push_back(this);
    // The module's thread only posts: the result is read where the call was made.
    pending = channel->wire->start(request, [this](PtslWireReply finished) {
        QMetaObject::invokeMethod(
            home,
            [this, finished = std::move(finished)]() mutable {
                reply = std::move(finished);
                handBack();
            },
            Qt::QueuedConnection);
    });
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
    // Nothing is opened or sent before the first call.
    _channel->address = address.toStdString();
}

PtslClient::PtslClient(const QString &address, std::shared_ptr<PtslChannel> channel)
    : PtslClient(address)
{
    _channel->wire = std::move(channel);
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

QCoro::Task<PtslClient::Reply> PtslClient::_send(Command command, std::optional<Json> body, bool withSession,
                                                 std::optional<std::chrono::milliseconds> deadline)
{
    const std::chrono::milliseconds limit = deadline.value_or(deadlineOf(command, body ? &*body : nullptr));
    std::optional<std::string> text;
    if (body)
        text = body->dump();
    co_return co_await _sendText(command, std::move(text), withSession, limit);
}

QCoro::Task<PtslClient::Reply> PtslClient::_sendText(Command command, std::optional<std::string> body,
                                                     bool withSession, std::chrono::milliseconds deadline)
{
    refuseWhenQuitting();
    if (_channel->closing)
        throw PtslTransportError(grpcUnavailable, statusCodeName(grpcUnavailable), QStringLiteral("the channel was closed"));
    _channel->open();

    auto call = std::make_shared<Call>();
    call->channel = _channel;
    call->request.command = command;
    call->request.version = kHeaderVersion;
    if (withSession && _sessionId)
        call->request.sessionId = _sessionId->toStdString();
    call->request.body = std::move(body);
    // A Pro Tools that hangs (a dialog it waits on, a crash in the middle) must not hold the caller for ever.
    const std::chrono::milliseconds limit = scaledLimit(deadline);
    call->request.deadlineMs = limit.count();

    // The event loop goes on while Pro Tools answers; no thread waits on the call. The quit
    // cancels the call, whose end then comes back through the queue as any other.
    const InFlight inFlight([call] {
        if (call->pending)
            call->pending->cancel();
    });
    co_await Call::Finished{call};
    if (inFlight.cancelled())
        throw Quitting();

    const PtslWireReply &wire = call->reply;
    if (wire.status == grpcDeadlineExceeded) {
        qCWarning(lcPtsl).noquote() << QStringLiteral("Command %1 got no answer in %2 ms: %3")
                                           .arg(int(command))
                                           .arg(limit.count())
                                           .arg(QString::fromStdString(wire.statusMessage));
        throw PtslDeadlineExceeded(limit);
    }
    if (wire.status != 0)
        throw PtslTransportError(wire.status, statusCodeName(wire.status), QString::fromStdString(wire.statusMessage));
    Reply reply;
    if (wire.body)
        reply.body = QString::fromStdString(*wire.body);
    if (wire.error)
        reply.error = QString::fromStdString(*wire.error);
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
        throw PtslRefusal(*reply.error, *reply.error);
}

Json PtslClient::decodeObject(const QString &body)
{
    Json decoded = parseJson(body);
    requireObject(decoded, "PTSL reply");
    return decoded;
}

QCoro::Task<> PtslClient::connect()
{
    Reply reply = co_await _sendText(RegisterConnection, std::string(kRegistrationBody), false, deadlineOf(RegisterConnection));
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
            call->pending->cancel();
    }
    co_await Channel::Drained{channel.get()};
    // The last holder of the gRPC channel: releasing it shuts the channel down.
    channel->wire.reset();
}

} // namespace cadro
