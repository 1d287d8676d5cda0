// Who the companion answers, through its real HTTP socket: Cadro's own requests, and nobody else's.
#include "audio_fixtures.h"
#include "companion_process.h"

#include "companion_server.h"
#include "request_trust.h"

#include "daw/services/companion_handshake.h"
#include "daw/services/local_server_repository.h"
#include "platform/companion_key.h"
#include "platform/companion_proof.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// One header as written raw on the socket; a list of them keeps their order and can hold the same
// name twice, which the "a proof twice" refusal needs.
struct Header
{
    QByteArray name;
    QByteArray value;
};

/** One route and what it answers when Cadro asks it here (no display, no Pro Tools). */
struct Route
{
    // A label used only in failure messages.
    const char *family;
    QByteArray method;
    QByteArray target;
    QByteArray body;
    // The status the route answers when a request passes the trust checks: 200 when the handler
    // runs, 501 or 503 when it runs but cannot act here.
    int status;
};

/** A server started by hand with this environment; its port, 0 when it did not listen. */
struct Started
{
    explicit Started(const QProcessEnvironment &environment)
    {
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(companionProgram(QStringLiteral("main")), {QStringLiteral("--port"), QStringLiteral("0")});
        static const QRegularExpression listening(QStringLiteral("Listening on 127\\.0\\.0\\.1:(\\d+)"));
        QRegularExpressionMatch match;
        while (!(match = listening.match(QString::fromUtf8(output))).hasMatch() && process.waitForReadyRead(30000))
            output += process.readAll();
        // Anything that arrived between the last read and the match is kept for callers that print
        // or search the output.
        output += process.readAll();
        if (match.hasMatch())
            port = match.captured(1).toUShort();
        else
            process.waitForFinished(10000);
    }
    ~Started()
    {
        // The program is killed at scope end so that no server outlives its test.
        process.kill();
        process.waitForFinished(5000);
    }

    QProcess process;
    QByteArray output;
    quint16 port = 0;
};

/** The path of a request target, as the proof names it. */
QByteArray pathOf(const QByteArray &target)
{
    // Cuts off the query: "/info?filename=a" gives "/info", and a target without '?' is returned
    // whole. A proof names the method and path only, which is why send can add a mark to the query
    // without making it invalid.
    return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
}

