// The companion's requests as they come off the socket: a request line ("GET /wave?filename=..."),
// header lines and, after an empty line, a body. The head is found and read as the server reads
// it, then goes through its check of who asks; a proof header that says "issued" is replaced by
// a proof over a nonce the check itself made, for the request's own method and path, so that a
// seed gets past it. A request let in is routed, the challenge answered, and every parameter
// reader the routes use reads it. Nothing listens and no input is sent.
#include "fuzz_support.h"

#include "audio_routes.h"
#include "companion_request.h"
#include "companion_server.h"
#include "daw_routes.h"
#include "input_routes.h"
#include "instrument_routes.h"
#include "pro_tools_routes.h"
#include "request_params.h"
#include "request_trust.h"
#include "synthetic_input.h"

#include "platform/companion_proof.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

// The proofs are made with this key; the seeds name this port in their Host line.
constexpr quint16 kPort = 64183;
const QByteArray kKey = QByteArrayLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

cadro::CompanionServer &server()
{
    static cadro::StripSilenceValues strip;
    static cadro::CompanionServer *routes = [] {
        auto *made = new cadro::CompanionServer;
        cadro::addAudioRoutes(*made);
        cadro::addDawRoutes(*made, strip);
        cadro::addInputRoutes(*made);
        cadro::addInstrumentRoutes(*made);
        cadro::addProToolsRoutes(*made);
        return made;
    }();
    return *routes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    cadro::fuzz::setUp();
    server();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace cadro;
    const QByteArray input = fuzz::bytes(data, size);
    // As much as the server reads for a head; what follows it is the body.
    const QByteArray start = input.left(kMaxHeadLength + 1);
    const qsizetype end = headEnd(start);
    if (end < 0)
        return 0;
    RequestHead head;
    try {
        head = parseRequestHead(start.left(end));
    } catch (const HttpFailure &) {
        return 0;
    }
    const QByteArray body = input.mid(end);

    static RequestTrust trust(kKey, kPort);
    for (auto &[name, value] : head.headers) {
        if (name.compare(companionProofHeader, Qt::CaseInsensitive) == 0 && value == "issued") {
            QUrlQuery challenge;
            challenge.addQueryItem(QString::fromLatin1(companionChallengeNonce), QString::fromLatin1(companionNonce()));
            const QByteArray nonce = QByteArray::fromStdString(trust.challenge(challenge)["nonce"].get<std::string>());
            value = companionRequestProof(kKey, nonce, 1, head.method, head.url.path(QUrl::FullyEncoded).toUtf8());
        }
    }
    try {
        trust.check(head.method, head.url, head.headers);
    } catch (const HttpFailure &) {
        // Refused, as the server refuses it: no route and no handler sees it.
        return 0;
    }
    const QString method = QString::fromLatin1(head.method);
    const QUrl &url = head.url;
    if (RequestTrust::isChallenge(head.method, url))
        fuzz::read([&] { (void)trust.challenge(QUrlQuery(url)); });
    fuzz::read([&] { server().checkRoute(method, url, body.size()); });

    const QUrlQuery query(url);
    for (const char *key : {"filename", "instrument_name", "num_points", "repetition", "x", "y", "x1", "x2", "x3", "x4"}) {
        const QString name = QString::fromLatin1(key);
        fuzz::read([&] { (void)requireQueryText(query, name); });
        fuzz::read([&] { (void)requireQueryInt(query, name); });
        (void)optionalQueryText(query, name);
    }
    fuzz::read([&] { (void)requireAudioPath(query, QStringLiteral("filename")); });

    fuzz::read([&] {
        const Json json = requireJsonBody(body);
        for (const char *key : {"key", "text", "x", "y", "count", "delay", "modifiers"}) {
            fuzz::read([&] { SyntheticInput::checkKeyName(requireBodyText(json, key)); });
            fuzz::read([&] { (void)requireBodyInt(json, key); });
            fuzz::read([&] { (void)optionalBodyNumber(json, key); });
            fuzz::read([&] {
                for (const QString &modifier : optionalBodyTextList(json, key))
                    SyntheticInput::checkModifierName(modifier);
            });
        }
    });
    return 0;
}
