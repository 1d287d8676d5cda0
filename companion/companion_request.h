#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

namespace cadro {

/** Header lines as they came: names as sent, values without surrounding white space. */
using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

/** The request line and headers of one request, read before any of its body. */
struct RequestHead
{
    QByteArray method;
    /** The target as it came ("/info?filename=..."). */
    QByteArray target;
    /** The target taken apart: path and query, still encoded as they came. */
    QUrl url;
    HttpHeaders headers;
    /** Bytes of body announced by Content-Length; 0 when none is. */
    qint64 contentLength = 0;
    /** The client asks for the connection to close after the reply (HTTP/1.0, "Connection: close"). */
    bool closeAfter = false;
    /** The client waits for "100 Continue" before it sends the body. */
    bool expectsContinue = false;
};

/** Longest request line, headers included, and most header lines a request may have. */
inline constexpr qsizetype kMaxHeadLength = 80 * 1024;
inline constexpr qsizetype kMaxHeaderLines = 100;
/** Longest request target; the rest of the head is headers. */
inline constexpr qsizetype kMaxTargetLength = 64 * 1024;

/**
 * Where the head ends in `buffer`: the index just past its empty line, or -1 while it is not
 * whole. Lines may end in CRLF or LF.
 */
qsizetype headEnd(const QByteArray &buffer);

/**
 * The head of a request, `head` being everything up to and including its empty line. Throws
 * HttpFailure: 400 for what is no HTTP request, 414 for a target past its limit, 431 for too
 * many headers, 501 for a body sent in chunks, 505 for another HTTP version.
 */
RequestHead parseRequestHead(const QByteArray &head);

/** One request as a route sees it: its head and its whole body. */
class CompanionRequest
{
public:
    enum class Method { Get, Post, Put, Delete, Head, Options, Patch, Other };

    CompanionRequest(RequestHead head, QByteArray body);

    const QByteArray &methodName() const { return _head.method; }
    /** The target as it came. */
    const QByteArray &target() const { return _head.target; }
    const QUrl &url() const { return _head.url; }
    QUrlQuery query() const { return QUrlQuery(_head.url); }
    const QByteArray &body() const { return _body; }

private:
    RequestHead _head;
    QByteArray _body;
};

} // namespace cadro
