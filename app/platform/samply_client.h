#pragma once

#include "core/json.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <stdexcept>

namespace cadro {

// The Samply API. Every address is `apiUrl`, the Samply API base of the back-end's settings row,
// followed by the path; the callers read the base and the token and hand them in.

/**
 * How long a Samply call may take to connect, and to go without any progress; settings in
 * milliseconds, so tests can shorten them.
 */
inline constexpr auto samplyConnectTimeoutKey = "settings/samplyConnectTimeoutMs";
inline constexpr auto samplyProgressTimeoutKey = "settings/samplyProgressTimeoutMs";
inline constexpr std::chrono::milliseconds defaultSamplyConnectTimeout{10'000};
inline constexpr std::chrono::milliseconds defaultSamplyProgressTimeout{60'000};

/**
 * Samply answered with a status that fails the call; the message is the raw reason, for the
 * log. `storage` marks the answer of the signed address an upload puts its file to, which is
 * not the API the token signs in to.
 */
class SamplyStatusError : public std::runtime_error
{
public:
    SamplyStatusError(int status, const QString &message, bool storage = false)
        : std::runtime_error(message.toStdString())
        , _status(status)
        , _storage(storage)
    {
    }
    int status() const { return _status; }
    bool storage() const { return _storage; }

private:
    int _status;
    bool _storage;
};

/**
 * The projects of the token's account, as the service lists them. Only a 200 whose body is a
 * JSON list counts; any other status fails with "HTTP <status>: <body>".
 */
QCoro::Task<Json> listProjects(QString apiUrl, QString token);

/** Creates a project; a status other than 200 or 201 fails with "Failed to create project: <status>". */
QCoro::Task<> createProject(QString apiUrl, QString name, QString token);

/**
 * Uploads one file: asks for a signed address, then streams the file there from disk. A status
 * outside 200–299 on either request fails the upload, as does a request that cannot be sent,
 * times out or gets an unreadable reply.
 */
QCoro::Task<> uploadFileToProject(QString apiUrl, QString projectId, QString token, QString filePath);

/** The projects of a list answer: only a 200 whose body is a JSON list counts. */
Json samplyProjectList(int status, const QByteArray &body);

/** Where and how a file is to be put, from the answer to an upload request. */
struct SamplyUploadTarget
{
    QString url;
    QString contentType;
    QString destination;
    QString projectId;
    QString boxPath;
};
/** Reads an upload request's answer; throws when a field is missing or not a text. */
SamplyUploadTarget samplyUploadTarget(const QByteArray &body);

/** The MIME type a file is announced with, by its suffix, case-sensitive. */
QString lookupMimeType(const QString &fileName);

} // namespace cadro
