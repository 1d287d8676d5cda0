/*
 * Talks to the hosted back-end over HTTP and holds the signed-in session, both in memory and in
 * the credential store. Every request goes through callOnce, which builds its own HTTP client
 * carrying the anonymous key and a bearer. call adds a refresh shortly before expiry and one retry
 * after a 401. Session changes go through adopt, which writes or removes the stored copy and emits
 * authStateChanged, and through forget, which clears both. setup must run before any request, and
 * restoreSession reads the store at most once per client.
 */
#include "platform/backend_client.h"

#include "core/logging.h"
#include "platform/credential_store.h"
#include "platform/http_client.h"

#include <QDateTime>

#include <QCoro/QCoroSignal>

#include <chrono>
#include <exception>

namespace cadro {

namespace {

// Refreshing a little early keeps a request from racing the expiry.
constexpr qint64 expiryMarginSeconds = 10;

// Wall-clock seconds since the epoch, the same unit as BackendSession::expiresAt.
qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

} // namespace

QString backendErrorMessage(const HttpError &error)
{
    try {
        const Json body = parseJson(error.body());
        // Keys are tried in this order and the first string value wins; a body that is not JSON,
        // not an object or has none of them falls back to the error's own text.
        for (const char *key : {"error_description", "msg", "message", "error"}) {
            if (body.is_object() && body.contains(key) && body[key].is_string())
                return fromStd(body[key].get<std::string>());
        }
    } catch (const std::exception &) {
    }
    return QString::fromUtf8(error.what());
}

Json backendReplyJson(const HttpResponse &response)
{
    // Blank or whitespace-only bodies give null JSON instead of reaching the parser, which would
    // throw on them.
    if (response.body.trimmed().isEmpty())
        return Json();
    return response.json();
}

BackendUser BackendUser::fromJson(const Json &json)
{
    requireObject(json, "user");
    BackendUser user;
    user.id = readString(json, "id");
    user.email = readString(json, "email");
    user.userMetadata = readObject(json, "user_metadata");
    return user;
}

Json BackendUser::toJson() const
{
    return {{"id", toStd(id)}, {"email", toStd(email)}, {"user_metadata", userMetadata}};
}

BackendSession BackendSession::fromJson(const Json &json)
{
    requireObject(json, "session");
    BackendSession session;
    session.accessToken = readString(json, "access_token");
    session.refreshToken = readString(json, "refresh_token");
    session.expiresAt = readInt(json, "expires_at");
    // When only a lifetime is given, the absolute expiry is worked out now: expires_in 3600 read
    // at second 1,000,000 gives 1,003,600.
    if (session.expiresAt == 0 && json.contains("expires_in"))
        session.expiresAt = now() + readInt(json, "expires_in");
    if (json.contains("user") && json["user"].is_object())
        session.user = BackendUser::fromJson(json["user"]);
    // Checked last, so a reply missing either token never becomes a session, whatever else it
    // carried.
    if (session.accessToken.isEmpty() || session.refreshToken.isEmpty())
        throw std::runtime_error("The session has no tokens");
    return session;
}

Json BackendSession::toJson() const
{
    return {{"access_token", toStd(accessToken)},
            {"refresh_token", toStd(refreshToken)},
            {"expires_at", expiresAt},
            {"user", user.toJson()}};
}

BackendError::BackendError(const QString &message, int status)
    : std::runtime_error(message.toStdString())
    , _status(status)
{
}

BackendClient::BackendClient(CredentialStore &credentials)
    : _credentials(credentials)
{
}

BackendClient::~BackendClient() = default;

void BackendClient::setup(QString baseUrl, QString anonKey)
{
    _anonKey = std::move(anonKey);
    HttpOptions options;
    options.baseUrl = std::move(baseUrl);
    options.connectTimeout = std::chrono::seconds(15);
    options.receiveTimeout = std::chrono::seconds(30);
    // This client only holds the shared options; each call copies them into a client of its own
    // with that call's headers.
    _http = std::make_unique<HttpClient>(options);
}

QString BackendClient::accessToken() const
{
    if (!_session)
        throw std::runtime_error("Not signed in");
    return _session->accessToken;
}

QCoro::Task<Json> BackendClient::callOnce(QByteArray method, QString path, QList<QPair<QString, QString>> query,
                                          std::optional<Json> body, bool authenticated)
{
    if (!_http)
        throw std::runtime_error("The back-end client is not set up");
    HttpOptions options = _http->options();
    options.headers.insert(QStringLiteral("apikey"), _anonKey);
    // The anonymous key doubles as bearer when the call is unauthenticated or nobody is signed in.
    const QString bearer = authenticated && _session ? _session->accessToken : _anonKey;
    options.headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + bearer);
    options.headers.insert(QStringLiteral("Prefer"), QStringLiteral("return=minimal"));
    // One client per call: the bearer differs between calls.
    HttpClient http(options);
    std::optional<QByteArray> payload;
    if (body)
        payload = QByteArray::fromStdString(body->dump());
    try {
        const HttpResponse response = co_await http.send(method, path, query, payload,
                                                         body ? QStringLiteral("application/json") : QString());
        co_return backendReplyJson(response);
    } catch (const HttpError &error) {
        // Only BadResponse errors become BackendError with a status; other HTTP errors pass
        // through unchanged, so the 401 retry in call never sees them.
        if (error.kind() == HttpError::Kind::BadResponse)
            throw BackendError(backendErrorMessage(error), error.status());
        throw;
    }
}

