// The companion's requests: a request line ("GET /wave?filename=...&num_points=..."), header
// lines and, after an empty line, a body. The headers go through the server's check of who
// asks; a request it lets in has its address taken apart as the HTTP server does, is routed,
// and every parameter reader the routes use reads it. Nothing listens and no input is sent.
#include "fuzz_support.h"

#include "audio_routes.h"
#include "companion_server.h"
#include "daw_routes.h"
#include "input_routes.h"
#include "instrument_routes.h"
#include "pro_tools_routes.h"
#include "request_params.h"
#include "request_trust.h"
#include "synthetic_input.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

// The seeds carry this key and name this port in their Host line.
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

/** The request target split into path, query and fragment, each set as Qt's server sets it. */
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
    const qsizetype bodyStart = input.indexOf("\n\n");
    const QByteArray head = bodyStart < 0 ? input : input.left(bodyStart);
    const QByteArray body = bodyStart < 0 ? QByteArray() : input.mid(bodyStart + 2);
    const QList<QByteArray> lines = head.split('\n');
    const QByteArray line = lines.value(0).trimmed();
    RequestTrust::Headers headers;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            headers.append({lines[i].left(colon), lines[i].mid(colon + 1).trimmed()});
    }

    const QList<QByteArray> words = line.split(' ');
    const QString method = QString::fromLatin1(words.value(0));
    static const RequestTrust trust(kKey, kPort);
    try {
        trust.check(method, headers);
    } catch (const HttpFailure &) {
        // Refused, as the server refuses it: no route and no handler sees it.
        return 0;
    }
    const QUrl url = targetUrl(words.value(1));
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
