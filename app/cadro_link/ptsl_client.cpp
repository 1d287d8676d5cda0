#include "cadro_link/ptsl_client.h"

#include "cadro_link/ptsl_channel.h"
#include "cadro_link/ptsl_logging.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/settings.h"

#include <QPromise>
#include <QThreadPool>

#include <QCoro/QCoroFuture>

#include <iterator>

namespace cadro {

namespace {

constexpr int kHeaderVersion = 5;
const char *const kDefaultAddress = "127.0.0.1:31416";
// Sent as written, blanks included, not through the JSON writer.
const char *const kRegistrationBody = R"({"company_name": "Cadro!", "application_name": "Cadro Core"})";

// gRPC's status codes, by number.
constexpr int kStatusOk = 0;
constexpr int kStatusUnavailable = 14;

QString statusCodeName(int code)
{
    static const char *const names[] = {"OK", "CANCELLED", "UNKNOWN", "INVALID_ARGUMENT", "DEADLINE_EXCEEDED",
                                        "NOT_FOUND", "ALREADY_EXISTS", "PERMISSION_DENIED", "RESOURCE_EXHAUSTED",
                                        "FAILED_PRECONDITION", "ABORTED", "OUT_OF_RANGE", "UNIMPLEMENTED", "INTERNAL",
                                        "UNAVAILABLE", "DATA_LOSS", "UNAUTHENTICATED"};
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

struct PtslClient::Channel
{
    /** Opened at the first call: only then are the gRPC libraries loaded. */
    std::shared_ptr<PtslChannel> wire;
};

/** One unary call in flight; everything the worker thread touches lives here. */
struct PtslClient::Call
{
    std::shared_ptr<PtslChannel> wire;
    PtslWireRequest request;
    PtslWireReply reply;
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
    call->request.command = command;
    call->request.version = kHeaderVersion;
    if (withSession && _sessionId)
        call->request.sessionId = _sessionId->toStdString();
    call->request.body = std::move(body);

    if (!_channel)
        throw PtslTransportError(kStatusUnavailable, statusCodeName(kStatusUnavailable), QStringLiteral("the channel was closed"));
    // Creating the channel does not connect; the call does.
    if (!_channel->wire)
        _channel->wire = openPtslChannel(_address.toStdString());
    call->wire = _channel->wire;

    // The blocking stub on a worker thread: the event loop goes on while Pro Tools answers.
    auto done = std::make_shared<QPromise<void>>();
    const QFuture<void> finished = done->future();
    done->start();
    callThreads().start([call, done] {
        call->reply = call->wire->call(call->request);
        done->finish();
    });
    co_await finished;

    if (call->reply.status != kStatusOk)
        throw PtslTransportError(call->reply.status, statusCodeName(call->reply.status),
                                 QString::fromStdString(call->reply.statusMessage));
    Reply reply;
    if (call->reply.body)
        reply.body = QString::fromStdString(*call->reply.body);
    if (call->reply.error)
        reply.error = QString::fromStdString(*call->reply.error);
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