class CompanionTrustTest : public ::testing::Test
{
protected:
    // Writes one short audio file, lists the routes with the statuses they answer when admitted,
    // and starts the server with no display and with the address in CADRO_PTSL_ADDRESS pointed at
    // a port from freePort(). Each test gets a new server and so a log of its own.
    void SetUp() override
    {
        const QString audio = folder.file(QStringLiteral("Kick In.wav"));
        // 4410 frames at 44100 Hz make a 0.1 s file, so audio routes answer quickly for every
        // refusal tried on them.
        writeAudio(audio, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 4410}, sine(440, 0.5, 44100));
        const QByteArray file = encoded(audio);
        // Order matters: routes[1] is the typing route and routes[9] the strip route, both reused
        // by index later.
        routes = {
            {"input", "GET", "/click_at?x=10&y=10", {}, 503},
            {"input", "POST", "/type_text", R"({"text":"echo pwned\n","delay":0.03,"exact":true})", 503},
            {"input", "POST", "/key_press", R"({"key":"enter"})", 503},
            {"input", "POST", "/multiple_key_press", R"({"key":"up","count":10})", 503},
            {"input", "POST", "/click_with_modifiers", R"({"x":1,"y":2,"modifiers":["shift"]})", 503},
            {"audio", "GET", "/info?filename=" + file, {}, 200},
            {"audio", "GET", "/wave?filename=" + file + "&num_points=10", {}, 200},
            {"instrument", "GET", "/instrument?filename=" + file + "&repetition=", {}, 200},
            {"instrument", "GET", "/instrument_refresh?filename=" + file + "&instrument_name=Kick", {}, 200},
            {"DAW", "GET", "/set_strip?x1=-48&x2=120&x3=5&x4=40", {}, 200},
            {"DAW", "GET", "/session_name", {}, 503},
            {"DAW", "GET", "/get_selected_tracks", {}, 503},
            {"DAW", "GET", "/createNewAudioTrack", {}, 501},
            {"DAW", "POST", "/import_audio_logic", R"({"tracks":[]})", 501},
        };
        // No display to type on and no Pro Tools to read: what passes answers 503, never acts.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.insert(QStringLiteral("CADRO_PTSL_ADDRESS"), QStringLiteral("127.0.0.1:%1").arg(freePort()));
        server = std::make_unique<CompanionProcess>(environment);
    }

    // The Host value Cadro sends: the IPv4 loopback address and this server's port.
    QByteArray host() const { return "127.0.0.1:" + QByteArray::number(server->port()); }
    QByteArray key() const { return server->key(); }

    /** Cadro's own headers for the route, with a proof made for it. */
    QList<Header> cadrosHeaders(const Route &route) const
    {
        // A fresh proof is asked of the server for every call, since a single-use proof is refused
        // the second time.
        QList<Header> headers{{"Host", host()}, {"X-Cadro-Proof", server->proof(route.method, pathOf(route.target))}};
        // Only POST carries a Content-Type, because the server refuses a POST body that is not
        // application/json.
        if (route.method == "POST")
            headers.append(Header{"Content-Type", "application/json"});
        return headers;
    }

    /** The route's request with these headers, its target marked so its log lines can be told apart. */
    CompanionReply send(const QByteArray &method, const QByteArray &target, const QList<Header> &headers, const QByteArray &body,
                        const QByteArray &mark)
    {
        // Builds the HTTP/1.1 request by hand so any header, header case or duplicate can be sent.
        // The mark is added after '&' when a query exists, else after '?'; e.g. "/info?filename=a"
        // with mark "ok6" becomes "/info?filename=a&mark=ok6".
        QByteArray request = method + ' ' + target + (target.contains('?') ? '&' : '?') + "mark=" + mark + " HTTP/1.1\r\n";
        for (const Header &header : headers)
            request += header.name + ": " + header.value + "\r\n";
        // Content-Length is sent even for an empty body.
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        return server->exchange(request);
    }

    /** The server's log lines that name the mark. */
    QStringList linesOf(const QByteArray &mark)
    {
        QStringList lines;
        for (const QString &line : server->output().split(QLatin1Char('\n'))) {
            // A line matches when it holds "mark=N " or ends with "mark=N", so mark no1 does not
            // also pick up the lines of no10 or no11.
            if (line.contains(QStringLiteral("mark=%1 ").arg(QString::fromLatin1(mark))) || line.endsWith(QStringLiteral("mark=") + QString::fromLatin1(mark)))
                lines << line;
        }
        return lines;
    }

    TempFolder folder;
    std::vector<Route> routes;
    std::unique_ptr<CompanionProcess> server;
};

TEST_F(CompanionTrustTest, CadrosRequests_ReachEveryRoute)
{
    // Marks start at ok1 and keep counting through the variants, so every request has a mark of
    // its own.
    int n = 0;
    for (const Route &route : routes) {
        const QByteArray mark = "ok" + QByteArray::number(++n);
        const CompanionReply reply = send(route.method, route.target, cadrosHeaders(route), route.body, mark);
        EXPECT_EQ(reply.status, route.status) << route.target.toStdString() << ": " << reply.body.toStdString();
    }
    // Every name the callers use for this machine, a charset on the JSON, a header name in any case,
    // and a request that says it comes from no site.
    const Route &typing = routes[1];
    const QByteArray port = QByteArray::number(server->port());
    // A lambda, so every variant gets a fresh single-use proof when its headers are made.
    const auto proof = [&] { return server->proof("POST", "/type_text"); };
    // Each variant changes one thing Cadro may send: another name for this machine, upper case in
    // the name, lower-case header names with a charset, or a Sec-Fetch-Site of none; all must
    // still be admitted.
    const QList<std::function<QList<Header>()>> variants = {
        [&] { return QList<Header>{{"Host", "localhost:" + port}, {"X-Cadro-Proof", proof()}, {"Content-Type", "application/json"}}; },
        [&] { return QList<Header>{{"Host", "LOCALHOST:" + port}, {"X-Cadro-Proof", proof()}, {"Content-Type", "application/json"}}; },
        [&] { return QList<Header>{{"Host", "[::1]:" + port}, {"X-Cadro-Proof", proof()}, {"Content-Type", "application/json"}}; },
        [&] { return QList<Header>{{"Host", "0.0.0.0:" + port}, {"X-Cadro-Proof", proof()}, {"Content-Type", "application/json"}}; },
        [&] { return QList<Header>{{"host", host()}, {"x-cadro-proof", proof()}, {"content-type", "Application/JSON; charset=utf-8"}}; },
        [&] {
            return QList<Header>{{"Host", host()}, {"X-Cadro-Proof", proof()}, {"Content-Type", "application/json"}, {"Sec-Fetch-Site", "none"}};
        },
    };
    for (const auto &variant : variants) {
        const QList<Header> headers = variant();
        const CompanionReply reply = send(typing.method, typing.target, headers, typing.body, "variant" + QByteArray::number(++n));
        // In every variant headers[0] is the Host and headers[2] the Content-Type, which the
        // message prints.
        EXPECT_EQ(reply.status, 503) << headers[0].value.toStdString() << " " << headers[2].value.toStdString() << ": " << reply.body.toStdString();
    }
}

