/*
 * Sets Pro Tools track outputs by driving its UI. setRoute and setNoOutput first find the output
 * selector through _findRoutingButton, which turns off the index view, scrolls to the track, reads
 * the selector's position and, if that fails, switches on the I/O view and reads it again.
 * setRoute then selects all tracks through the repository and runs _setRouting's click, key, type,
 * select and verify passes. UI scripts repeat through _retryUiStep. Companion requests go through
 * _companionStep and _httpRequestWithRetry, each holding a turn of the shared companion request
 * limit. Failures travel as exceptions, and setRoute turns them into a JSON answer.
 */
#include "daw/pro_tools/pro_tools_routing.h"

#include "core/async.h"
#include "core/in_flight_limit.h"
#include "core/logging.h"
#include "core/string_functions.h"
#include "daw/pro_tools/pro_tools_routing_scripts.h"
#include "daw/services/companion_handshake.h"
#include "daw/services/local_server_repository.h"
#include "link/ptsl_client.h"

#include <algorithm>
#include <stdexcept>

namespace cadro {

using namespace std::chrono_literals;

namespace {

// Tries per UI script in _retryUiStep and per full menu pass in _setRouting. With
// calculateBackoffDelay, five failed UI tries wait 500 + 1000 + 2000 + 3000 = 6500 ms in all.
constexpr int maxAttempts = 5;
// Tries per companion HTTP request. After two failures it has waited 500 and then 1000 ms, and the
// third failure is rethrown.
constexpr int maxRequestAttempts = 3;

void log(const QString &line)
{
    qCInfo(lcDaw).noquote() << line;
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString positionText(const std::array<int, 2> &position)
{
    return QStringLiteral("[%1, %2]").arg(position[0]).arg(position[1]);
}

// Reads the script output as "x, y", so "412, 87" gives {412, 87}. Output that is empty, lacks the
// exact ", " separator (as in "412,87") or has more than two parts gives nullopt with no log line.
// Only a part that is not an integer is logged, and the first bad part is the one named. Nullopt
// makes _retryUiStep run the script again.
std::optional<std::array<int, 2>> parsePosition(const ScriptResult &result, int attempt)
{
    const QString output = result.log.trimmed();
    if (output.isEmpty())
        return std::nullopt;
    const QStringList parts = output.split(QStringLiteral(", "));
    if (parts.size() != 2)
        return std::nullopt;
    bool xOk = false;
    bool yOk = false;
    const int x = parts[0].toInt(&xOk);
    const int y = parts[1].toInt(&yOk);
    if (!xOk || !yOk) {
        log(QStringLiteral("Error parsing coordinates on attempt %1: %2 is no integer")
                .arg(attempt)
                .arg(xOk ? parts[1] : parts[0]));
        return std::nullopt;
    }
    return std::array<int, 2>{x, y};
}

} // namespace

// Companion requests time out after 15 s to connect and 45 s to receive. The address is read once
// here and serves both the HTTP posts and the route-selection script.
ProToolsRouting::ProToolsRouting()
    : _http(companionOptions(HttpOptions{.connectTimeout = 15s, .receiveTimeout = 45s}))
    , _baseAddress(companionServerAddress())
    , _repository(std::make_shared<PtslClient>())
{
}

// Keeps UTF-16 code units up to 0x7F and drops the rest without a replacement: "Bus é 1" becomes
// "Bus  1" with two spaces, and both halves of a surrogate pair are dropped.
QString ProToolsRouting::sanitizeString(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.unicode() <= 0x7F)
            out.append(c);
    }
    return out;
}

// Attempt 1 gives 500, 2 gives 1000, 3 gives 2000, and 4 or more gives 3000 (4000 capped).
// Clamping the shift to 0..10 makes attempt 0 or less give 500 and keeps large attempts from
// overflowing.
std::chrono::milliseconds ProToolsRouting::calculateBackoffDelay(int attempt)
{
    const long long doubled = 500LL << std::clamp(attempt - 1, 0, 10);
    return std::chrono::milliseconds(std::min<long long>(doubled, 3000));
}

