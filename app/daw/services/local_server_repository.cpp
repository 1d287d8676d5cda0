/*
 * Reaches the local companion server over HTTP and turns its JSON replies into values that callers
 * use. Every request first waits for a turn from the shared companionRequestLimit and keeps the
 * turn object alive until its coroutine ends, so the limit counts whole exchanges. Every client
 * gets the companion proof headers through companionOptions. LocalServerRepository keeps one
 * client with a base URL, while the free functions build a fresh client per call from full URLs.
 * The repository turns every failure into a plain std::runtime_error through handleError, the free
 * functions let the client's errors pass, and getCompanionSession turns them into an empty answer.
 */
#include "daw/services/local_server_repository.h"

#include "core/in_flight_limit.h"
#include "core/logging.h"
#include "daw/services/companion_handshake.h"
#include "platform/platform.h"
#include "platform/preferences.h"

#include <QThread>

using namespace std::chrono_literals;

namespace cadro {

namespace {

// The companion answers from memory or from one short scripting call; a minute of silence means it hangs.
constexpr std::chrono::milliseconds connectLimit = 10s;
// Only defaultOptions and getCompanionSession use this; the other calls here set their own receive
// limit or none at all.
constexpr std::chrono::milliseconds receiveLimit = 60s;

// A reply that is no JSON object is no answer the callers can read.
Json objectBody(const HttpResponse &response)
{
    // The body is checked right after decoding, so getWave and getCompanionSession can call find
    // on it without checking its type first.
    Json body = response.json();
    requireObject(body, "companion server reply");
    return body;
}

// The owner gave up on the request while it waited for its turn: it does not go out.
void refuseWhenEnded(bool ends, const QPointer<QObject> &endWith)
{
    // `ends` is taken before the wait for a turn. A caller that passed no object (ends false) is
    // never refused, while one whose object was destroyed during the wait is refused here.
    if (ends && !endWith)
        throw HttpError(HttpError::Kind::Network, 0, {}, QStringLiteral("ended before it went out"));
}

} // namespace

// A function-local static is built once on first use and shared by every companion and manager
// request. With 8 ideal threads, 16 requests may be in flight.
InFlightLimit &companionRequestLimit()
{
    // A drop of a thousand files asks a thousand questions at once; the companion answers a
    // few at a time anyway, and the rest only waste connections while they wait.
    static InFlightLimit limit(2 * QThread::idealThreadCount());
    return limit;
}

int companionServerPort()
{
    // The preference is read on every call, and an unset key falls back to
    // defaultCompanionServerPort.
    return int(platform().preferences().getInt(QString::fromLatin1(companionServerPortKey)).value_or(defaultCompanionServerPort));
}

QString companionServerAddress()
{
    return QStringLiteral("http://127.0.0.1:%1").arg(companionServerPort());
}

HttpOptions companionOptions(HttpOptions options)
{
    // Only the header hook is replaced; timeouts, baseUrl and every other option the caller set
    // pass through unchanged.
    options.headersAtRequest = &companionProofHeaders;
    return options;
}

// Sets no baseUrl, so clients made with these options need full URLs built from
// companionServerAddress.
HttpOptions companionDawOptions(std::chrono::milliseconds answer)
{
    HttpOptions options;
    options.connectTimeout = connectLimit;
    options.receiveTimeout = answer;
    return companionOptions(std::move(options));
}

LocalServerRepository::LocalServerRepository()
    : LocalServerRepository(defaultOptions())
{
}

// Any headersAtRequest in the given options is overwritten by the companion proof.
LocalServerRepository::LocalServerRepository(HttpOptions options)
    : _client(companionOptions(std::move(options)))
{
}

HttpOptions LocalServerRepository::defaultOptions()
{
    HttpOptions options;
    // The port is fixed here at construction, so a later change of the port preference does not
    // reach a repository that already exists.
    options.baseUrl = companionServerAddress();
    options.connectTimeout = connectLimit;
    options.receiveTimeout = receiveLimit;
    return options;
}

QCoro::Task<Json> LocalServerRepository::getSelectedTracks()
{
    co_return co_await get();
}

QCoro::Task<Json> LocalServerRepository::get()
{
    // The turn is taken before the try, so only failures after it is granted go through
    // handleError.
    const auto turn = co_await companionRequestLimit().acquire();
    // The exception is kept and mapped after the try, so HttpError, decoding failures and anything
    // else all pass through the one mapping in handleError.
    std::exception_ptr failure;
    try {
        const HttpResponse response = co_await _client.get(QStringLiteral("/get_selected_tracks"));
        try {
            // A throw from json() is caught just below and rewrapped as a Network HttpError with
            // the raw body attached, which the outer handler then treats like any other HttpError.
            co_return response.json();
        } catch (const std::exception &error) {
            // Decoding is part of the exchange: a body that is no JSON fails like the transport.
            throw HttpError(HttpError::Kind::Network, 0, response.body, QString::fromUtf8(error.what()));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    throw handleError(failure);
}

std::runtime_error LocalServerRepository::handleError(const std::exception_ptr &failure)
{
    try {
        // Rethrowing lets catch clauses sort the failure by type. The specific types come before
        // std::exception so that they are matched first.
        std::rethrow_exception(failure);
    } catch (const HttpError &error) {
        qCWarning(lcRepositories).noquote() << "Companion server request failed:" << error.what() << error.detail();
        // The HTTP client's failures already carry the texts callers show.
        return std::runtime_error(error.what());
    } catch (const CompanionPortTaken &error) {
        // A taken port keeps its own message and is not logged.
        return std::runtime_error(error.what());
    } catch (const std::exception &error) {
        qCWarning(lcRepositories).noquote() << "Companion server request failed:" << error.what();
    } catch (...) {
        qCWarning(lcRepositories) << "Companion server request failed";
    }
    // Only the last two clauses reach this line: their detail goes only to the log, and the caller
    // gets the generic text.
    return std::runtime_error("Unexpected error occurred");
}

std::chrono::milliseconds audioInfoWaitLimit()
{
    const std::optional<double> seconds = platform().preferences().getDouble(QString::fromLatin1(audioInfoWaitLimitKey));
    // A missing, zero or negative setting falls back to the default of 30. A setting of 2.5
    // becomes 2500 ms, and anything below a millisecond is cut off by the qint64 conversion.
    const double limit = seconds && *seconds > 0 ? *seconds : defaultAudioInfoWaitLimit;
    return std::chrono::milliseconds(qint64(limit * 1000));
}

QCoro::Task<Json> getAudioInfoNew(QString filePath, std::chrono::milliseconds limit)
{
    const auto turn = co_await companionRequestLimit().acquire();
    // Only a receive limit is set, with no connect limit of its own and no owner that could end
    // the request early.
    HttpOptions options;
    options.receiveTimeout = limit;
    // A fresh client has no base URL, so the full address is built per call, which reads the port
    // preference again.
    HttpClient client(companionOptions(std::move(options)));
    const HttpResponse response = co_await client.get(companionServerAddress() + "/info",
                                                      {{QStringLiteral("filename"), filePath}});
    co_return objectBody(response);
}

QCoro::Task<std::vector<double>> getWave(QString filePath, int numPoints)
{
    // Bare companionOptions set neither a connect nor a receive limit here, so the client's own
    // defaults apply.
    const auto turn = co_await companionRequestLimit().acquire();
    HttpClient client(companionOptions());
    const HttpResponse response
        = co_await client.get(companionServerAddress() + "/wave",
                              {{QStringLiteral("filename"), filePath}, {QStringLiteral("num_points"), QString::number(numPoints)}});
    const Json body = objectBody(response);
    const auto wave = body.find("wave");
    // A missing key and a non-array both throw; an empty array is accepted and yields an empty
    // vector.
    if (wave == body.end() || !wave->is_array())
        throw std::runtime_error("companion server reply has no \"wave\" list");
    std::vector<double> points;
    points.reserve(wave->size());
    for (const Json &point : *wave) {
        // A single non-number entry rejects the whole reply, so no partial wave is returned;
        // integer entries are accepted and read as doubles.
        if (!point.is_number())
            throw std::runtime_error("companion server reply has a \"wave\" entry that is no number");
        points.push_back(point.get<double>());
    }
    co_return points;
}

bool companionDidNotAnswer(const std::exception &error)
{
    // A taken port counts as no answer from the companion, even though some other program did
    // answer there.
    if (dynamic_cast<const CompanionPortTaken *>(&error))
        return true;
    const auto *http = dynamic_cast<const HttpError *>(&error);
    // Only Network and ConnectTimeout count. Any other HttpError kind, such as a bad status, and
    // any other exception type return false.
    return http && (http->kind() == HttpError::Kind::Network || http->kind() == HttpError::Kind::ConnectTimeout);
}

QCoro::Task<Json> getInstrument(QString filePath, QString repetition, std::chrono::milliseconds limit,
                                QPointer<QObject> endWith)
{
    // A QPointer that is null from the start means no owner was given, while one that becomes null
    // during the wait means the owner has ended.
    const bool ends = endWith;
    const auto turn = co_await companionRequestLimit().acquire();
    refuseWhenEnded(ends, endWith);
    HttpOptions options = companionOptions();
    options.receiveTimeout = limit;
    options.endWith = endWith;
    HttpClient client(std::move(options));
    const HttpResponse response = co_await client.get(
        companionServerAddress() + "/instrument",
        {{QStringLiteral("filename"), filePath}, {QStringLiteral("repetition"), repetition}});
    co_return objectBody(response);
}

QCoro::Task<Json> refreshInstrument(QString fileName, QString instrumentName, std::chrono::milliseconds limit,
                                    QPointer<QObject> endWith)
{
    const bool ends = endWith;
    const auto turn = co_await companionRequestLimit().acquire();
    refuseWhenEnded(ends, endWith);
    HttpOptions options = companionOptions();
    options.receiveTimeout = limit;
    options.endWith = endWith;
    HttpClient client(std::move(options));
    // The file name arrives encoded by the caller; only the instrument name is encoded here.
    const QString path
        = companionServerAddress() + "/instrument_refresh?filename=" + fileName;
    const HttpQuery query{{QStringLiteral("instrument_name"), instrumentName}};
    // resolve builds the same URL the request uses, so the log shows the fully encoded form that
    // is actually sent.
    qCInfo(lcRepositories).noquote() << client.resolve(path, query).toString(QUrl::FullyEncoded);
    const HttpResponse response = co_await client.get(path, query);
    co_return objectBody(response);
}

QCoro::Task<std::optional<CompanionSession>> getCompanionSession()
{
    const auto turn = co_await companionRequestLimit().acquire();
    HttpOptions options;
    options.connectTimeout = connectLimit;
    options.receiveTimeout = receiveLimit;
    HttpClient client(companionOptions(std::move(options)));
    Json body;
    // Transport failures and a reply that is not an object both land in the catch and give
    // nullopt, logged only at info level.
    try {
        const HttpResponse response
            = co_await client.get(companionServerAddress() + "/session_name");
        body = objectBody(response);
    } catch (const std::exception &error) {
        qCInfo(lcRepositories).noquote() << "Companion session not read:" << what(error);
        co_return std::nullopt;
    }
    // Each lambda answers nullopt for a missing key or a wrong type, so a single bad field makes
    // the whole session absent. is_number_integer also rejects a float such as 44100.0.
    const auto text = [&body](const char *key) -> std::optional<QString> {
        const auto it = body.find(key);
        if (it == body.end() || !it->is_string())
            return std::nullopt;
        return fromStd(it->get<std::string>());
    };
    const auto integer = [&body](const char *key) -> std::optional<int> {
        const auto it = body.find(key);
        if (it == body.end() || !it->is_number_integer())
            return std::nullopt;
        return it->get<int>();
    };
    const auto name = text("message");
    const auto path = text("session_path");
    const auto sampleRate = integer("sample_rate");
    const auto bitDepth = integer("bit_depth");
    if (!name || !path || !sampleRate || !bitDepth)
        co_return std::nullopt;
    co_return CompanionSession{*name, *path, *sampleRate, *bitDepth};
}

} // namespace cadro