QCoro::Task<Json> BackendClient::call(QByteArray method, QString path, QList<QPair<QString, QString>> query,
                                      std::optional<Json> body, bool authenticated)
{
    // With expiresAt 1,000 and the 10-second margin, any call from second 990 on refreshes first;
    // an expiresAt of 0 skips this check.
    if (authenticated && _session && _session->expiresAt > 0 && _session->expiresAt - expiryMarginSeconds <= now())
        co_await refreshSession();
    try {
        co_return co_await callOnce(method, path, query, body, authenticated);
    } catch (const BackendError &error) {
        // An expired token gets one refresh and one more try.
        if (error.status() != 401 || !authenticated || !_session)
            throw;
    }
    // Reached only after a 401 on an authenticated call with a session; the retry is not caught,
    // so a second 401 or a refused refresh goes to the caller.
    qCInfo(lcHttp) << "Access token expired; refreshing the session";
    co_await refreshSession();
    co_return co_await callOnce(method, path, query, body, authenticated);
}

QCoro::Task<> BackendClient::adopt(BackendSession session)
{
    // The session is set before the store is touched, so a storage failure never leaves the client
    // signed out.
    _session = std::move(session);
    try {
        if (_keep == KeepSession::thisRunOnly)
            co_await _credentials.remove(QString::fromLatin1(backendSessionKey));
        else
            co_await _credentials.write(QString::fromLatin1(backendSessionKey), fromStd(_session->toJson().dump()));
    } catch (const CredentialStoreUnavailable &) {
        // The store has said so in the log already.
    } catch (const std::exception &error) {
        // The session still works for this run; it only will not survive a restart.
        qCWarning(lcHttp).noquote() << "Session not stored:" << error.what();
    }
    // Emitted on every adoption, including a refresh that keeps the same user.
    emit authStateChanged();
}

QCoro::Task<> BackendClient::forget()
{
    // The signal fires only if a session existed; the stored copy is removed either way, and a
    // failing removal throws after memory is already cleared.
    const bool had = _session.has_value();
    _session.reset();
    co_await _credentials.remove(QString::fromLatin1(backendSessionKey));
    if (had)
        emit authStateChanged();
}