// The order matters: the index view goes off and the track is reached before its selector is
// looked for. A missing selector gets one more round of five tries after the I/O view is set. A
// failed navigation throws out of here, while failed view steps only warn.
QCoro::Task<std::optional<ProToolsRouting::Position>> ProToolsRouting::_findRoutingButton(QString trackName)
{
    log(QStringLiteral("Step 1: Disabling index view..."));
    co_await _disableIndexView();
    log(QStringLiteral("Step 2: Navigating to track: ") + trackName);
    co_await _goToTrack(trackName);
    log(QStringLiteral("Step 3: Getting routing button position..."));
    std::optional<Position> position = co_await _getRoutingButtonPosition(trackName);
    if (!position) {
        log(QStringLiteral("Step 3a: Showing I/O view and retrying..."));
        co_await _setIOFromTab();
        position = co_await _getRoutingButtonPosition(trackName);
    }
    co_return position;
}

// The empty-list check sits outside the try, so that exception reaches the caller, and every later
// exception becomes a success-false answer. Only the first track's selector is found and clicked,
// after all tracks are selected. The ASCII-only form is typed, but the check compares the shown
// output with the route as passed.
QCoro::Task<Json> ProToolsRouting::setRoute(QString route, QStringList trackNames)
{
    if (trackNames.isEmpty())
        throw std::invalid_argument("trackNames cannot be empty");
    const QString firstTrack = trackNames.first();
    const QString sanitized = sanitizeString(route);
    try {
        const std::optional<Position> position = co_await _findRoutingButton(firstTrack);
        if (!position)
            throw std::runtime_error("Could not get routing button position");
        log(QStringLiteral("Step 4: Selecting tracks..."));
        co_await _selectTracks(trackNames);
        log(QStringLiteral("Step 5: Setting routing to: ") + sanitized);
        co_await _setRouting(*position, sanitized, firstTrack, route);
        co_return Json{{"success", true}, {"message", "Route set successfully"}};
    } catch (const std::exception &error) {
        log(QStringLiteral("Error setting route: ") + what(error));
        co_return Json{{"success", false}, {"message", "Failed to set route: " + std::string(error.what())}};
    }
}

// Clicks the selector with no modifiers, waits, presses up ten times and then Enter. A selector
// that is not found ends the call quietly, and any exception is logged instead of raised.
QCoro::Task<> ProToolsRouting::setNoOutput(QString trackName)
{
    try {
        const std::optional<Position> position = co_await _findRoutingButton(trackName);
        if (!position)
            co_return;
        log(QStringLiteral("Step 4: Clicking routing button at position: ") + positionText(*position));
        co_await _clickWithModifiers((*position)[0], (*position)[1], {});
        co_await delay(800ms);
        co_await _sendMultipleKeyPresses();
        co_await delay(100ms);
        co_await _sendKeyPress(QStringLiteral("enter"));
    } catch (const std::exception &error) {
        log(QStringLiteral("Error setting to no output: ") + what(error));
    }
}

// A run counts only when it exits 0 and `accept` returns a line. A thrown run, a non-zero exit and
// a refused output each lead to the next try after calculateBackoffDelay, but a refusal leaves no
// log line. No wait follows the fifth try, so false comes right after it.
QCoro::Task<bool> ProToolsRouting::_retryUiStep(QString startLine, QString script,
                                                std::function<std::optional<QString>(const ScriptResult &, int)> accept)
{
    log(startLine);
    for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
        std::optional<ScriptResult> result;
        QString runError;
        try {
            result = co_await _executeAppleScript(script);
        } catch (const std::exception &error) {
            runError = what(error);
        }
        if (!result) {
            log(QStringLiteral("Attempt %1 error: %2").arg(attempt).arg(runError));
        } else if (result->exitCode != 0) {
            log(QStringLiteral("Attempt %1 failed: %2").arg(attempt).arg(result->log));
        } else if (const std::optional<QString> line = accept(*result, attempt)) {
            log(*line);
            co_return true;
        }
        if (attempt < maxAttempts) {
            const std::chrono::milliseconds wait = calculateBackoffDelay(attempt);
            log(QStringLiteral("Waiting %1ms before retry...").arg(wait.count()));
            co_await delay(wait);
        }
    }
    co_return false;
}

