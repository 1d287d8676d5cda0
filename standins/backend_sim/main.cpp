// Stand-in of the hosted back-end: password sign-in with expiring sessions, user metadata,
// a few tables under /rest/v1 and the maker's event API, all kept in one SQLite file that
// tests read back.
//
//   backend_sim --port N --db FILE [--anon-key K] [--user EMAIL:PASSWORD] [--lifetime SECONDS]
//               [--web-domain URL] [--metadata JSON] [--utils JSON] [--versions JSON]
//
// --user may be given more than once; --metadata is each seeded user's metadata
// ({"onboarding_v1": true} for a known user);
// --utils holds columns that replace those of the seeded settings row "utils".
// --versions maps "product_versions" and/or "product_versions_beta" to their rows (a list of
// objects), replacing what the tables held; without it each table keeps one row "3.17.0".
//
// POST /admin/expire ends every access token at once (the refresh tokens stay good), so a
// test reaches "expired" without waiting.

#include "sim_database.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QUuid>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

using Code = QHttpServerResponder::StatusCode;

// GET may read both lists; POST may insert only into insertTables.
const QStringList readTables{"utils", "product_versions", "product_versions_beta"};
const QStringList insertTables{"usage", "instrument_list", "localserverlogs", "naming"};

qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// A random 128-bit id as 32 hex digits behind the prefix, so access tokens ("at-") and refresh
// tokens ("rt-") are told apart by their start.
QString token(const char *prefix)
{
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::Id128);
}