QCoro::Task<> BackendClient::restoreSession()
{
    if (_restore == Restore::done)
        co_return;
    // A caller arriving during the read waits for sessionRestored instead of reading the store
    // again; it never receives the first caller's exception.
    if (_restore == Restore::running) {
        co_await qCoro(this, &BackendClient::sessionRestored);
        co_return;
    }
    _restore = Restore::running;
    std::exception_ptr failure;
    try {
        co_await restoreStoredSession();
    } catch (...) {
        failure = std::current_exception();
    }
    // Marked done even after a failure, so the read is never repeated; the signal is emitted
    // before the rethrow so waiting callers wake up.
    _restore = Restore::done;
    emit sessionRestored();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> BackendClient::restoreStoredSession()
{
    const std::optional<QString> stored = co_await _credentials.read(QString::fromLatin1(backendSessionKey));
    if (!stored || stored->isEmpty())
        co_return;
    BackendSession session;
    try {
        session = BackendSession::fromJson(parseJson(*stored));
    } catch (const std::exception &error) {
        qCWarning(lcHttp).noquote() << "Stored session unreadable:" << error.what();
        // An unreadable entry ends up with an empty refresh token below, so forget() removes it
        // from the store.
        session = {};
    }
    if (session.refreshToken.isEmpty()) {
        co_await forget();
        co_return;
    }
    // A session still valid beyond the margin is taken as it is, with no request and no rewrite of
    // the store.
    if (session.expiresAt - expiryMarginSeconds > now()) {
        _session = session;
        emit authStateChanged();
        co_return;
    }
    // Set first because refreshSession reads the refresh token from _session; only BackendError is
    // caught here, other failures reach the caller.
    _session = session;
    try {
        co_await refreshSession();
    } catch (const BackendError &error) {
        // refreshSession() has already dropped a refused session.
        qCInfo(lcHttp).noquote() << "Stored session not restored:" << error.what();
    }
}

QCoro::Task<BackendSession> BackendClient::signInWithPassword(QString email, QString password, KeepSession keep)
{
    const Json answer = co_await callOnce("POST", QStringLiteral("auth/v1/token"),
                                          {{QStringLiteral("grant_type"), QStringLiteral("password")}},
                                          Json{{"email", toStd(email)}, {"password", toStd(password)}}, false);
    BackendSession session = BackendSession::fromJson(answer);
    // Set before adopt, which reads _keep to choose between writing and removing the stored copy.
    _keep = keep;
    co_await adopt(session);
    co_return session;
}

QCoro::Task<BackendSession> BackendClient::exchangeRefreshToken(QString refreshToken)
{
    const Json answer = co_await callOnce("POST", QStringLiteral("auth/v1/token"),
                                          {{QStringLiteral("grant_type"), QStringLiteral("refresh_token")}},
                                          Json{{"refresh_token", toStd(refreshToken)}}, false);
    co_return BackendSession::fromJson(answer);
}

QCoro::Task<BackendSession> BackendClient::sessionOf(QString refreshToken)
{
    co_return co_await exchangeRefreshToken(std::move(refreshToken));
}

QCoro::Task<> BackendClient::keepSession(BackendSession session)
{
    // acrossRuns makes the adopt below write the session to the store.
    _keep = KeepSession::acrossRuns;
    co_await adopt(std::move(session));
}

QCoro::Task<BackendSession> BackendClient::refreshSession()
{
    if (!_session)
        throw std::runtime_error("Not signed in");
    std::exception_ptr refused;
    try {
        BackendSession session = co_await exchangeRefreshToken(_session->refreshToken);
        co_await adopt(session);
        co_return session;
    } catch (const BackendError &error) {
        // A server error (500 and up) leaves the session in place for a later try; any lower
        // status counts as a refused token.
        if (error.status() >= 500)
            throw;
        refused = std::current_exception();
    }
    // A refused refresh token ends the session; the caller still sees the failure.
    co_await forget();
    std::rethrow_exception(refused);
}

QCoro::Task<BackendUser> BackendClient::getUser()
{
    if (!_session)
        throw std::runtime_error("Not signed in");
    const Json answer = co_await call("GET", QStringLiteral("auth/v1/user"), {}, std::nullopt, true);
    BackendUser user = BackendUser::fromJson(answer);
    // Checked again because the session may have been cleared while the request was suspended.
    if (_session)
        _session->user = user;
    co_return user;
}

QCoro::Task<BackendUser> BackendClient::updateUserMetadata(Json data)
{
    if (!_session)
        throw std::runtime_error("Not signed in");
    const Json answer = co_await call("PUT", QStringLiteral("auth/v1/user"), {}, Json{{"data", std::move(data)}}, true);
    BackendUser user = BackendUser::fromJson(answer);
    if (_session) {
        _session->user = user;
        // Adopting again writes the updated user into the stored session (or keeps it removed
        // under thisRunOnly) and emits authStateChanged.
        co_await adopt(*_session);
    }
    co_return user;
}

QCoro::Task<> BackendClient::signOut()
{
    if (_session) {
        try {
            co_await call("POST", QStringLiteral("auth/v1/logout"), {}, std::nullopt, true);
        } catch (const std::exception &error) {
            // Signing out locally must work even when the service cannot be told.
            qCInfo(lcHttp).noquote() << "Sign-out not confirmed by the service:" << error.what();
        }
    }
    // Runs whether or not the service confirmed, so the local session is always dropped.
    co_await forget();
}

QCoro::Task<std::vector<Json>> BackendClient::select(QString table, SelectOptions options)
{
    QList<QPair<QString, QString>> query{{QStringLiteral("select"), QStringLiteral("*")}};
    if (!options.orderBy.isEmpty())
        query.append({QStringLiteral("order"),
                      options.orderBy + (options.ascending ? QStringLiteral(".asc") : QStringLiteral(".desc"))
                          + QStringLiteral(".nullslast")});
    if (options.limit)
        query.append({QStringLiteral("limit"), QString::number(*options.limit)});
    const Json answer = co_await call("GET", QStringLiteral("rest/v1/") + table, query, std::nullopt, true);
    // Anything other than a JSON array, including the null that a blank body gives, is an error.
    if (!answer.is_array())
        throw std::runtime_error("The table answer is not a list");
    co_return std::vector<Json>(answer.begin(), answer.end());
}

QCoro::Task<> BackendClient::insert(QString table, Json rows)
{
    // The reply, if any, is discarded; failures still throw from call.
    co_await call("POST", QStringLiteral("rest/v1/") + table, {}, std::move(rows), true);
}

} // namespace cadro
