#include "companion_request.h"

#include "companion_server.h"

namespace cadro {

namespace {

bool isTokenChar(char c)
{
    // RFC 9110's token: letters, digits and a few marks, never white space, a colon or a control.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

HttpFailure malformed(const QString &what)
{
    return HttpFailure(400, QStringLiteral("Malformed request: %1").arg(what));
}

// Lines of the head without their line ends; a CR anywhere but before the LF is refused.
QList<QByteArray> headLines(const QByteArray &head)
{
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.contains('\r') || line.contains('\0'))
            throw malformed(QStringLiteral("a line holds a stray control character"));
    }
    // The empty line that ends the head, and what split() leaves after it.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// As Qt's own server took it apart: path and query set from the target's text.
QUrl targetUrl(const QByteArray &target)
{
    QByteArray rest = target;
    QUrl url;
    if (const qsizetype hash = rest.indexOf('#'); hash >= 0) {
        url.setFragment(QString::fromUtf8(rest.mid(hash + 1)));
        rest.truncate(hash);
    }
    if (const qsizetype question = rest.indexOf('?'); question >= 0) {
        url.setQuery(QString::fromUtf8(rest.mid(question + 1)));
        rest.truncate(question);
    }
    url.setPath(QString::fromUtf8(rest), QUrl::TolerantMode);
    return url;
}

qint64 contentLengthOf(const QList<QByteArray> &values)
{
    if (values.isEmpty())
        return 0;
    // Two lengths could be read two ways; one is all a request needs.
    if (values.size() > 1)
        throw malformed(QStringLiteral("more than one Content-Length"));
    const QByteArray &text = values.first();
    if (text.isEmpty() || text.size() > 18)
        throw malformed(QStringLiteral("a Content-Length that is no length"));
    for (const char c : text) {
        if (c < '0' || c > '9')
            throw malformed(QStringLiteral("a Content-Length that is no length"));
    }
    return text.toLongLong();
}

} // namespace

qsizetype headEnd(const QByteArray &buffer)
{
    // The empty line is LF LF, or LF CR LF: both end on LF after an LF with at most a CR between.
    for (qsizetype at = buffer.indexOf('\n'); at >= 0; at = buffer.indexOf('\n', at + 1)) {
        if (at + 1 < buffer.size() && buffer[at + 1] == '\n')
            return at + 2;
        if (at + 2 < buffer.size() && buffer[at + 1] == '\r' && buffer[at + 2] == '\n')
            return at + 3;
    }
    return -1;
}

RequestHead parseRequestHead(const QByteArray &head)
{
    const QList<QByteArray> lines = headLines(head);
    if (lines.isEmpty())
        throw malformed(QStringLiteral("no request line"));
    const QList<QByteArray> parts = lines.first().split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || !parts[1].startsWith('/'))
        throw malformed(QStringLiteral("the request line is not \"METHOD /path HTTP/1.1\""));
    if (parts[1].size() > kMaxTargetLength)
        throw HttpFailure(414, QStringLiteral("The request address is too long"));
    if (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0")
        throw HttpFailure(505, QStringLiteral("Only HTTP/1.1 is spoken here"));
    if (lines.size() - 1 > kMaxHeaderLines)
        throw HttpFailure(431, QStringLiteral("The request has too many header lines"));

    RequestHead request;
    request.method = parts[0];
    request.target = parts[1];
    request.url = targetUrl(parts[1]);
    QList<QByteArray> lengths;
    bool keepAlive = parts[2] == "HTTP/1.1";
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        // A folded line continues the one before: an old form that two readers may read apart.
        if (line.startsWith(' ') || line.startsWith('\t'))
            throw malformed(QStringLiteral("a folded header line"));
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isToken(line.left(colon)))
            throw malformed(QStringLiteral("a header line without a name"));
        const QByteArray name = line.left(colon);
        const QByteArray value = line.mid(colon + 1).trimmed();
        const QByteArray lower = name.toLower();
        if (lower == "transfer-encoding")
            throw HttpFailure(501, QStringLiteral("A body sent in chunks is not taken; send its Content-Length"));
        if (lower == "content-length")
            lengths << value;
        if (lower == "connection") {
            const QByteArray option = value.toLower();
            if (option.contains("close"))
                keepAlive = false;
            else if (option.contains("keep-alive"))
                keepAlive = true;
        }
        if (lower == "expect" && value.toLower() == "100-continue")
            request.expectsContinue = true;
        request.headers.append({name, value});
    }
    request.contentLength = contentLengthOf(lengths);
    request.closeAfter = !keepAlive;
    return request;
}

CompanionRequest::CompanionRequest(RequestHead head, QByteArray body)
    : _head(std::move(head))
    , _body(std::move(body))
{
}

} // namespace cadro
