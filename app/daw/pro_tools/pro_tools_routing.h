#pragma once

#include "core/json_fwd.h"
#include "daw/pro_tools/ptsl_repository.h"
#include "platform/apple_script.h"
#include "platform/http_client.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <array>
#include <chrono>
#include <functional>
#include <optional>

namespace cadro {

/**
 * Sets the output of Pro Tools tracks the way a user would, since the scripting link has no
 * routing command: UI scripts find the Edit window's output selector and the search entry,
 * the companion server clicks, presses keys and types. Every step retries with waits that go
 * through delay(). One route at a time: no two of its scripts or requests overlap.
 */
class ProToolsRouting
{
public:
    /** Its own HTTP client to the companion and its own repository on a new scripting client. */
    ProToolsRouting();

    /**
     * Routes the tracks to `route`, finding the selector on the first track and checking the
     * output it shows afterwards. Throws std::invalid_argument for an empty list; every other
     * failure is answered as {"success": false, "message": "Failed to set route: ..."}.
     */
    QCoro::Task<Json> setRoute(QString route, QStringList trackNames);
    /** Sets the track's output to the first entry of its output menu. Never fails. */
    QCoro::Task<> setNoOutput(QString trackName);

    /** The text without any character outside U+0000 to U+007F. */
    static QString sanitizeString(const QString &text);
    /** 500 ms doubled per attempt, at most 3000 ms. */
    static std::chrono::milliseconds calculateBackoffDelay(int attempt);

private:
    using Position = std::array<int, 2>;

    QCoro::Task<std::optional<Position>> _findRoutingButton(QString trackName);
    QCoro::Task<> _disableIndexView();
    QCoro::Task<> _setIOFromTab();
    QCoro::Task<> _goToTrack(QString trackName);
    QCoro::Task<std::optional<Position>> _getRoutingButtonPosition(QString trackName);
    QCoro::Task<> _selectTracks(QStringList trackNames);
    QCoro::Task<> _setRouting(Position position, QString sanitizedRoute, QString firstTrack, QString requestedRoute);
    QCoro::Task<> _typeText(QString text);
    QCoro::Task<> _performRouteSelection(QString routeText);
    QCoro::Task<bool> _checkRoutingSuccess(QString trackName, QString expectedOutput);
    QCoro::Task<> _sendKeyPress(QString key);
    QCoro::Task<> _sendMultipleKeyPresses();
    QCoro::Task<> _clickWithModifiers(int x, int y, QStringList modifiers);
    QCoro::Task<HttpResponse> _httpRequestWithRetry(QString path, Json body);
    QCoro::Task<ScriptResult> _executeAppleScript(QString script);

    /**
     * Runs a UI script up to five times with back-off. `accept` is asked about each run that
     * exited 0 and gives the line to log when the run counts; answers whether one counted.
     */
    QCoro::Task<bool> _retryUiStep(QString startLine, QString script,
                                   std::function<std::optional<QString>(const ScriptResult &, int)> accept);
    /** One companion request of the table: a status other than 200 is a failure too. */
    QCoro::Task<> _companionStep(QString path, Json body, QString statusFailure, QString requestFailure,
                                 QString raisedFailure);

    HttpClient _http;
    QString _baseAddress;
    PTSLRepository _repository;
};

} // namespace cadro