TEST_F(CompanionTrustTest, OthersRequests_AreRefusedOnEveryRouteBeforeAnyHandler)
{
    const QByteArray port = QByteArray::number(server->port());
    /** The headers of a request refused so, made from Cadro's own for the same method and path. */
    using Headers = std::function<QList<Header>(QList<Header>, const QByteArray &method, const QByteArray &path)>;
    struct Refusal
    {
        const char *name;
        Headers headers;
        int status;
        const char *error;
        bool asTextPost = false;
    };
    // Drops every header of exactly that name; the match is case-sensitive, which suffices since
    // cadrosHeaders writes fixed names.
    const auto without = [](QList<Header> headers, const QByteArray &name) {
        headers.removeIf([&](const Header &h) { return h.name == name; });
        return headers;
    };
    // Replaces any header of that name, so the result holds the new value once.
    const auto with = [](QList<Header> headers, const QByteArray &name, const QByteArray &value) {
        headers.removeIf([&](const Header &h) { return h.name == name; });
        headers.append(Header{name, value});
        return headers;
    };
    // Every list passed in comes from cadrosHeaders and so holds a proof.
    const auto proofOf = [](const QList<Header> &headers) {
        return std::find_if(headers.begin(), headers.end(), [](const Header &h) { return h.name == "X-Cadro-Proof"; })->value;
    };
    // Wraps a change that needs neither method nor path into the full Headers shape.
    const auto changed = [&](std::function<QList<Header>(QList<Header>)> change) {
        return Headers([change](QList<Header> h, const QByteArray &, const QByteArray &) { return change(h); });
    };
    // Each refusal changes one thing in an otherwise valid request, so the status and message show
    // which check caught it: 401 for faults in the proof, and 403 for a Host that does not name
    // this server, signs of a web page and a POST body that is not JSON.
    const Refusal refusals[] = {
        {"no proof", changed([&](auto h) { return without(h, "X-Cadro-Proof"); }), 401, "Missing X-Cadro-Proof header"},
        {"the key itself", changed([&](auto h) { return with(without(h, "X-Cadro-Proof"), "X-Cadro-Token", key()); }), 401,
         "Missing X-Cadro-Proof header"},
        {"a proof for another path",
         Headers([&](auto h, const QByteArray &method, const QByteArray &path) {
             // The proof is for the other of /info and /wave, so it is sound in form and key but
             // names another path.
             return with(h, "X-Cadro-Proof", server->proof(method, path == "/info" ? "/wave" : "/info"));
         }),
         401, "Wrong X-Cadro-Proof header"},
        {"a proof for another method",
         Headers([&](auto h, const QByteArray &method, const QByteArray &path) {
             // The proof swaps GET and POST, so it is valid except for the method.
             return with(h, "X-Cadro-Proof", server->proof(method == "GET" ? "POST" : "GET", path));
         }),
         401, "Wrong X-Cadro-Proof header"},
        {"a proof made with another key",
         Headers([&](auto h, const QByteArray &method, const QByteArray &path) {
             const auto parts = companionProofParts(proofOf(h));
             // The server's real nonce is kept but signed with a 64-byte key of 'e' characters, so
             // the key is the only fault. The literal text, and the double proof header, are also
             // refused as wrong rather than missing.
             return with(h, "X-Cadro-Proof", companionRequestProof(QByteArray(64, 'e'), parts->serverNonce, 1, method, path));
         }),
         401, "Wrong X-Cadro-Proof header"},
        {"a proof for more uses than made for",
         changed([&](auto h) { return with(h, "X-Cadro-Proof", proofOf(h).replace(".1.", ".9.")); }), 401, "Wrong X-Cadro-Proof header"},
        {"a proof twice", changed([&](auto h) { h.append(Header{"X-Cadro-Proof", proofOf(h)}); return h; }), 401, "Wrong X-Cadro-Proof header"},
        {"the first half of a proof", changed([&](auto h) { return with(h, "X-Cadro-Proof", proofOf(h).left(proofOf(h).size() / 2)); }), 401,
         "Wrong X-Cadro-Proof header"},
        // Made with the key, but over a nonce this server never made: what another program that
        // once took Cadro's request in its place would hold.
        {"a nonce the server never made",
         Headers([&](auto h, const QByteArray &method, const QByteArray &path) {
             // Signed with the right key over a fresh companionNonce() the server never issued; it
             // is refused with the expired-or-used message, not the wrong-proof one.
             return with(h, "X-Cadro-Proof", companionRequestProof(key(), companionNonce(), 1, method, path));
         }),
         401, "Expired or used X-Cadro-Proof header"},
        {"a foreign Host", changed([&](auto h) { return with(h, "Host", "attacker.example:" + port); }), 403, "The Host header must name this server"},
        {"a rebound name", changed([&](auto h) { return with(h, "Host", "localhost.attacker.example:" + port); }), 403,
         "The Host header must name this server"},
        {"another port", changed([&](auto h) { return with(h, "Host", "127.0.0.1:" + QByteArray::number(server->port() + 1)); }), 403,
         "The Host header must name this server"},
        {"no port", changed([&](auto h) { return with(h, "Host", "127.0.0.1"); }), 403, "The Host header must name this server"},
        {"no Host", changed([&](auto h) { return without(h, "Host"); }), 403, "The Host header must name this server"},
        {"an Origin", changed([&](auto h) { return with(h, "Origin", "https://example.com"); }), 403, "Requests from web pages are refused"},
        {"an Origin of null", changed([&](auto h) { return with(h, "Origin", "null"); }), 403, "Requests from web pages are refused"},
        {"Sec-Fetch-Site: cross-site", changed([&](auto h) { return with(h, "Sec-Fetch-Site", "cross-site"); }), 403,
         "Requests from web pages are refused"},
        {"Sec-Fetch-Site: same-origin", changed([&](auto h) { return with(h, "Sec-Fetch-Site", "same-origin"); }), 403,
         "Requests from web pages are refused"},
        {"a text/plain POST", changed([&](auto h) { return with(h, "Content-Type", "text/plain"); }), 403, "A POST body must be application/json", true},
        {"a form POST", changed([&](auto h) { return with(h, "Content-Type", "application/x-www-form-urlencoded"); }), 403,
         "A POST body must be application/json", true},
        {"a POST without a type", changed([&](auto h) { return without(h, "Content-Type"); }), 403, "A POST body must be application/json", true},
    };

    // Each of the 21 refusals is tried on each of the 14 routes, with marks no1 upward.
    int n = 0;
    std::vector<std::pair<QByteArray, std::string>> marks;
    for (const Route &route : routes) {
        for (const Refusal &refusal : refusals) {
            // A GET route is posted to as well: the refusal comes before "wrong method".
            const QByteArray method = refusal.asTextPost ? QByteArray("POST") : route.method;
            // The proof is made for the method actually sent, so a GET route posted as text/plain
            // still carries a valid POST proof and fails only on its body type.
            Route asked = route;
            asked.method = method;
            const QByteArray mark = "no" + QByteArray::number(++n);
            const std::string what = std::string(route.family) + " " + route.target.left(30).toStdString() + ", " + refusal.name;
            const CompanionReply reply
                = send(method, route.target, refusal.headers(cadrosHeaders(asked), method, pathOf(route.target)), route.body, mark);
            EXPECT_EQ(reply.status, refusal.status) << what << ": " << reply.body.toStdString();
            const Json error = reply.json();
            // The error must be the body's only field and start with the expected text; startsWith
            // lets the server add detail after it.
            EXPECT_TRUE(error.is_object() && error.size() == 1 && QString::fromStdString(error.value("error", "")).startsWith(QLatin1String(refusal.error)))
                << what << ": " << reply.body.toStdString();
            marks.push_back({mark, what});
        }
    }
    // Each refusal is one line; no request line, no handler's line.
    ASSERT_TRUE(server->waitForOutput(QStringLiteral("mark=") + QString::fromLatin1(marks.back().first)));
    for (const auto &[mark, what] : marks) {
        const QStringList lines = linesOf(mark);
        EXPECT_EQ(lines.size(), 1) << what << ":\n" << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(!lines.isEmpty() && lines[0].contains(QLatin1String("Refused: "))) << what;
    }
    // Only refused requests reached this server so far, so any Request line would mean one got
    // past the checks.
    EXPECT_FALSE(server->output().contains(QLatin1String("Request: "))) << server->output().toStdString();
    // Still serving Cadro.
    EXPECT_EQ(send("GET", "/set_strip?x1=-48&x2=120&x3=5&x4=40", cadrosHeaders(routes[9]), {}, "after").status, 200);
}