// A failure here only warns, and routing goes on with the view as it is; _setIOFromTab behaves the
// same way.
QCoro::Task<> ProToolsRouting::_disableIndexView()
{
    const bool done = co_await _retryUiStep(QStringLiteral("Disabling index view with fallback mechanisms..."),
                                            disableIndexViewScript(), [](const ScriptResult &, int attempt) {
                                                return QStringLiteral("Index view disabled successfully on attempt %1").arg(attempt);
                                            });
    if (!done)
        qCWarning(lcDaw).noquote() << "Warning: Could not disable index view after 5 attempts";
}

QCoro::Task<> ProToolsRouting::_setIOFromTab()
{
    const bool done = co_await _retryUiStep(QStringLiteral("Setting I/O view with fallback mechanisms..."),
                                            setIOFromTabScript(), [](const ScriptResult &, int attempt) {
                                                return QStringLiteral("I/O view set successfully on attempt %1").arg(attempt);
                                            });
    if (!done)
        qCWarning(lcDaw).noquote() << "Warning: Could not set I/O view after 5 attempts";
}

// Unlike the view steps, a track that cannot be reached throws. That ends _findRoutingButton and
// with it the whole setRoute or setNoOutput call.
QCoro::Task<> ProToolsRouting::_goToTrack(QString trackName)
{
    const bool done = co_await _retryUiStep(
        QStringLiteral("Navigating to track: %1 with fallback mechanisms...").arg(trackName), goToTrackScript(trackName),
        [trackName](const ScriptResult &, int attempt) {
            return QStringLiteral("Successfully navigated to track %1 on attempt %2").arg(quoted(trackName), QString::number(attempt));
        });
    if (!done)
        throw std::runtime_error(
            QStringLiteral("Failed to navigate to track %1 after 5 attempts").arg(quoted(trackName)).toStdString());
}

// The lambda stores the parsed position in `found` and accepts only when parsing worked. After
// five failures it returns nullopt, which makes _findRoutingButton switch on the I/O view and
// search again.
QCoro::Task<std::optional<ProToolsRouting::Position>> ProToolsRouting::_getRoutingButtonPosition(QString trackName)
{
    std::optional<Position> found;
    const bool done = co_await _retryUiStep(
        QStringLiteral("Getting routing button position for track: %1 with fallback mechanisms...").arg(trackName),
        routingButtonScript(trackName), [&found](const ScriptResult &result, int attempt) -> std::optional<QString> {
            found = parsePosition(result, attempt);
            if (!found)
                return std::nullopt;
            return QStringLiteral("Found routing button position: %1 on attempt %2").arg(positionText(*found)).arg(attempt);
        });
    if (!done) {
        log(QStringLiteral("Could not get routing button position after 5 attempts"));
        co_return std::nullopt;
    }
    co_return found;
}

// Selection goes through the scripting link rather than the UI. Its error is logged, then rethrown
// with a "Failed to select tracks" prefix that setRoute turns into its failure answer.
QCoro::Task<> ProToolsRouting::_selectTracks(QStringList trackNames)
{
    try {
        co_await _repository.selectTracksList(trackNames);
        log(QStringLiteral("Successfully selected tracks using PTSL API: [") + trackNames.join(QStringLiteral(", "))
            + QLatin1Char(']'));
    } catch (const std::exception &error) {
        log(QStringLiteral("Error selecting tracks via PTSL API: ") + what(error));
        throw std::runtime_error("Failed to select tracks: " + std::string(error.what()));
    }
}

