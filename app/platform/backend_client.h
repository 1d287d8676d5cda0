#pragma once

#include "core/json.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace cadro {

class CredentialStore;
class HttpClient;
class HttpError;
struct HttpResponse;

struct BackendUser
{
    QString id;
    QString email;
    /** The user's own metadata map ("onboarding_v1", ...). */
    Json userMetadata = Json::object();

    static BackendUser fromJson(const Json &json);
    Json toJson() const;
};

struct BackendSession
{
    QString accessToken;
    QString refreshToken;
    /** Seconds since the epoch. */
    qint64 expiresAt = 0;
    BackendUser user;

    static BackendSession fromJson(const Json &json);
    Json toJson() const;
};

/** A failure the back-end answered with, worded as it said it. */
class BackendError : public std::runtime_error
{
public:
    BackendError(const QString &message, int status);
    int status() const { return _status; }

private:
    int _status;
};

/** A reply body as the client reads it: JSON, or null when the body is blank. Malformed text throws. */
Json backendReplyJson(const HttpResponse &response);

/** The message of a refused request: the body's own wording when it has one, else the error's text. */
QString backendErrorMessage(const HttpError &error);

struct SelectOptions
{
    /** Column to order by; empty keeps the table's order. */
    QString orderBy;
    bool ascending = true;
    /** Absent limit: every row. */
    std::optional<int> limit;
};

/** Whether a signed-in session is stored for the next start or lives only in this run. */
enum class KeepSession { acrossRuns, thisRunOnly };

/**
 * The hosted back-end: authentication under "/auth/v1" and tables under "/rest/v1", JSON
 * bodies, the anonymous key as "apikey" on every request and the session's access token as
 * bearer. The signed-in session is kept in the credential store, never in the preference
 * store. Tokens and passwords are never logged.
 */
class BackendClient : public QObject
{
    Q_OBJECT
public:
    explicit BackendClient(CredentialStore &credentials);
    ~BackendClient() override;

    void setup(QString baseUrl, QString anonKey);

    /**
     * Takes the stored session back, refreshing it when it has expired; quiet when there is
     * none. The store is read once per client: a call while that read runs waits for it, and
     * later calls find the client as it is (every change of the session is written through).
     */
    QCoro::Task<> restoreSession();
    /**
     * Signs in. With `thisRunOnly` the session is held in memory alone and a stored one is
     * removed, so the next start finds nobody signed in.
     */
    QCoro::Task<BackendSession> signInWithPassword(QString email, QString password,
                                                   KeepSession keep = KeepSession::acrossRuns);
    /**
     * The session a refresh token handed in from outside (the "signin" link) stands for, with
     * its user, without signing in: the token is spent and nothing here changes. Fails when
     * the service refuses the token.
     */
    QCoro::Task<BackendSession> sessionOf(QString refreshToken);
    /** Signs in with a session sessionOf gave, kept for the next start. */
    QCoro::Task<> keepSession(BackendSession session);
    QCoro::Task<BackendSession> refreshSession();
    /** The signed-in user as the service knows it now; fails without a session. */
    QCoro::Task<BackendUser> getUser();
    /** Merges `data` into the user's metadata. */
    QCoro::Task<BackendUser> updateUserMetadata(Json data);
    QCoro::Task<> signOut();

    QCoro::Task<std::vector<Json>> select(QString table, SelectOptions options = {});
    /** `rows` is one object or a list of them. */
    QCoro::Task<> insert(QString table, Json rows);

    const std::optional<BackendSession> &currentSession() const { return _session; }
    /** The current access token; fails when nobody is signed in. */
    QString accessToken() const;

signals:
    void authStateChanged();
    /** The read of the stored session has ended, whatever it found. */
    void sessionRestored();

private:
    enum class Restore { notYet, running, done };
    QCoro::Task<> restoreStoredSession();
    QCoro::Task<Json> call(QByteArray method, QString path, QList<QPair<QString, QString>> query,
                           std::optional<Json> body, bool authenticated);
    QCoro::Task<Json> callOnce(QByteArray method, QString path, QList<QPair<QString, QString>> query,
                               std::optional<Json> body, bool authenticated);
    QCoro::Task<BackendSession> exchangeRefreshToken(QString refreshToken);
    QCoro::Task<> adopt(BackendSession session);
    QCoro::Task<> forget();

    CredentialStore &_credentials;
    QString _anonKey;
    std::unique_ptr<HttpClient> _http;
    std::optional<BackendSession> _session;
    KeepSession _keep = KeepSession::acrossRuns;
    Restore _restore = Restore::notYet;
};

/** Where the session lives in the credential store. */
inline constexpr auto backendSessionKey = "backend_session";

} // namespace cadro
