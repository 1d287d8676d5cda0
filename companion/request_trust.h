#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace cadro {

/**
 * Who the companion answers: Cadro alone. A web page can send requests to a local port (and
 * read the replies once its own name resolves to this machine), and so can any other user of
 * the machine; neither knows the key, which only the user can read. A request must
 * - name this server in Host: localhost, 127.0.0.1, [::1] or 0.0.0.0 with the listening port;
 * - not come from a browser: no Origin, and Sec-Fetch-Site, if present, "none";
 * - carry the key in the X-Cadro-Token header;
 * - as a POST, carry an application/json body.
 */
class RequestTrust
{
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    RequestTrust(QByteArray key, quint16 port);

    /** Throws HttpFailure 403 (Host, browser, body type) or 401 (key) saying what is refused. */
    void check(const QString &method, const Headers &headers) const;

private:
    QByteArray _key;
    quint16 _port;
};

} // namespace cadro
