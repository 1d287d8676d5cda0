/*
 * Talks to the Samply API through HttpClient: it lists and creates projects, and uploads one file
 * in two steps. First it posts the file's name, type and size to get a signed target, then it
 * streams the file to that target with a PUT. Each request uses a client from samplyClient, whose
 * connect and progress limits come from the preferences. Each request also goes through answerOf,
 * which turns a failed status into plain data, so each caller decides which statuses count. The
 * reply readers, samplyProjectList and samplyUploadTarget, are free functions, so replies can be
 * read without a network call.
 */
#include "platform/samply_client.h"

#include "core/logging.h"
#include "platform/http_client.h"
#include "platform/platform.h"
#include "platform/preferences.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <stdexcept>

namespace cadro {

namespace {

// A stalled service must never hold a caller for good: both limits fail the call.
HttpClient samplyClient(QMap<QString, QString> headers)
{
    HttpOptions options;
    const Preferences &preferences = platform().preferences();
    // A stored value counts only when it is positive. An absent, zero or negative value gives the
    // fallback, so a stored 0 under the connect key keeps 10 000 ms.
    auto limit = [&](const char *key, std::chrono::milliseconds fallback) {
        const std::optional<qint64> value = preferences.getInt(QString::fromLatin1(key));
        return value && *value > 0 ? std::chrono::milliseconds(*value) : fallback;
    };
    options.connectTimeout = limit(samplyConnectTimeoutKey, defaultSamplyConnectTimeout);
    options.receiveTimeout = limit(samplyProgressTimeoutKey, defaultSamplyProgressTimeout);
    options.headers = std::move(headers);
    return HttpClient(std::move(options));
}

QString bearer(const QString &token)
{
    return QStringLiteral("Bearer ") + token;
}

// The client fails every status outside 2xx; the status of such an answer, or none when the
// call failed for another reason (which then goes on to the caller).
struct SamplyAnswer
{
    // Filled from the response, or from the error's status for a refused answer; the 0 default is
    // never handed out.
    int status = 0;
    QByteArray body;
};

// Call returns an awaitable HttpResponse and runs once. A refused answer becomes data: a 404 gives
// {404, its body}. Every other HttpError is rethrown unchanged.
template<typename Call>
QCoro::Task<SamplyAnswer> answerOf(Call call)
{
    try {
        const HttpResponse response = co_await call();
        co_return SamplyAnswer{response.status, response.body};
    } catch (const HttpError &error) {
        // A BadResponse with status 0 carries no status to judge, so it goes on to the caller like
        // a connection failure would.
        if (error.kind() != HttpError::Kind::BadResponse || error.status() == 0)
            throw;
        co_return SamplyAnswer{error.status(), error.body()};
    }
}

// A missing key fails in at(). A present value that is not a string fails here, and the message
// names the key.
QString samplyText(const Json &object, const char *key)
{
    const Json &value = object.at(key);
    if (!value.is_string())
        throw std::runtime_error(std::string("Samply reply: \"") + key + "\" is not a text");
    return QString::fromStdString(value.get<std::string>());
}

} // namespace

// Matching is by suffix and case-sensitive, so "take.WAV" falls through to
// application/octet-stream. ".aif" and ".aiff" both give audio/aiff.
QString lookupMimeType(const QString &fileName)
{
    static const QList<std::pair<QString, QString>> types{
        {QStringLiteral(".wav"), QStringLiteral("audio/wav")},   {QStringLiteral(".mp3"), QStringLiteral("audio/mpeg")},
        {QStringLiteral(".aiff"), QStringLiteral("audio/aiff")}, {QStringLiteral(".aif"), QStringLiteral("audio/aiff")},
        {QStringLiteral(".flac"), QStringLiteral("audio/flac")},
    };
    for (const auto &[suffix, type] : types) {
        if (fileName.endsWith(suffix, Qt::CaseSensitive))
            return type;
    }
    return QStringLiteral("application/octet-stream");
}

Json samplyProjectList(int status, const QByteArray &body)
{
    // Only 200 carries a list: a 204 or any other success is no list at all.
    if (status != 200)
        throw SamplyStatusError(status, QStringLiteral("HTTP %1: %2").arg(status).arg(QString::fromUtf8(body)));
    // The body is parsed only after the status check, so the body of an error answer is never read
    // as JSON.
    Json projects = parseJson(body);
    if (!projects.is_array())
        throw std::runtime_error("Samply reply: the projects are not a list");
    return projects;
}

// All five fields must be present strings. url and contentType sit at the top level; the other
// three sit under "metadata".
SamplyUploadTarget samplyUploadTarget(const QByteArray &body)
{
    const Json reply = parseJson(body);
    const Json &metadata = reply.at("metadata");
    return {samplyText(reply, "url"), samplyText(reply, "contentType"), samplyText(metadata, "destination"),
            samplyText(metadata, "projectid"), samplyText(metadata, "boxpath")};
}

QCoro::Task<Json> listProjects(QString apiUrl, QString token)
{
    HttpClient http = samplyClient({{QStringLiteral("Authorization"), bearer(token)},
                                    {QStringLiteral("Accept"), QStringLiteral("application/json")}});
    const QString address = apiUrl + QStringLiteral("/api/v0/projects");
    // The lambda captures http and address by reference. That holds because answerOf is awaited
    // here, while both still live in this frame.
    const SamplyAnswer answer = co_await answerOf([&] { return http.get(address); });
    // The answer goes on whatever its status, so samplyProjectList alone decides success.
    co_return samplyProjectList(answer.status, answer.body);
}

QCoro::Task<> createProject(QString apiUrl, QString name, QString token)
{
    HttpClient http = samplyClient({{QStringLiteral("Authorization"), bearer(token)}});
    const QString address = apiUrl + QStringLiteral("/api/v0/projects");
    const SamplyAnswer answer = co_await answerOf([&] { return http.post(address, {}, Json{{"name", toStd(name)}}); });
    // Only 200 and 201 succeed. Any other status, even another 2xx such as 204, is logged with its
    // body and thrown.
    if (answer.status == 200 || answer.status == 201)
        co_return;
    qCWarning(lcApp).noquote() << QStringLiteral("Errore: %1 → %2").arg(answer.status).arg(QString::fromUtf8(answer.body));
    throw SamplyStatusError(answer.status, QStringLiteral("Failed to create project: %1").arg(answer.status));
}

QCoro::Task<> uploadFileToProject(QString apiUrl, QString projectId, QString token, QString filePath)
{
    const QFileInfo info(filePath);
    // The text after the last slash; a path with no slash stays whole.
    const QString name = filePath.section(QLatin1Char('/'), -1);
    const QString mimeType = lookupMimeType(name);
    // QFileInfo answers 0 for a file that does not exist. That size is announced anyway, and the
    // open below then throws.
    const qint64 size = info.size();
    console(QStringLiteral("requesting upload URL for %1 (%2, %3 bytes)...").arg(name, mimeType).arg(size));

    HttpClient http = samplyClient({{QStringLiteral("Authorization"), bearer(token)}});
    // The id is the service's text: it stays one path segment whatever it holds.
    const QString address = apiUrl + QStringLiteral("/api/v0/projects/") + QString::fromLatin1(QUrl::toPercentEncoding(projectId))
                            + QStringLiteral("/files");
    Json request = Json::object();
    request["name"] = toStd(name);
    request["mimeType"] = toStd(mimeType);
    request["size"] = size;
    const SamplyAnswer answer = co_await answerOf([&] { return http.post(address, {}, request); });
    // Any 2xx goes on, and the body is then read as the upload target.
    if (answer.status < 200 || answer.status > 299) {
        qCWarning(lcApp).noquote() << QStringLiteral("error in request: %1").arg(answer.status);
        throw SamplyStatusError(answer.status, QStringLiteral("Samply refused the upload of %1: HTTP %2").arg(name).arg(answer.status));
    }

    const SamplyUploadTarget target = samplyUploadTarget(answer.body);
    // The three metadata values from the reply go back as x-goog-meta headers. The PUT carries no
    // Authorization header, so the token never reaches the signed address.
    HttpClient upload = samplyClient({{QStringLiteral("x-goog-meta-destination"), target.destination},
                                      {QStringLiteral("x-goog-meta-projectid"), target.projectId},
                                      {QStringLiteral("x-goog-meta-boxpath"), target.boxPath}});
    // Streamed from disk: an hour-long bounce is over a gigabyte.
    QFile file(filePath);
    // A missing or unreadable file throws a plain runtime_error, not a SamplyStatusError.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(filePath, file.errorString()).toStdString());
    const SamplyAnswer put =
        co_await answerOf([&] { return upload.sendDevice("PUT", target.url, &file, file.size(), target.contentType); });
    if (put.status < 200 || put.status > 299) {
        qCWarning(lcApp).noquote() << QStringLiteral("upload error: %1").arg(put.status);
        console(QString::fromUtf8(put.body));
        // The third argument marks this failure as coming from the signed storage address, not
        // from the API the token signs in to.
        throw SamplyStatusError(put.status, QStringLiteral("The upload of %1 failed: HTTP %2").arg(name).arg(put.status), true);
    }
    console(QStringLiteral("file correctly uploaded!"));
}

} // namespace cadro