TEST_F(CompanionTrustTest, AProof_IsTakenForItsUsesOnlyAndOnlyByTheServerThatMadeItsNonce)
{
    const QByteArray strip = "/set_strip?x1=-48&x2=120&x3=5&x4=40";
    // Sends a raw GET carrying only Host and proof, to any port, so one proof can be tried against
    // two servers.
    const auto ask = [&](quint16 port, const QByteArray &proof) {
        return exchangeAt(port, "GET " + strip + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\nX-Cadro-Proof: " + proof
                                    + "\r\n\r\n");
    };
    // A proof for one use passes once; the same proof sent again gets 401 with the expired-or-used
    // message.
    const QByteArray once = server->proof("GET", "/set_strip");
    EXPECT_EQ(ask(server->port(), once).status, 200);
    const CompanionReply replayed = ask(server->port(), once);
    EXPECT_EQ(replayed.status, 401);
    EXPECT_EQ(replayed.json().value("error", ""), "Expired or used X-Cadro-Proof header");

    // Made for three uses: three sends pass and the fourth is refused.
    const QByteArray thrice = server->proof("GET", "/set_strip", 3);
    for (int use = 1; use <= 3; ++use)
        EXPECT_EQ(ask(server->port(), thrice).status, 200) << use;
    EXPECT_EQ(ask(server->port(), thrice).status, 401);

    // Another server with the same key (the one before a restart, say) made this nonce: taken to
    // this one, as a program that held the port meanwhile would, it is worth nothing.
    Started other(server->environment());
    ASSERT_NE(other.port, 0) << other.output.toStdString();
    // The proof is built on a nonce from the server at other's port, so it passes there and fails
    // here.
    const QByteArray elsewhere = companionProofAt(other.port, key(), "GET", "/set_strip");
    EXPECT_EQ(ask(server->port(), elsewhere).status, 401);
    EXPECT_EQ(ask(other.port, elsewhere).status, 200);
}