// Each of the five passes repeats the whole sequence: a shift+alt click, ten presses of up, one
// down and Enter, typing into the search entry, clicking the match, then reading the first track's
// output back. A thrown step or a failed check starts the next pass after 400 ms, and after the
// fifth the route's failure is thrown.
QCoro::Task<> ProToolsRouting::_setRouting(Position position, QString sanitizedRoute, QString firstTrack,
                                           QString requestedRoute)
{
    // Typed as it is but for the characters that would act as keys or reorder it; scripts
    // escape it where it goes into a string literal.
    const QString routeText = cleanTrackName(sanitizedRoute);
    log(QStringLiteral("Setting routing to: %1 with fallback mechanisms...").arg(sanitizedRoute));

    for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
        try {
            log(QStringLiteral("Step 1: Clicking routing button at position: ") + positionText(position));
            co_await _clickWithModifiers(position[0], position[1], {QStringLiteral("shift"), QStringLiteral("alt")});
            co_await delay(800ms);
            log(QStringLiteral("Step 2: Navigating routing menu..."));
            co_await _sendMultipleKeyPresses();
            co_await delay(100ms);
            co_await _sendKeyPress(QStringLiteral("down"));
            co_await delay(100ms);
            co_await _sendKeyPress(QStringLiteral("enter"));
            co_await delay(800ms);
            co_await _typeText(routeText);
            co_await delay(200ms);
            co_await _performRouteSelection(routeText);
            co_await delay(200ms);
            // The check passes only when the trimmed script output equals the unsanitized
            // requested route exactly.
            if (co_await _checkRoutingSuccess(firstTrack, requestedRoute)) {
                log(QStringLiteral("Routing set successfully to %1 on attempt %2").arg(quoted(sanitizedRoute), QString::number(attempt)));
                co_return;
            }
            log(QStringLiteral("Routing verification failed on attempt %1").arg(attempt));
        } catch (const std::exception &error) {
            log(QStringLiteral("Attempt %1 error: %2").arg(attempt).arg(what(error)));
        }
        if (attempt < maxAttempts) {
            log(QStringLiteral("Waiting before retry..."));
            co_await delay(400ms);
        }
    }
    throw std::runtime_error(
        QStringLiteral("Failed to set routing to %1 after 5 attempts").arg(quoted(sanitizedRoute)).toStdString());
}

QCoro::Task<> ProToolsRouting::_typeText(QString text)
{
    log(QStringLiteral("Clearing existing text and typing: ") + text);
    co_await _companionStep(QStringLiteral("/type_text"), Json{{"text", toStd(text)}, {"delay", 0.03}, {"exact", true}},
                            QStringLiteral("HTTP type text request failed with status: "),
                            QStringLiteral("HTTP type text request failed: "), QStringLiteral("Failed to type text: "));
    log(QStringLiteral("Successfully typed text: ") + text);
}

QCoro::Task<> ProToolsRouting::_performRouteSelection(QString routeText)
{
    log(QStringLiteral("Step 4: Finding and selecting route..."));
    // The braces scope the request-limit turn to the issue and the script run, so the turn is
    // given back before the exit code is checked or a failure is thrown.
    ScriptResult result;
    {
        // The script clicks through the companion.
        const auto turn = co_await companionRequestLimit().acquire();
        const CompanionCurl curl = co_await CompanionCurl::issue({{QStringLiteral("/click_at"), 1}});
        result = co_await _executeAppleScript(routeSelectionScript(routeText, _baseAddress, curl));
    }
    if (result.exitCode != 0)
        throw std::runtime_error("Route selection failed: " + result.log.toStdString());
    log(QStringLiteral("Successfully selected route: ") + routeText);
}

// Never throws: a non-zero exit or a thrown run both give false, which _setRouting treats like a
// wrong output and retries.
QCoro::Task<bool> ProToolsRouting::_checkRoutingSuccess(QString trackName, QString expectedOutput)
{
    try {
        const ScriptResult result = co_await _executeAppleScript(checkRoutingScript(trackName));
        if (result.exitCode != 0)
            co_return false;
        const QString output = result.log.trimmed();
        log(QStringLiteral("Routing output: ") + output);
        co_return output == expectedOutput;
    } catch (const std::exception &error) {
        log(QStringLiteral("Error checking routing success: ") + what(error));
        co_return false;
    }
}

