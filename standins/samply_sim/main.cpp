// Stand-in of the Samply API: lists and creates projects, hands out signed upload addresses that
// point back at itself and takes the uploads there. Each request is appended as one JSON line to
// the log: {"method", "path", "route", "authorization", "contentType", "headers" (the x-goog-meta-*
// ones), "body" (JSON bodies), "size" and "sha1" (uploads), "status"}.
//
//   samply_sim [--port N] [--token T] [--projects JSON] [--log FILE]
//              [--status ROUTE=CODE]... [--stall ROUTE]... [--app-link URL]
//              [--revoke-token-after N]
//
// Routes: "list" (GET /api/v0/projects), "create" (POST /api/v0/projects), "upload"
// (POST /api/v0/projects/ID/files), "put" (PUT /upload/...), "login" (GET /auth/partner/samply).
// --status answers the route with that code instead (204 without a body); --stall never answers it.
// --revoke-token-after lets N upload requests through, then takes the token back, as a sign-in
// that ran out: the API answers 401 to it from then on, and the sign-in page hands out the token
// followed by "-2" (then "-3"...), which the API takes.

#include <QBuffer>
#include <QColor>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>
#include <list>

namespace {

using Status = QHttpServerResponder::StatusCode;

// State shared by every request; main owns it for the whole run and the handler reaches it by
// reference.
struct Sim
{
    // The token the API accepts; a revocation replaces it.
    QString token;
    QJsonArray projects;
    QString logPath;
    // Route to code from --status; a later rule for the same route replaces an earlier one.
    QMap<QString, int> statuses;
    QStringList stalls;
    QString appLink;
    /** Upload requests let through before the token is taken back; -1: never. */
    int revokeAfter = -1;
    // Suffix of the next replacement token; starting at 1 makes the first replacement end in "-2".
    int tokenGeneration = 1;
    // Replacement tokens are built from this, so they read "T-2", "T-3" and never "T-2-3".
    QString firstToken;
    // Known only after listening; upload addresses and artwork addresses are built from it.
    int port = 0;
    int nextProject = 1;
    int nextUpload = 1;
    // Answers held back for good, so the connection stays open and silent.
    std::list<QHttpServerResponder> stalled;
};

// The third project has an empty artwork string, so its object gets no "artwork" key at all.
QJsonArray defaultProjects()
{
    auto project = [](const char *id, const char *name, const char *creator, const char *artwork) {
        QJsonObject object{{"id", id}, {"name", name}, {"creator", QJsonObject{{"displayName", creator}}}};
        if (*artwork)
            object.insert("artwork", artwork);
        return object;
    };
    return {project("p-101", "Final mix", "Ada Lovelace", "/artwork/p-101.png"),
            project("p-102", "Album stems", "Grace Hopper", "/artwork/p-102.png"),
            project("p-103", "Demo takes", "Alan Turing", "")};
}

// Maps method and path to a route name; anything else, including another method on a known path,
// gives an empty name that handle answers with 404.
QString routeOf(const QHttpServerRequest &request)
{
    const QString path = request.url().path(QUrl::FullyEncoded);
    using M = QHttpServerRequest::Method;
    if (path == QLatin1String("/api/v0/projects"))
        return request.method() == M::Get ? QStringLiteral("list") : request.method() == M::Post ? QStringLiteral("create") : QString();
    // Built once and reused by every request.
    static const QRegularExpression files(QStringLiteral("^/api/v0/projects/([^/]+)/files$"));
    if (files.match(path).hasMatch() && request.method() == M::Post)
        return QStringLiteral("upload");
    if (path.startsWith(QLatin1String("/upload/")) && request.method() == M::Put)
        return QStringLiteral("put");
    if (path == QLatin1String("/auth/partner/samply") && request.method() == M::Get)
        return QStringLiteral("login");
    if (path.startsWith(QLatin1String("/artwork/")) && request.method() == M::Get)
        return QStringLiteral("artwork");
    return {};
}

QString methodName(QHttpServerRequest::Method method)
{
    using M = QHttpServerRequest::Method;
    switch (method) {
    case M::Get:
        return QStringLiteral("GET");
    case M::Post:
        return QStringLiteral("POST");
    case M::Put:
        return QStringLiteral("PUT");
    case M::Delete:
        return QStringLiteral("DELETE");
    default:
        return QStringLiteral("OTHER");
    }
}

// Reopens the file for each line, so lines appear as they happen. Without --log nothing is
// written; a file that cannot be opened drops the line.
void appendLog(const Sim &sim, const QJsonObject &line)
{
    if (sim.logPath.isEmpty())
        return;
    QFile file(sim.logPath);
    if (file.open(QIODevice::Append))
        file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

// Values that are not arrays go through toObject, so a non-object value is written as "{}".
void writeJson(QHttpServerResponder &responder, const QJsonValue &value, Status status = Status::Ok)
{
    const QByteArray body = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                            : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    responder.write(body, "application/json", status);
}

// The same path gives the same colour: the hash picks a hue from 0 to 359, with fixed saturation
// and value, on an 80 by 80 PNG.
QByteArray artwork(const QString &path)
{
    // A plain tile whose colour follows the name, enough to tell rows apart.
    const uint hash = qHash(path);
    QImage image(80, 80, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(int(hash % 360), 160, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Logs the request, then decides in a fixed order: stall, then a chosen status, then the token
// check, then the route's own work. Each path logs once through answer before writing its reply.
void handle(Sim &sim, const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    const QString route = routeOf(request);
    const QString path = request.url().path(QUrl::FullyEncoded);
    QJsonObject line{{"method", methodName(request.method())},
                     {"path", path},
                     {"route", route}};
    QJsonObject goog;
    QString authorization;
    QString contentType;
    for (const auto &[key, value] : request.headers()) {
        // Header names are lower-cased before matching, so any spelling of the metadata,
        // authorization and content-type headers is caught.
        const QString name = QString::fromLatin1(key).toLower();
        if (name.startsWith(QLatin1String("x-goog-meta-")))
            goog.insert(name, QString::fromUtf8(value));
        else if (name == QLatin1String("authorization"))
            authorization = QString::fromUtf8(value);
        else if (name == QLatin1String("content-type"))
            contentType = QString::fromUtf8(value);
    }
    line.insert("authorization", authorization);
    line.insert("contentType", contentType);
    if (!goog.isEmpty())
        line.insert("headers", goog);
    const QByteArray body = request.body();
    // Uploads are logged by size and SHA-1 hex digest, not content; other bodies are logged only
    // when they parse as JSON.
    if (route == QLatin1String("put")) {
        line.insert("size", body.size());
        line.insert("sha1", QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha1).toHex()));
    } else if (const QJsonDocument json = QJsonDocument::fromJson(body); !json.isNull()) {
        line.insert("body", json.isArray() ? QJsonValue(json.array()) : QJsonValue(json.object()));
    }

    // Only records the status in the log line and appends it; the reply is written separately.
    auto answer = [&](int status) {
        line.insert("status", status);
        appendLog(sim, line);
    };
    // A stalled route is logged with status 0, gets no answer and is not checked for a token.
    if (sim.stalls.contains(route)) {
        answer(0);
        sim.stalled.push_back(std::move(responder));
        return;
    }
    // A chosen success other than 204 still does the route's work and answers its body.
    const int chosen = sim.statuses.value(route, 0);
    // A chosen 204 answers at once with no body and does none of the route's work, so e.g.
    // "create" adds no project.
    if (chosen == 204) {
        answer(chosen);
        responder.write(Status::NoContent);
        return;
    }
    // A chosen code outside 200 to 299 answers a JSON error with that code, also without doing the
    // route's work.
    if (chosen != 0 && (chosen < 200 || chosen > 299)) {
        answer(chosen);
        writeJson(responder, QJsonObject{{"error", QStringLiteral("status %1 chosen").arg(chosen)}}, Status(chosen));
        return;
    }
    // A chosen success code replaces the route's normal one; without a choice the normal one is
    // used.
    auto success = [chosen](int normal) { return chosen != 0 ? chosen : normal; };

    const bool api = route == QLatin1String("list") || route == QLatin1String("create") || route == QLatin1String("upload");
    // Only the three API routes need the bearer token; put, login and artwork are served without
    // one.
    if (api && authorization != QStringLiteral("Bearer ") + sim.token) {
        answer(401);
        writeJson(responder, QJsonObject{{"error", "unauthorized"}}, Status::Unauthorized);
        return;
    }
    if (route == QLatin1String("list")) {
        answer(success(200));
        writeJson(responder, sim.projects, Status(success(200)));
    } else if (route == QLatin1String("create")) {
        const QString name = QJsonDocument::fromJson(body).object().value("name").toString();
        // An empty or missing name gives 400 even when a success code was chosen for the route.
        if (name.isEmpty()) {
            answer(400);
            writeJson(responder, QJsonObject{{"error", "name is required"}}, Status::BadRequest);
            return;
        }
        const QJsonObject project{{"id", QStringLiteral("p-new-%1").arg(sim.nextProject++)},
                                  {"name", name},
                                  {"creator", QJsonObject{{"displayName", "Samply Sim"}}}};
        sim.projects.append(project);
        answer(success(201));
        writeJson(responder, project, Status(success(201)));
    } else if (route == QLatin1String("upload")) {
        // With --revoke-token-after 2 the first two uploads pass (2 to 1, 1 to 0) and the third
        // gets 401 and swaps the token. revokeAfter becomes -1, so revocation happens once per
        // run.
        if (sim.revokeAfter == 0) {
            // The sign-in ran out: this token is no good any more, the next sign-in gets a new one.
            sim.revokeAfter = -1;
            sim.token = QStringLiteral("%1-%2").arg(sim.firstToken).arg(++sim.tokenGeneration);
            answer(401);
            writeJson(responder, QJsonObject{{"error", "token expired"}}, Status::Unauthorized);
            return;
        }
        if (sim.revokeAfter > 0)
            --sim.revokeAfter;
        // Splitting "/api/v0/projects/ID/files" on '/' puts ID at index 4; it is percent-decoded
        // before comparing with project ids.
        const QString projectId = QUrl::fromPercentEncoding(
            request.url().path(QUrl::FullyEncoded).section(QLatin1Char('/'), 4, 4).toUtf8());
        const bool known = std::any_of(sim.projects.begin(), sim.projects.end(), [&](const QJsonValue &project) {
            return project.toObject().value("id").toString() == projectId;
        });
        if (!known) {
            answer(404);
            writeJson(responder, QJsonObject{{"error", "no such project"}}, Status::NotFound);
            return;
        }
        const QJsonObject asked = QJsonDocument::fromJson(body).object();
        const QString file = asked.value("name").toString();
        const int number = sim.nextUpload++;
        // Each address carries a fresh number and the percent-encoded file name, e.g. "a b.wav" as
        // "a%20b.wav", and points at this sim's own PUT route.
        const QString url = QStringLiteral("http://127.0.0.1:%1/upload/%2/%3")
                                .arg(sim.port)
                                .arg(number)
                                .arg(QString::fromLatin1(QUrl::toPercentEncoding(file)));
        answer(success(200));
        writeJson(responder, QJsonObject{{"url", url},
                                         {"metadata", QJsonObject{{"destination", QStringLiteral("projects/%1/%2").arg(projectId, file)},
                                                                  {"projectid", projectId},
                                                                  {"boxpath", QStringLiteral("/%1").arg(file)}}},
                                         {"contentType", asked.value("mimeType").toString()}},
                  Status(success(200)));
    } else if (route == QLatin1String("put")) {
        answer(success(200));
        // Without a chosen code the upload is taken with an empty body; a chosen success code adds
        // a text body.
        responder.write(chosen ? QByteArray("stored, but not as asked") : QByteArray(), "text/plain",
                        Status(success(200)));
    } else if (route == QLatin1String("login")) {
        // The partner page signs in at once and hands the token back to the app by its link.
        QUrl link(sim.appLink);
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("token"), sim.token);
        link.setQuery(query);
        // The address is HTML-escaped because it is placed inside attribute values.
        const QString target = link.toString(QUrl::FullyEncoded).toHtmlEscaped();
        // Login and artwork always answer 200; a chosen success code is not applied to them.
        answer(200);
        responder.write(QStringLiteral("<!doctype html><html><head><meta http-equiv=\"refresh\" content=\"0; url=%1\">"
                                       "<title>Samply sign-in</title></head><body><p>Signed in to Samply.</p>"
                                       "<p><a href=\"%1\">Back to Cadro</a></p></body></html>")
                            .arg(target)
                            .toUtf8(),
                        "text/html");
    } else if (route == QLatin1String("artwork")) {
        answer(200);
        responder.write(artwork(path), "image/png");
    } else {
        answer(404);
        responder.write(Status::NotFound);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"port", "Port on 127.0.0.1 (0: a free one).", "port", "0"},
                       {"token", "The token the API accepts.", "token", "sim-samply-token"},
                       {"projects", "The projects listed at start (JSON array).", "json"},
                       {"log", "File each request is appended to.", "file"},
                       {"status", "Answer ROUTE with CODE.", "route=code"},
                       {"stall", "Never answer ROUTE.", "route"},
                       {"app-link", "The link the sign-in page hands back.", "url", "cadro://samply"},
                       {"revoke-token-after", "Take the token back after N upload requests.", "n"}});
    parser.process(app);