TEST_F(CompanionTrustTest, CurlWithAPassFile_IsCadrosScriptedClick)
{
    // As the AppleScripts run it: Cadro asks for the pass, curl sends it from its file.
    platform().preferences().setInt(QString::fromLatin1(companionServerPortKey), server->port());
    // Asks for a pass of two uses on /set_strip; the curl line for that path names the pass file
    // after "@".
    const CompanionCurl passes = test::run(CompanionCurl::issue({{QStringLiteral("/set_strip"), 2}}));
    const QString line = passes.line(QStringLiteral("/set_strip"), QStringLiteral("\"x\""));
    // Captures the file path between "@ and the closing quote.
    const QRegularExpressionMatch file = QRegularExpression(QStringLiteral("\"@([^\"]+)\"")).match(line);
    ASSERT_TRUE(file.hasMatch()) << line.toStdString();
    const QString address = QStringLiteral("http://127.0.0.1:%1/set_strip?x1=-48&x2=120&x3=5&x4=40").arg(server->port());
    // -o /dev/null and -w %{http_code} make curl print only the status, so each call returns text
    // such as "200".
    const auto curl = [&](const QStringList &arguments) {
        QProcess process;
        process.start(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                                          QStringLiteral("-w"), QStringLiteral("%{http_code}")}
                                                  + arguments);
        process.waitForFinished(30000);
        return process.readAllStandardOutput();
    };
    // -H @file makes curl read the header lines from that file.
    const QStringList withPass{QStringLiteral("-H"), QLatin1Char('@') + file.captured(1), address};
    EXPECT_EQ(curl(withPass), "200");
    EXPECT_EQ(curl(withPass), "200");
    // The pass was made for two uses, so the third send is refused.
    EXPECT_EQ(curl(withPass), "401") << "two uses, as asked";
    // Without the pass the same address is refused.
    EXPECT_EQ(curl({address}), "401");
    // The key file itself, as the scripts once sent it, no longer opens anything.
    EXPECT_EQ(curl({QStringLiteral("-H"), QLatin1Char('@') + server->home().keyFile(), address}), "401");
}

