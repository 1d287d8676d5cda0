/*
 * Reads request parameters from a query or a JSON body and throws HttpFailure with a 4xx status on
 * bad input, so handlers need no checks of their own. Each CompanionRequest overload only forwards
 * to its QUrlQuery or QByteArray counterpart, so both paths share the same rules. Query values are
 * fully decoded. Body readers treat an absent key and a JSON null alike.
 */
#include "request_params.h"

#include "companion_server.h"

#include <QDir>
#include <QFileInfo>
#include <QUrlQuery>

#include <cmath>
#include <limits>

namespace cadro {

static HttpFailure missing(const QString &key)
{
    return HttpFailure(400, QStringLiteral("Missing parameter \"%1\"").arg(key));
}

static HttpFailure notAnInteger(const QString &key)
{
    return HttpFailure(400, QStringLiteral("Parameter \"%1\" must be an integer").arg(key));
}

QString requireQueryText(const QUrlQuery &query, const QString &key)
{
    if (!query.hasQueryItem(key))
        throw missing(key);
    // FullyDecoded undoes percent escapes: "a%20b" gives "a b". A key that is present but empty
    // returns "" without failing.
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

QString requireQueryText(const CompanionRequest &request, const QString &key)
{
    return requireQueryText(request.query(), key);
}

QString optionalQueryText(const QUrlQuery &query, const QString &key)
{
    // An absent key and a present but empty one both give "".
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

QString optionalQueryText(const CompanionRequest &request, const QString &key)
{
    return optionalQueryText(request.query(), key);
}

int requireQueryInt(const QUrlQuery &query, const QString &key)
{
    bool ok = false;
    // Trimmed first, so " 42 " gives 42; toInt fails on "", "4.2" and anything outside int's
    // range.
    const int value = requireQueryText(query, key).trimmed().toInt(&ok);
    if (!ok)
        throw notAnInteger(key);
    return value;
}

int requireQueryInt(const CompanionRequest &request, const QString &key)
{
    return requireQueryInt(request.query(), key);
}

Json requireJsonBody(const CompanionRequest &request)
{
    return requireJsonBody(request.body());
}

Json requireJsonBody(const QByteArray &bytes)
{
    // Parsing without exceptions makes bad JSON come back as a discarded value. A top-level array,
    // number or text is refused too.
    Json body = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (body.is_discarded() || !body.is_object())
        throw HttpFailure(400, QStringLiteral("The request body must be a JSON object"));
    return body;
}

QString requireBodyText(const Json &body, const char *key)
{
    const auto value = body.find(key);
    // JSON null counts as missing and gets the "Missing" message, not the wrong-type one.
    if (value == body.end() || value->is_null())
        throw missing(QString::fromUtf8(key));
    if (!value->is_string())
        throw HttpFailure(400, QStringLiteral("Parameter \"%1\" must be a text").arg(QString::fromUtf8(key)));
    return QString::fromStdString(value->get<std::string>());
}

int requireBodyInt(const Json &body, const char *key)
{
    const QString name = QString::fromUtf8(key);
    const auto value = body.find(key);
    if (value == body.end() || value->is_null())
        throw missing(name);
    if (value->is_number_integer()) {
        const auto number = value->get<std::int64_t>();
        // Range is checked before narrowing: 3000000000 gives 400 instead of a wrapped value.
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
            throw notAnInteger(name);
        return static_cast<int>(number);
    }
    if (value->is_number_float()) {
        const double number = value->get<double>();
        // A float is taken only when it is whole: 7.0 gives 7, 7.5 gives 400.
        if (std::trunc(number) != number || std::fabs(number) > std::numeric_limits<int>::max())
            throw notAnInteger(name);
        return static_cast<int>(number);
    }
    if (value->is_string()) {
        bool ok = false;
        // A decimal text such as "12" gives 12; any other text falls through to the final throw.
        const int number = QString::fromStdString(value->get<std::string>()).trimmed().toInt(&ok);
        if (ok)
            return number;
    }
    throw notAnInteger(name);
}

std::optional<double> optionalBodyNumber(const Json &body, const char *key)
{
    const auto value = body.find(key);
    if (value == body.end() || value->is_null())
        return std::nullopt;
    // Booleans are not numbers here, so true gives 400; an integer is returned as a double.
    if (!value->is_number())
        throw HttpFailure(400, QStringLiteral("Parameter \"%1\" must be a number").arg(QString::fromUtf8(key)));
    return value->get<double>();
}

QStringList optionalBodyTextList(const Json &body, const char *key)
{
    const auto value = body.find(key);
    if (value == body.end() || value->is_null())
        return {};
    QStringList texts;
    if (value->is_array()) {
        for (const Json &item : *value) {
            // The loop stops at the first item that is not text. The size comparison below catches
            // that early stop, and a value that is not an array also ends at the throw. An empty
            // array gives an empty list.
            if (!item.is_string())
                break;
            texts << QString::fromStdString(item.get<std::string>());
        }
        if (texts.size() == static_cast<qsizetype>(value->size()))
            return texts;
    }
    throw HttpFailure(400, QStringLiteral("Parameter \"%1\" must be a list of texts").arg(QString::fromUtf8(key)));
}

QString requireAudioPath(const CompanionRequest &request, const QString &key)
{
    return requireAudioPath(request.query(), key);
}

QString requireAudioPath(const QUrlQuery &query, const QString &key)
{
    const QString path = requireQueryText(query, key);
    // A present but empty value gets the same 400 "Missing" as an absent one.
    if (path.isEmpty())
        throw missing(key);
    // A path holding a NUL character, or a relative path, is refused before any file system call.
    if (path.contains(QChar(0)) || !QDir::isAbsolutePath(path))
        throw HttpFailure(400, QStringLiteral("Parameter \"%1\" must be an absolute file path").arg(key));
    // The checks run in order: missing 404, then not a regular file 400 (a folder, for one), then
    // unreadable 403.
    const QFileInfo file(path);
    if (!file.exists())
        throw HttpFailure(404, QStringLiteral("No such file: %1").arg(path));
    if (!file.isFile())
        throw HttpFailure(400, QStringLiteral("Not a regular file: %1").arg(path));
    if (!file.isReadable())
        throw HttpFailure(403, QStringLiteral("The file cannot be read: %1").arg(path));
    return path;
}

} // namespace cadro