// A non-200 status is thrown inside the try, so it is logged and rethrown like a transport error.
// For example, a 500 from /key_press logs "HTTP key press request failed: HTTP key press request
// failed with status: 500" and throws "Failed to send key press: HTTP key press request failed
// with status: 500".
QCoro::Task<> ProToolsRouting::_companionStep(QString path, Json body, QString statusFailure, QString requestFailure,
                                              QString raisedFailure)
{
    try {
        const HttpResponse response = co_await _httpRequestWithRetry(path, std::move(body));
        if (response.status != 200)
            throw std::runtime_error((statusFailure + QString::number(response.status)).toStdString());
    } catch (const std::exception &error) {
        log(requestFailure + what(error));
        throw std::runtime_error((raisedFailure + what(error)).toStdString());
    }
}

QCoro::Task<> ProToolsRouting::_sendKeyPress(QString key)
{
    if (key != QLatin1String("enter")) {
        co_await _companionStep(QStringLiteral("/key_press"), Json{{"key", toStd(key)}},
                                QStringLiteral("HTTP key press request failed with status: "),
                                QStringLiteral("HTTP key press request failed: "), QStringLiteral("Failed to send key press: "));
        co_return;
    }

    // Which name the companion takes for Return depends on its version.
    const QStringList variants = {QStringLiteral("enter"), QStringLiteral("return"), QStringLiteral("\n"), QStringLiteral("\r")};
    // The variants are tried in order until one gets status 200. A non-200 answer moves on
    // silently, a thrown request is logged, and the throw comes after all four fail.
    for (const QString &variant : variants) {
        try {
            const HttpResponse response =
                co_await _httpRequestWithRetry(QStringLiteral("/key_press"), Json{{"key", toStd(variant)}});
            if (response.status == 200) {
                log(QStringLiteral("Successfully sent key: ") + variant);
                co_return;
            }
        } catch (const std::exception &error) {
            log(QStringLiteral("Failed to send %1: %2").arg(variant, what(error)));
        }
    }
    const QString failure = QStringLiteral("All enter key variations failed");
    log(QStringLiteral("HTTP key press request failed: ") + failure);
    throw std::runtime_error(("Failed to send key press: " + failure).toStdString());
}

QCoro::Task<> ProToolsRouting::_sendMultipleKeyPresses()
{
    co_await _companionStep(QStringLiteral("/multiple_key_press"), Json{{"key", "up"}, {"count", 10}},
                            QStringLiteral("HTTP multiple key press request failed with status: "),
                            QStringLiteral("HTTP multiple key press request failed: "),
                            QStringLiteral("Failed to send multiple key presses: "));
}

// An empty modifier list is sent as an empty JSON array, as setNoOutput does.
QCoro::Task<> ProToolsRouting::_clickWithModifiers(int x, int y, QStringList modifiers)
{
    Json names = Json::array();
    for (const QString &modifier : modifiers)
        names.push_back(toStd(modifier));
    co_await _companionStep(QStringLiteral("/click_with_modifiers"), Json{{"x", x}, {"y", y}, {"modifiers", names}},
                            QStringLiteral("HTTP click request failed with status: "),
                            QStringLiteral("HTTP click request failed: "), QStringLiteral("Failed to click with modifiers: "));
}

// Only exceptions are retried; a response with any status is returned at once for the caller to
// judge. The limit turn lives inside the try, so it is released before the back-off wait. The
// third failure rethrows the original exception unchanged.
QCoro::Task<HttpResponse> ProToolsRouting::_httpRequestWithRetry(QString path, Json body)
{
    for (int attempt = 1;; ++attempt) {
        QString failure;
        try {
            const auto turn = co_await companionRequestLimit().acquire();
            co_return co_await _http.post(_baseAddress + path, {}, body);
        } catch (const std::exception &error) {
            if (attempt >= maxRequestAttempts)
                throw;
            failure = what(error);
        }
        const std::chrono::milliseconds wait = calculateBackoffDelay(attempt);
        log(QStringLiteral("HTTP request failed (attempt %1), retrying in %2ms: %3").arg(attempt).arg(wait.count()).arg(failure));
        co_await delay(wait);
    }
}

QCoro::Task<ScriptResult> ProToolsRouting::_executeAppleScript(QString script)
{
    co_return co_await AppleScriptRunner().run(std::move(script));
}

} // namespace cadro