    Sim sim;
    sim.token = parser.value("token");
    sim.firstToken = sim.token;
    if (parser.isSet("revoke-token-after")) {
        bool valid = false;
        // A value that is not a whole number, or is negative, is refused; 0 revokes at the first
        // upload.
        sim.revokeAfter = parser.value("revoke-token-after").toInt(&valid);
        if (!valid || sim.revokeAfter < 0) {
            std::fprintf(stderr, "samply_sim: bad --revoke-token-after\n");
            return 2;
        }
    }
    sim.logPath = parser.value("log");
    sim.stalls = parser.values("stall");
    sim.appLink = parser.value("app-link");
    for (const QString &rule : parser.values("status")) {
        const QString route = rule.section(u'=', 0, 0);
        bool valid = false;
        // Everything after the first '=' is the code; codes outside 100 to 599 are refused.
        const int code = rule.section(u'=', 1).toInt(&valid);
        if (!valid || code < 100 || code > 599) {
            std::fprintf(stderr, "samply_sim: bad --status %s\n", qPrintable(rule));
            return 2;
        }
        sim.statuses.insert(route, code);
    }
    if (parser.isSet("projects")) {
        const QJsonDocument projects = QJsonDocument::fromJson(parser.value("projects").toUtf8());
        // A valid JSON object is refused too; only an array is taken, its elements as given.
        if (!projects.isArray()) {
            std::fprintf(stderr, "samply_sim: --projects is not a JSON array\n");
            return 2;
        }
        sim.projects = projects.array();
    } else {
        sim.projects = defaultProjects();
    }

    QHttpServer server;
    // No routes are registered, so every request falls to this handler and handle does all the
    // routing.
    server.setMissingHandler([&sim](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        handle(sim, request, std::move(responder));
    });
    // listen returns the bound port, which is how a requested port of 0 becomes the free one the
    // system picked.
    sim.port = server.listen(QHostAddress::LocalHost, parser.value("port").toUShort());
    if (sim.port <= 0) {
        std::fprintf(stderr, "samply_sim: cannot listen\n");
        return 1;
    }
    // Artwork addresses are served here too; relative ones become full addresses of this sim.
    for (qsizetype i = 0; i < sim.projects.size(); ++i) {
        QJsonObject project = sim.projects[i].toObject();
        const QString art = project.value("artwork").toString();
        if (art.startsWith(u'/')) {
            project.insert("artwork", QStringLiteral("http://127.0.0.1:%1%2").arg(sim.port).arg(art));
            sim.projects[i] = project;
        }
    }
    std::printf("samply_sim listening on %d\n", sim.port);
    // Flushing makes the listening line reach a reader of stdout at once rather than when the
    // buffer fills.
    std::fflush(stdout);
    return app.exec();
}
