#pragma once

#include "companion_request.h"

#include "core/json.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>

namespace cadro {

/**
 * Who the companion answers: Cadro alone. A web page can send requests to a local port (and
 * read the replies once its own name resolves to this machine), and so can any other user of
 * the machine; neither knows the key, which only the user can read, and Cadro never sends it.
 * A request must
 * - name this server in Host: localhost, 127.0.0.1, [::1] or 0.0.0.0 with the listening port;
 * - not come from a browser: no Origin, and Sec-Fetch-Site, if present, "none";
 * - but for the challenge, carry a proof over a nonce this server made (companion_proof.h);
 * - as a POST, carry an application/json body.
 */
class RequestTrust
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    /** How long a nonce made for a challenge is good for, and how many are kept at most. */
    static constexpr std::chrono::seconds kNonceLife{60};
    static constexpr int kMostNonces = 4096;

    RequestTrust(QByteArray key, quint16 port, Clock clock = &std::chrono::steady_clock::now);

    /**
     * Judges a request by its method, address and headers, before its body is read. Throws
     * HttpFailure 403 (Host, browser, body type) or 401 (proof) saying what is refused. Answers
     * whether a proof let it in (false for the challenge, which needs none); a proof counts
     * against its uses here.
     */
    bool check(const QByteArray &method, const QUrl &url, const HttpHeaders &headers);

    /** Whether this is the challenge, which any client that passes the Host and browser checks may ask. */
    static bool isChallenge(const QByteArray &method, const QUrl &url);
    /** The answer to a challenge with the client's nonce in the query; throws HttpFailure 400 without one. */
    Json challenge(const QUrlQuery &query);

private:
    struct Issued
    {
        std::chrono::steady_clock::time_point madeAt;
        /** Set by the first proof over the nonce: how many requests it has left, and its HMAC. */
        int usesLeft = 0;
        QByteArray mac;
    };
    void forgetExpired();

    QByteArray _key;
    quint16 _port;
    Clock _clock;
    QHash<QByteArray, Issued> _issued;
    /** The nonces in the order they were made, the oldest first. */
    std::deque<QByteArray> _order;
};

} // namespace cadro