// Header names are compared without regard to case. The first match wins, and a missing header
// gives an empty array.
QByteArray headerOf(const QHttpServerRequest &request, const QByteArray &name)
{
    for (const auto &[key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Text that is not a JSON object gives an empty object, so a malformed --metadata, --utils or
// --versions option acts as {}.
QJsonObject parseObject(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Serves every route from one SQLite file. Users and sessions have tables of their own, while
// every emulated REST table lives in "rows" as JSON text tagged with its table name in "tbl".
class BackendSim
{
public:
    BackendSim(const QString &dbPath, QString anonKey, qint64 lifetime)
        : _db(dbPath)
        , _anonKey(std::move(anonKey))
        , _lifetime(lifetime)
    {
        // Tables are created only when missing, so a database kept from an earlier run keeps its
        // users, sessions and rows.
        _db.exec("CREATE TABLE IF NOT EXISTS users(id TEXT PRIMARY KEY, email TEXT UNIQUE, password TEXT, metadata TEXT)");
        _db.exec("CREATE TABLE IF NOT EXISTS sessions(access_token TEXT PRIMARY KEY, refresh_token TEXT UNIQUE, "
                 "user_id TEXT, expires_at INTEGER, revoked INTEGER DEFAULT 0)");
        _db.exec("CREATE TABLE IF NOT EXISTS rows(id INTEGER PRIMARY KEY AUTOINCREMENT, tbl TEXT, data TEXT)");
    }

    void seedUser(const QString &email, const QString &password, const QJsonObject &metadata)
    {
        // An email that is already stored is left as it was, password and metadata included, so
        // reruns on the same file neither duplicate nor reset users.
        if (!_db.query("SELECT id FROM users WHERE email = ?", {email}).empty())
            return;
        _db.exec("INSERT INTO users VALUES(?, ?, ?, ?)",
                 {QUuid::createUuid().toString(QUuid::WithoutBraces), email, password, compact(metadata)});
    }

    /** The settings row follows this start's options, also in a database kept from an earlier run. */
    void replaceRow(const QString &table, const QJsonObject &row)
    {
        _db.exec("DELETE FROM rows WHERE tbl = ?", {table});
        _db.exec("INSERT INTO rows(tbl, data) VALUES(?, ?)", {table, compact(row)});
    }

    void replaceRows(const QString &table, const QJsonArray &rows)
    {
        // Replaces the table's rows with `rows`; an empty array leaves the table with no rows.
        _db.exec("DELETE FROM rows WHERE tbl = ?", {table});
        for (const QJsonValue &row : rows)
            _db.exec("INSERT INTO rows(tbl, data) VALUES(?, ?)", {table, compact(row.toObject())});
    }

    void seedRow(const QString &table, const QJsonObject &row)
    {
        // Inserts only when the table has no rows yet, so rows set by --versions in an earlier run
        // on this file survive a start without that option.
        if (_db.query("SELECT id FROM rows WHERE tbl = ?", {table}).empty())
            _db.exec("INSERT INTO rows(tbl, data) VALUES(?, ?)", {table, compact(row)});
    }

    void handle(const QHttpServerRequest &request, QHttpServerResponder &&responder)
    {
        const QString path = request.url().path();
        const QByteArray method = methodName(request.method());
        std::fprintf(stderr, "%s %s\n", method.constData(), qPrintable(path));
        // Any std::exception thrown while handling becomes a 500 whose message is the exception's
        // text.
        try {
            // Works with any method and needs no key. Setting expires_at to 0 makes authorise()
            // answer "JWT expired" for every existing access token, while refresh still works
            // because revoked is untouched.
            if (path == "/admin/expire") {
                _db.exec("UPDATE sessions SET expires_at = 0");
                return reply(responder, QJsonObject{{"ok", true}});
            }
            // The event route is checked before the key, so it needs no apikey header, only a user
            // token.
            if (path == "/api/brevo/event")
                return brevoEvent(request, responder);
            // Every other path needs an apikey header equal to the anonymous key.
            if (headerOf(request, "apikey") != _anonKey.toUtf8())
                return fail(responder, Code::Unauthorized, "Invalid API key");
            if (path == "/auth/v1/token" && method == "POST")
                return tokenGrant(request, responder);
            if (path == "/auth/v1/user")
                return user(request, method, responder);
            if (path == "/auth/v1/logout" && method == "POST")
                return logout(request, responder);
            // mid(9) drops "/rest/v1/", so "/rest/v1/usage" names the table "usage".
            if (path.startsWith("/rest/v1/"))
                return table(request, method, path.mid(9), responder);
            fail(responder, Code::NotFound, "Not found");
        } catch (const std::exception &error) {
            fail(responder, Code::InternalServerError, QString::fromUtf8(error.what()));
        }
    }

private:
    static QByteArray methodName(QHttpServerRequest::Method method)
    {
        switch (method) {
        case QHttpServerRequest::Method::Get: return "GET";
        case QHttpServerRequest::Method::Post: return "POST";
        case QHttpServerRequest::Method::Put: return "PUT";
        case QHttpServerRequest::Method::Patch: return "PATCH";
        case QHttpServerRequest::Method::Delete: return "DELETE";
        // Other methods are logged as "OTHER" and match no route that checks for a method.
        default: return "OTHER";
        }
    }

    static void reply(QHttpServerResponder &responder, const QJsonValue &value, Code code = Code::Ok)
    {
        // Any value that is not an array is sent as an object; toObject() turns anything else into
        // {}.
        const QByteArray body = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                                : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
        responder.write(body, "application/json", code);
    }

    static void fail(QHttpServerResponder &responder, Code code, const QString &message)
    {
        // The error body repeats the status number under "code" and the message under both "msg"
        // and "message".
        reply(responder, QJsonObject{{"code", int(code)}, {"msg", message}, {"message", message}}, code);
    }

    QJsonObject userJson(const QString &id)
    {
        // An unknown id gives an empty object, and stored metadata that does not parse becomes {}.
        const auto rows = _db.query("SELECT id, email, metadata FROM users WHERE id = ?", {id});
        if (rows.empty())
            return {};
        return QJsonObject{{"id", rows[0][0].toString()},
                           {"email", rows[0][1].toString()},
                           {"user_metadata", parseObject(rows[0][2].toString())}};
    }

    QJsonObject newSession(const QString &userId)
    {
        const QString access = token("at-");
        const QString refresh = token("rt-");
        // With a lifetime of 3600 and the clock at second 1000, the session expires at 4600;
        // "expires_in" carries the lifetime itself.
        const qint64 expiresAt = now() + _lifetime;
        _db.exec("INSERT INTO sessions(access_token, refresh_token, user_id, expires_at) VALUES(?, ?, ?, ?)",
                 {access, refresh, userId, expiresAt});
        return QJsonObject{{"access_token", access}, {"token_type", "bearer"}, {"expires_in", _lifetime},
                           {"expires_at", expiresAt}, {"refresh_token", refresh}, {"user", userJson(userId)}};
    }

    // The user behind the request's bearer token, or an answer already sent.
    std::optional<QString> authorise(const QHttpServerRequest &request, QHttpServerResponder &responder)
    {
        const QByteArray header = headerOf(request, "authorization");
        // Without the "Bearer " prefix the token is empty, and no stored session has an empty
        // access token.
        const QString bearer = QString::fromUtf8(header.startsWith("Bearer ") ? header.mid(7) : QByteArray());
        const auto rows = _db.query("SELECT user_id, expires_at, revoked FROM sessions WHERE access_token = ?", {bearer});
        // An unknown or revoked token is refused before its expiry is looked at. A token is
        // expired once its time is at or before now, so expires_at 0 always fails.
        if (rows.empty() || rows[0][2].toLongLong() != 0) {
            fail(responder, Code::Unauthorized, "Invalid token");
            return std::nullopt;
        }
        if (rows[0][1].toLongLong() <= now()) {
            fail(responder, Code::Unauthorized, "JWT expired");
            return std::nullopt;
        }
        return rows[0][0].toString();
    }

    void tokenGrant(const QHttpServerRequest &request, QHttpServerResponder &responder)
    {
        // The grant type comes from the URL query ("?grant_type=password"), the credentials from
        // the JSON body.
        const QString grant = QUrlQuery(request.url()).queryItemValue("grant_type");
        const QJsonObject body = QJsonDocument::fromJson(request.body()).object();
        if (grant == "password") {
            // Email and password must both equal the stored text.
            const auto rows = _db.query("SELECT id FROM users WHERE email = ? AND password = ?",
                                        {body["email"].toString(), body["password"].toString()});
            if (rows.empty()) {
                return reply(responder, QJsonObject{{"error", "invalid_grant"},
                                                    {"error_description", "Invalid login credentials"}},
                             Code::BadRequest);
            }
            return reply(responder, newSession(rows[0][0].toString()));
        }
        if (grant == "refresh_token") {
            const QString refresh = body["refresh_token"].toString();
            const auto rows = _db.query("SELECT user_id FROM sessions WHERE refresh_token = ? AND revoked = 0", {refresh});
            if (rows.empty()) {
                return reply(responder, QJsonObject{{"error", "invalid_grant"},
                                                    {"error_description", "Invalid Refresh Token: Refresh Token Not Found"}},
                             Code::BadRequest);
            }
            // Each refresh token works once, as with the real service.
            _db.exec("UPDATE sessions SET revoked = 1 WHERE refresh_token = ?", {refresh});
            // Revoking the old row also ends its access token, because authorise() refuses any
            // revoked session; the caller gets a fresh pair.
            return reply(responder, newSession(rows[0][0].toString()));
        }
        fail(responder, Code::BadRequest, "Unsupported grant type");
    }

    void user(const QHttpServerRequest &request, const QByteArray &method, QHttpServerResponder &responder)
    {
        const auto userId = authorise(request, responder);
        if (!userId)
            return;
        // PUT merges the body's "data" object into the stored metadata key by key and keeps keys
        // it does not name: {"a":1} with data {"b":2} stores {"a":1,"b":2}. GET, and any other
        // method, just returns the user.
        if (method == "PUT") {
            QJsonObject metadata = userJson(*userId)["user_metadata"].toObject();
            const QJsonObject data = QJsonDocument::fromJson(request.body()).object()["data"].toObject();
            for (auto it = data.begin(); it != data.end(); ++it)
                metadata[it.key()] = it.value();
            _db.exec("UPDATE users SET metadata = ? WHERE id = ?", {compact(metadata), *userId});
        }
        reply(responder, userJson(*userId));
    }

    void logout(const QHttpServerRequest &request, QHttpServerResponder &responder)
    {
        const auto userId = authorise(request, responder);
        if (!userId)
            return;
        // Every session of the user is revoked, not only the one used, and the answer is 204 with
        // no body.
        _db.exec("UPDATE sessions SET revoked = 1 WHERE user_id = ?", {*userId});
        responder.write(QHttpServerResponder::StatusCode::NoContent);
    }

    // The bearer is the anonymous key or a live user token.
    bool authoriseTable(const QHttpServerRequest &request, QHttpServerResponder &responder)
    {
        // The anonymous key passes as a bearer without any session. Anything else must be a live
        // user token, and on failure authorise() has already sent the answer.
        if (headerOf(request, "authorization") == "Bearer " + _anonKey.toUtf8())
            return true;
        return authorise(request, responder).has_value();
    }

    void table(const QHttpServerRequest &request, const QByteArray &method, const QString &name,
               QHttpServerResponder &responder)
    {
        if (!authoriseTable(request, responder))
            return;
        if (method == "GET") {
            // GET serves both read and insert tables; any other name answers 404 with the table in
            // the message.
            if (!readTables.contains(name) && !insertTables.contains(name))
                return fail(responder, Code::NotFound, "relation \"public." + name + "\" does not exist");
            const QUrlQuery query(request.url());
            QString sql = "SELECT data FROM rows WHERE tbl = ?";
            std::vector<QVariant> params{name};
            // order is "column.direction.nulls", as in "order=version.desc.nullsfirst". Without
            // it, rows come in insertion order.
            const QStringList order = query.queryItemValue("order").split('.');
            if (!order.value(0).isEmpty()) {
                // Any direction other than "desc" sorts ascending.
                const QString direction = order.value(1) == "desc" ? "DESC" : "ASC";
                const bool nullsFirst = order.value(2) == "nullsfirst";
                // Rows lacking the field form one group: "IS NULL" is 1 for them, so sorting it
                // DESC puts them first with nullsfirst and last otherwise. Then the field's value
                // is sorted in the asked direction. The column name is bound as a parameter and
                // joined to '$.' inside SQLite.
                sql += QString(" ORDER BY json_extract(data, '$.' || ?) IS NULL %1, json_extract(data, '$.' || ?) %2")
                           .arg(nullsFirst ? "DESC" : "ASC", direction);
                params.push_back(order[0]);
                params.push_back(order[0]);
            } else {
                sql += " ORDER BY id";
            }
            // A limit that does not parse becomes 0, and LIMIT 0 returns no rows.
            if (query.hasQueryItem("limit")) {
                sql += " LIMIT ?";
                params.push_back(qlonglong(query.queryItemValue("limit").toLongLong()));
            }
            QJsonArray rows;
            for (const auto &row : _db.query(sql, params))
                rows.append(parseObject(row[0].toString()));
            return reply(responder, rows);
        }
        if (method == "POST") {
            if (!insertTables.contains(name))
                return fail(responder, Code::NotFound, "relation \"public." + name + "\" does not exist");
            const QJsonDocument body = QJsonDocument::fromJson(request.body());
            // Accepts one object or an array. Each array element becomes its own row, and any
            // element or body that is not an object is stored as {}.
            const QJsonArray rows = body.isArray() ? body.array() : QJsonArray{body.object()};
            for (const QJsonValue &row : rows)
                _db.exec("INSERT INTO rows(tbl, data) VALUES(?, ?)", {name, compact(row.toObject())});
            // Answers 201 with an empty body, even when the array was empty.
            return responder.write(QHttpServerResponder::StatusCode::Created);
        }
        fail(responder, Code::MethodNotAllowed, "Method not allowed");
    }

    // The stored row is the JSON body with "user_id" and "content_type" set over any such keys it
    // carried. It goes into the table "brevo_events", which the REST routes do not list.
    void brevoEvent(const QHttpServerRequest &request, QHttpServerResponder &responder)
    {
        const auto userId = authorise(request, responder);
        if (!userId)
            return;
        QJsonObject row = QJsonDocument::fromJson(request.body()).object();
        row["user_id"] = *userId;
        row["content_type"] = QString::fromUtf8(headerOf(request, "content-type"));
        _db.exec("INSERT INTO rows(tbl, data) VALUES('brevo_events', ?)", {compact(row)});
        reply(responder, QJsonObject{{"ok", true}});
    }

    SimDatabase _db;
    QString _anonKey;
    // The access token lifetime in seconds.
    qint64 _lifetime;
};

} // namespace

// Exits with 2 without --db and with 1 when the port cannot be bound; otherwise it serves until
// the event loop ends.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"port", "Port on 127.0.0.1.", "port"},
                       {"db", "SQLite file.", "file"},
                       {"anon-key", "Anonymous key.", "key", "sim-anon-key"},
                       {"user", "Seeded user EMAIL:PASSWORD; repeatable.", "user", "demo@cadro.app:demo-password"},
                       {"lifetime", "Access token lifetime in seconds.", "seconds", "3600"},
                       {"web-domain", "The web domain of the settings row.", "url"},
                       {"metadata", "The seeded user's metadata (JSON object).", "json", "{}"},
                       {"utils", "Columns replacing those of the settings row (JSON object).", "json", "{}"},
                       {"versions", "Rows of the versions tables by table name (JSON object).", "json", "{}"}});
    parser.process(app);
    // A missing or unparsable --port gives 0, which lets the system pick a free port; the port
    // actually bound is printed later.
    const quint16 port = parser.value("port").toUShort();
    if (!parser.isSet("db")) {
        std::fprintf(stderr, "backend_sim: --db is required\n");
        return 2;
    }
    BackendSim sim(parser.value("db"), parser.value("anon-key"), parser.value("lifetime").toLongLong());
    for (const QString &user : parser.values("user"))
        sim.seedUser(user.section(':', 0, 0), user.section(':', 1), parseObject(parser.value("metadata")));
    QHttpServer server;
    // No routes are registered, so every request reaches the handler. `sim` lives until app.exec()
    // returns, so capturing it by reference holds for the server's whole life.
    server.setMissingHandler([&sim](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        sim.handle(request, std::move(responder));
    });
    const int bound = server.listen(QHostAddress::LocalHost, port);
    if (bound <= 0) {
        std::fprintf(stderr, "backend_sim: cannot listen on %u\n", unsigned(port));
        return 1;
    }
    // Without --web-domain, the settings row points at this server's own address, which is known
    // only once listen() has picked the port.
    const QString web = parser.isSet("web-domain") ? parser.value("web-domain")
                                                   : QString("http://127.0.0.1:%1").arg(bound);
    QJsonObject utils{
        {"id", 1},
        {"version", "3.17.0"},
        {"variables", QJsonObject{{"domain", web}, {"domain_no_scheme", QUrl(web).authority()}}},
        {"samply", QJsonObject{{"active", false}, {"loginUrl", ""}, {"apiUrl", ""}}},
        {"dynamic_components", QJsonObject{{"login_button", QJsonObject{{"is_active", false}}}}},
        {"silicon_link", ""},
        {"intel_link", ""},
    };
    const QJsonObject utilsOverride = parseObject(parser.value("utils"));
    // --utils replaces whole top-level columns, not nested keys, so giving "variables" drops both
    // of its default entries.
    for (auto it = utilsOverride.begin(); it != utilsOverride.end(); ++it)
        utils[it.key()] = it.value();
    // The settings row is rewritten on every start, unlike users and version rows.
    sim.replaceRow("utils", utils);
    const QJsonObject versions = parseObject(parser.value("versions"));
    for (const char *table : {"product_versions", "product_versions_beta"}) {
        // A table named in --versions gets exactly the listed rows; one not named gets a single
        // "3.17.0" row only if it is empty.
        if (versions.contains(table))
            sim.replaceRows(table, versions[table].toArray());
        else
            sim.seedRow(table, QJsonObject{{"id", 1}, {"version", "3.17.0"}, {"download_base_url", ""}});
    }

    std::printf("backend_sim listening on %d\n", bound);
    // The output is flushed at once, so a process reading stdout through a pipe sees the port
    // before requests arrive.
    std::fflush(stdout);
    return app.exec();
}
