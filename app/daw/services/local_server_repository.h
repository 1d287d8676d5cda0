#pragma once

#include "core/json.h"
#include "platform/http_client.h"

#include <QMap>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <vector>

namespace cadro {

/** Preference key of the companion server's port; tests and the demo point it at a stand-in. */
inline constexpr auto companionServerPortKey = "companionServerPort";
inline constexpr int defaultCompanionServerPort = 64183;

/** The companion server's port as the settings name it. */
int companionServerPort();
/**
 * "http://127.0.0.1:<port>" of the companion server, with the port the settings name. Cadro
 * asks there alone: "localhost" may resolve to ::1 first, where another program could listen.
 */
QString companionServerAddress();

/**
 * `options` with the companion's proof, made for each request as it goes out
 * (companion_handshake.h): every client of the companion is made with these.
 */
HttpOptions companionOptions(HttpOptions options = {});
/**
 * companionOptions with the limits of a request that drives a DAW through the companion: ten
 * seconds to connect, and `answer` for its answer, which comes once the DAW has done the step.
 */
HttpOptions companionDawOptions(std::chrono::milliseconds answer);

/** The companion server's client for the Pro Tools selection. */
class LocalServerRepository
{
public:
    /** At "http://127.0.0.1:<port>", with our own connect and receive limits. */
    LocalServerRepository();
    /** With these options and the companion's proof. */
    explicit LocalServerRepository(HttpOptions options);

    /** The default options: the address above and the limits. */
    static HttpOptions defaultOptions();

    /** The reply of `get`. */
    QCoro::Task<Json> getSelectedTracks();
    /**
     * GET "/get_selected_tracks": the decoded reply body. Every failure comes out as a plain
     * std::runtime_error worded by handleError.
     */
    QCoro::Task<Json> get();

    /**
     * The failure to throw for what went wrong: "Connection timeout", "Receive timeout",
     * "Bad response: <status>" and "Network error occurred" for the HTTP client's own
     * failures, "Unexpected error occurred" for anything else.
     */
    static std::runtime_error handleError(const std::exception_ptr &failure);

    const QString &baseUrl() const { return _client.options().baseUrl; }

private:
    HttpClient _client;
};

/**
 * True when `error` says Cadro's companion did not answer at its port: refused, unreachable, no
 * connection in time, or another program holding the port.
 */
bool companionDidNotAnswer(const std::exception &error);

class InFlightLimit;
/**
 * Every request to the companion below waits for a turn here: at most twice the cores are in
 * flight, the others go in the order they were asked.
 */
InFlightLimit &companionRequestLimit();

/**
 * How long, in seconds, the list's poll waits for one "/info" answer before it drops the request
 * and asks again at a later cycle: a very long file can keep the companion reading for minutes.
 */
inline constexpr auto audioInfoWaitLimitKey = "settings/audioInfoWaitLimit";
inline constexpr double defaultAudioInfoWaitLimit = 30;
/** The setting when it is a positive number, else the default. */
std::chrono::milliseconds audioInfoWaitLimit();

/**
 * The companion's audio information of one file: GET "/info" with the path as "filename".
 * A `limit` above zero ends a longer wait with "Receive timeout".
 */
QCoro::Task<Json> getAudioInfoNew(QString filePath, std::chrono::milliseconds limit = {});

/**
 * The companion's recognition of one file: GET "/instrument" with the path as "filename" and
 * the batch's shared words as "repetition", each encoded once. The reply must be an object.
 * A `limit` above zero ends a longer silence with "Receive timeout". With `endWith` given, the
 * request ends with a Network error once that object is gone, also while it waits for its turn.
 */
QCoro::Task<Json> getInstrument(QString filePath, QString repetition, std::chrono::milliseconds limit = {},
                                QPointer<QObject> endWith = {});

/**
 * The companion's recognition of one file for a custom instrument type. `fileName` comes
 * already encoded for a query and goes in as it is; `instrumentName` is encoded here.
 * A `limit` above zero ends a longer silence with "Receive timeout"; `endWith` as above.
 */
QCoro::Task<Json> refreshInstrument(QString fileName, QString instrumentName, std::chrono::milliseconds limit = {},
                                    QPointer<QObject> endWith = {});

/**
 * The waveform of one file: GET "/wave" with the path as "filename" and "num_points". Throws
 * when the request fails or the reply has no list of numbers under "wave".
 */
QCoro::Task<std::vector<double>> getWave(QString filePath, int numPoints);

/** The open session as the companion server reads it from the DAW. */
struct CompanionSession
{
    QString name;
    QString path;
    int sampleRate = 0; // Hz
    int bitDepth = 0;
};

/**
 * GET "/session_name": the session, or none while it is not ready: the request failed, or the
 * reply lacks "message", "session_path" (texts), "sample_rate" or "bit_depth" (integers).
 */
QCoro::Task<std::optional<CompanionSession>> getCompanionSession();

} // namespace cadro