TEST_F(CompanionTrustTest, KeyFile_IsTheUsersAloneAndAServerStartedLaterKeepsIt)
{
    const QString file = server->home().keyFile();
    struct stat info = {};
    // Masked to 0777, the permission bits must be exactly 0600: read and write for the owner only.
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Another server of the same user (a restart, or one started through sudo or by the manager)
    // finds the file and shows it holds the key Cadro already has.
    Started next(server->environment());
    ASSERT_NE(next.port, 0) << next.output.toStdString();
    const QByteArray asked = "GET /set_strip?x1=-48&x2=120&x3=5&x4=40 HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(next.port)
                             + "\r\nX-Cadro-Proof: " + companionProofAt(next.port, key(), "GET", "/set_strip") + "\r\n\r\n";
    // The proof is made with Cadro's key over a nonce from the second server, and that server
    // admits it.
    EXPECT_EQ(exchangeAt(next.port, asked).status, 200);
    // The file still yields Cadro's key after the second start, so the later server kept it.
    EXPECT_EQ(readOrMakeCompanionKey(file), key());
}

// A key file others could read holds a key they may know: the server started on it answers a
// new key only, the one Cadro then reads from the file, and never the old one.
TEST(CompanionTrust, AKeyFileOthersCouldRead_IsReplaced_TheServerAndCadroAgreeOnTheNewKey)
{
    const QByteArray old = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    TestHome home;
    QDir().mkpath(home.path() + QStringLiteral("/.cadro"));
    {
        QFile file(home.keyFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The key goes in after an X-Cadro-Token prefix, and the file is then opened to group and
        // others with 0644.
        file.write("X-Cadro-Token: " + old + "\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(home.keyFile()).constData(), 0644), 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    // SUDO_UID and SUDO_GID are removed so the server keeps to HOME; the sudo test shows they send
    // it to another user's home.
    environment.remove(QStringLiteral("SUDO_UID"));
    environment.remove(QStringLiteral("SUDO_GID"));
    Started server(environment);
    ASSERT_NE(server.port, 0) << server.output.toStdString();

    // Cadro's read of the file, after the server's.
    const QByteArray cadros = readOrMakeCompanionKey(home.keyFile());
    // The server replaced the key, and the file is back to owner-only permissions.
    EXPECT_NE(cadros, old);
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(home.keyFile()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const auto asked = [&](const QByteArray &proof) {
        return "GET /set_strip?x1=-48&x2=120&x3=5&x4=40 HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(server.port)
               + "\r\nX-Cadro-Proof: " + proof + "\r\n\r\n";
    };
    const QByteArray proof = companionProofAt(server.port, cadros, "GET", "/set_strip");
    EXPECT_EQ(exchangeAt(server.port, asked(proof)).status, 200);
    // The old key neither shows the server as Cadro's nor makes a proof it takes.
    EXPECT_THROW(companionProofAt(server.port, old, "GET", "/set_strip"), std::runtime_error);
    const QByteArray nonce = companionProofParts(companionProofAt(server.port, cadros, "GET", "/set_strip"))->serverNonce;
    // Even over a nonce this server did issue, a proof signed with the old key is refused.
    EXPECT_EQ(exchangeAt(server.port, asked(companionRequestProof(old, nonce, 1, "GET", "/set_strip"))).status, 401);
}

TEST(CompanionTrust, EitherLoopbackAddressTaken_TheServerDoesNotStart)
{
    for (const QHostAddress &held : {QHostAddress(QHostAddress::LocalHostIPv6), QHostAddress(QHostAddress::LocalHost)}) {
        QTcpServer other;
        ASSERT_TRUE(other.listen(held, freePort())) << other.errorString().toStdString();
        TestHome home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
        QProcess server;
        server.setProcessEnvironment(environment);
        server.setProcessChannelMode(QProcess::MergedChannels);
        // The server is told to use the port the other listener holds.
        server.start(companionProgram(QStringLiteral("main")), {QStringLiteral("--port"), QString::number(other.serverPort())});
        ASSERT_TRUE(server.waitForFinished(30000));
        EXPECT_NE(server.exitCode(), 0);
        const QString said = QString::fromUtf8(server.readAll());
        // The message must name the address that was taken, in brackets for IPv6.
        const QString where = held.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("[::1]") : QStringLiteral("127.0.0.1");
        EXPECT_TRUE(said.contains(QStringLiteral("Cannot listen on %1:%2").arg(where).arg(other.serverPort()))) << said.toStdString();
    }
}

TEST(RequestTrust, ANonce_LivesAMinuteAndTheOldestGoesPastTheLimit)
{
    // The clock is handed to RequestTrust so the test moves time by hand, starting an hour in.
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    const QByteArray key(64, 'c');
    // Port 4242 must match the Host header in admitted, or every check fails on the Host.
    RequestTrust trust(key, 4242, [&] { return now; });
    // The query carries a client nonce; the nonce in the challenge reply is the one a proof is
    // then signed over.
    const auto nonce = [&] {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("nonce"), QString::fromLatin1(companionNonce()));
        return QByteArray::fromStdString(trust.challenge(query)["nonce"].get<std::string>());
    };
    // check either returns false or throws HttpFailure, and both count as not admitted.
    const auto admitted = [&](const QByteArray &made) {
        const HttpHeaders headers{{"Host", "127.0.0.1:4242"}, {"X-Cadro-Proof", companionRequestProof(key, made, 1, "GET", "/info")}};
        try {
            return trust.check("GET", QUrl(QStringLiteral("/info")), headers);
        } catch (const HttpFailure &) {
            return false;
        }
    };
    const QByteArray young = nonce();
    const QByteArray old = nonce();
    // Both nonces were made at the same moment: one second before kNonceLife the first still
    // passes, and at kNonceLife exactly the second is refused.
    now += RequestTrust::kNonceLife - std::chrono::seconds(1);
    EXPECT_TRUE(admitted(young));
    now += std::chrono::seconds(1);
    EXPECT_FALSE(admitted(old));

    // first, second and kMostNonces - 2 more make kMostNonces made in this batch; second is still
    // accepted then.
    const QByteArray first = nonce();
    const QByteArray second = nonce();
    for (int i = 2; i < RequestTrust::kMostNonces; ++i)
        nonce();
    EXPECT_TRUE(admitted(second));
    // One more nonce must push out first, the oldest.
    nonce();
    EXPECT_FALSE(admitted(first)) << "the oldest made room";
}

TEST(CompanionTrust, RunBySudo_KeepsToTheKeyFileOfTheUserWhoAsked)
{
    // Only root can start the server as though sudo had run it.
    if (::geteuid() != 0)
        GTEST_SKIP() << "a run through sudo is root";
    // The server is told sudo was run by this uid.
    constexpr unsigned invoker = 65534;
    // The test accepts an empty result, for when the user has no home folder.
    const QString invokersHome = homeOfUser(invoker);
    TestHome rootsHome;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), rootsHome.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), rootsHome.path() + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("SUDO_UID"), QString::number(invoker));
    environment.insert(QStringLiteral("SUDO_GID"), QString::number(invoker));
    Started server(environment);
    // Either outcome passes: the server wrote the key into that user's home and gave it to them,
    // or it exited saying why it could not.
    if (server.port != 0) {
        // That user's home could be written: the key is there, and theirs.
        struct stat info = {};
        ASSERT_EQ(::stat(QFile::encodeName(companionKeyFile(invokersHome)).constData(), &info), 0) << server.output.toStdString();
        EXPECT_EQ(info.st_uid, invoker);
    } else {
        // Here that user has no home to write in: the server says so and serves nobody without a key.
        EXPECT_EQ(server.process.state(), QProcess::NotRunning);
        EXPECT_NE(server.process.exitCode(), 0);
        // Without a home the message names the user; with one, it names the key file it could not
        // read.
        const QString expected = invokersHome.isEmpty() ? QStringLiteral("User %1 who ran sudo has no home folder").arg(invoker)
                                                        : companionKeyFile(invokersHome);
        const QString output = QString::fromUtf8(server.output);
        EXPECT_TRUE(output.contains(QStringLiteral("Cannot read the companion key:")) && output.contains(expected)) << output.toStdString();
    }
    // Never root's own home.
    EXPECT_FALSE(QFile::exists(rootsHome.keyFile()));
}

} // namespace
