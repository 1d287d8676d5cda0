#pragma once

#include "core/json_fwd.h"

#include "companion_request.h"
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <optional>

namespace cadro {

// Readers of request values. Each throws HttpFailure 400 naming the parameter when it is
// missing or malformed, so handlers read their input in one line each.

QString requireQueryText(const CompanionRequest &request, const QString &key);
int requireQueryInt(const CompanionRequest &request, const QString &key);
/** A query value that may be absent ("" then). */
QString optionalQueryText(const CompanionRequest &request, const QString &key);
// The same over the query alone.
QString requireQueryText(const QUrlQuery &query, const QString &key);
int requireQueryInt(const QUrlQuery &query, const QString &key);
QString optionalQueryText(const QUrlQuery &query, const QString &key);

/** The request body as a JSON object. */
Json requireJsonBody(const CompanionRequest &request);
Json requireJsonBody(const QByteArray &body);
QString requireBodyText(const Json &body, const char *key);
/** An integer given as a JSON integer, an integral number or a decimal text. */
int requireBodyInt(const Json &body, const char *key);
/** A number that may be absent; present, it must be a number. */
std::optional<double> optionalBodyNumber(const Json &body, const char *key);
/** A list of texts that may be absent (an empty list then). */
QStringList optionalBodyTextList(const Json &body, const char *key);

/**
 * The audio file named by a query parameter: an absolute path to an existing, readable,
 * regular file (never a folder or a device, which could block a read forever). Missing or
 * malformed: 400; absent: 404; unreadable: 403.
 */
QString requireAudioPath(const CompanionRequest &request, const QString &key);
QString requireAudioPath(const QUrlQuery &query, const QString &key);

} // namespace cadro
