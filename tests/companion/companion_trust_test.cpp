// Who the companion answers, through its real HTTP socket: Cadro's own requests, and nobody else's.
#include "audio_fixtures.h"
#include "companion_process.h"

#include "platform/companion_key.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace cadro;
using namespace cadro::test;

namespace {

struct Header
{
    QByteArray name;
    QByteArray value;
};

/** One route and what it answers when Cadro asks it here (no display, no Pro Tools). */
struct Route
{
    const char *family;
    QByteArray method;
    QByteArray target;
    QByteArray body;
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
        output += process.readAll();
        if (match.hasMatch())
            port = match.captured(1).toUShort();
        else
            process.waitForFinished(10000);
    }
    ~Started()
    {
        process.kill();
        process.waitForFinished(5000);
    }

    QProcess process;
    QByteArray output;
    quint16 port = 0;
};

CompanionReply exchangeWith(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(5000) || socket.write(request) < 0)
        return {};
    QByteArray reply;
    while (!reply.contains("\r\n\r\n") && socket.waitForReadyRead(30000))
        reply += socket.readAll();
    return {reply.mid(9, 3).toInt(), {}};
}

class CompanionTrustTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString audio = folder.file(QStringLiteral("Kick In.wav"));
        writeAudio(audio, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 4410}, sine(440, 0.5, 44100));
        const QByteArray file = encoded(audio);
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

    QByteArray host() const { return "127.0.0.1:" + QByteArray::number(server->port()); }
    QByteArray key() const { return server->key(); }

    /** Cadro's own headers for the route. */
    QList<Header> cadrosHeaders(const Route &route) const
    {
        QList<Header> headers{{"Host", host()}, {"X-Cadro-Token", key()}};
        if (route.method == "POST")
            headers.append(Header{"Content-Type", "application/json"});
        return headers;
    }

    /** The route's request with these headers, its target marked so its log lines can be told apart. */
    CompanionReply send(const QByteArray &method, const QByteArray &target, const QList<Header> &headers, const QByteArray &body,
                        const QByteArray &mark)
    {
        QByteArray request = method + ' ' + target + (target.contains('?') ? '&' : '?') + "mark=" + mark + " HTTP/1.1\r\n";
        for (const Header &header : headers)
            request += header.name + ": " + header.value + "\r\n";
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        return server->exchange(request);
    }

    /** The server's log lines that name the mark. */
    QStringList linesOf(const QByteArray &mark)
    {
        QStringList lines;
        for (const QString &line : server->output().split(QLatin1Char('\n'))) {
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
    int n = 0;
    for (const Route &route : routes) {
        const QByteArray mark = "ok" + QByteArray::number(++n);
        const CompanionReply reply = send(route.method, route.target, cadrosHeaders(route), route.body, mark);
        EXPECT_EQ(reply.status, route.status) << route.target.toStdString() << ": " << reply.body.toStdString();
    }
    // Every name the callers use for this machine, a charset on the JSON, a header name in any case,
    // and a request that says it comes from no site.
    const Route &typing = routes[1];
    const QList<QList<Header>> variants = {
        {{"Host", "localhost:" + QByteArray::number(server->port())}, {"X-Cadro-Token", key()}, {"Content-Type", "application/json"}},
        {{"Host", "LOCALHOST:" + QByteArray::number(server->port())}, {"X-Cadro-Token", key()}, {"Content-Type", "application/json"}},
        {{"Host", "[::1]:" + QByteArray::number(server->port())}, {"X-Cadro-Token", key()}, {"Content-Type", "application/json"}},
        {{"Host", "0.0.0.0:" + QByteArray::number(server->port())}, {"X-Cadro-Token", key()}, {"Content-Type", "application/json"}},
        {{"host", host()}, {"x-cadro-token", key()}, {"content-type", "Application/JSON; charset=utf-8"}},
        {{"Host", host()}, {"X-Cadro-Token", key()}, {"Content-Type", "application/json"}, {"Sec-Fetch-Site", "none"}},
    };
    for (const QList<Header> &headers : variants) {
        const CompanionReply reply = send(typing.method, typing.target, headers, typing.body, "variant" + QByteArray::number(++n));
        EXPECT_EQ(reply.status, 503) << headers[0].value.toStdString() << " " << headers[2].value.toStdString() << ": " << reply.body.toStdString();
    }
}

TEST_F(CompanionTrustTest, OthersRequests_AreRefusedOnEveryRouteBeforeAnyHandler)
{
    const QByteArray port = QByteArray::number(server->port());
    struct Refusal
    {
        const char *name;
        std::function<QList<Header>(QList<Header>)> headers;
        int status;
        const char *error;
        bool asTextPost = false;
    };
    const auto without = [](QList<Header> headers, const QByteArray &name) {
        headers.removeIf([&](const Header &h) { return h.name == name; });
        return headers;
    };
    const auto with = [](QList<Header> headers, const QByteArray &name, const QByteArray &value) {
        headers.removeIf([&](const Header &h) { return h.name == name; });
        headers.append(Header{name, value});
        return headers;
    };
    const Refusal refusals[] = {
        {"no key", [&](auto h) { return without(h, "X-Cadro-Token"); }, 401, "Missing X-Cadro-Token header"},
        {"a wrong key", [&](auto h) { return with(h, "X-Cadro-Token", QByteArray(key()).replace(0, 1, key().startsWith('0') ? "1" : "0")); }, 401,
         "Wrong X-Cadro-Token header"},
        {"the key's first half", [&](auto h) { return with(h, "X-Cadro-Token", key().left(key().size() / 2)); }, 401, "Wrong X-Cadro-Token header"},
        {"the key twice", [&](auto h) { h.append(Header{"X-Cadro-Token", key()}); return h; }, 401, "Wrong X-Cadro-Token header"},
        {"a foreign Host", [&](auto h) { return with(h, "Host", "attacker.example:" + port); }, 403, "The Host header must name this server"},
        {"a rebound name", [&](auto h) { return with(h, "Host", "localhost.attacker.example:" + port); }, 403, "The Host header must name this server"},
        {"another port", [&](auto h) { return with(h, "Host", "127.0.0.1:" + QByteArray::number(server->port() + 1)); }, 403,
         "The Host header must name this server"},
        {"no port", [&](auto h) { return with(h, "Host", "127.0.0.1"); }, 403, "The Host header must name this server"},
        {"no Host", [&](auto h) { return without(h, "Host"); }, 403, "The Host header must name this server"},
        {"an Origin", [&](auto h) { return with(h, "Origin", "https://example.com"); }, 403, "Requests from web pages are refused"},
        {"an Origin of null", [&](auto h) { return with(h, "Origin", "null"); }, 403, "Requests from web pages are refused"},
        {"Sec-Fetch-Site: cross-site", [&](auto h) { return with(h, "Sec-Fetch-Site", "cross-site"); }, 403, "Requests from web pages are refused"},
        {"Sec-Fetch-Site: same-origin", [&](auto h) { return with(h, "Sec-Fetch-Site", "same-origin"); }, 403, "Requests from web pages are refused"},
        {"a text/plain POST", [&](auto h) { return with(h, "Content-Type", "text/plain"); }, 403, "A POST body must be application/json", true},
        {"a form POST", [&](auto h) { return with(h, "Content-Type", "application/x-www-form-urlencoded"); }, 403,
         "A POST body must be application/json", true},
        {"a POST without a type", [&](auto h) { return without(h, "Content-Type"); }, 403, "A POST body must be application/json", true},
    };

    int n = 0;
    std::vector<std::pair<QByteArray, std::string>> marks;
    for (const Route &route : routes) {
        for (const Refusal &refusal : refusals) {
            // A GET route is posted to as well: the refusal comes before "wrong method".
            const QByteArray method = refusal.asTextPost ? QByteArray("POST") : route.method;
            Route asked = route;
            asked.method = method;
            const QByteArray mark = "no" + QByteArray::number(++n);
            const std::string what = std::string(route.family) + " " + route.target.left(30).toStdString() + ", " + refusal.name;
            const CompanionReply reply = send(method, route.target, refusal.headers(cadrosHeaders(asked)), route.body, mark);
            EXPECT_EQ(reply.status, refusal.status) << what << ": " << reply.body.toStdString();
            const Json error = reply.json();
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
    EXPECT_FALSE(server->output().contains(QLatin1String("Request: "))) << server->output().toStdString();
    // Still serving Cadro.
    EXPECT_EQ(send("GET", "/set_strip?x1=-48&x2=120&x3=5&x4=40", cadrosHeaders(routes[9]), {}, "after").status, 200);
}

TEST_F(CompanionTrustTest, CurlWithTheKeyFileAsHeader_IsCadrosScriptedClick)
{
    // As the AppleScripts run it: the key comes from the file, the command line names only the file.
    const QString address = QStringLiteral("http://127.0.0.1:%1/set_strip?x1=-48&x2=120&x3=5&x4=40").arg(server->port());
    const auto curl = [&](const QStringList &arguments) {
        QProcess process;
        process.start(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                                          QStringLiteral("-w"), QStringLiteral("%{http_code}")}
                                                  + arguments);
        process.waitForFinished(30000);
        return process.readAllStandardOutput();
    };
    EXPECT_EQ(curl({QStringLiteral("-H"), QLatin1Char('@') + server->home().keyFile(), address}), "200");
    EXPECT_EQ(curl({address}), "401");
}

TEST_F(CompanionTrustTest, KeyFile_IsTheUsersAloneAndAServerStartedLaterKeepsIt)
{
    const QString file = server->home().keyFile();
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Another server of the same user (a restart, or one started through sudo or by the manager)
    // finds the file and answers the key Cadro already has.
    Started next(server->environment());
    ASSERT_NE(next.port, 0) << next.output.toStdString();
    const QByteArray asked = "GET /set_strip?x1=-48&x2=120&x3=5&x4=40 HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(next.port)
                             + "\r\nX-Cadro-Token: " + key() + "\r\n\r\n";
    EXPECT_EQ(exchangeWith(next.port, asked).status, 200);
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
        file.write("X-Cadro-Token: " + old + "\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(home.keyFile()).constData(), 0644), 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    environment.remove(QStringLiteral("SUDO_UID"));
    environment.remove(QStringLiteral("SUDO_GID"));
    Started server(environment);
    ASSERT_NE(server.port, 0) << server.output.toStdString();

    // Cadro's read of the file, after the server's.
    const QByteArray cadros = readOrMakeCompanionKey(home.keyFile());
    EXPECT_NE(cadros, old);
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(home.keyFile()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const auto asked = [&](const QByteArray &key) {
        return "GET /set_strip?x1=-48&x2=120&x3=5&x4=40 HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(server.port)
               + "\r\nX-Cadro-Token: " + key + "\r\n\r\n";
    };
    EXPECT_EQ(exchangeWith(server.port, asked(cadros)).status, 200);
    EXPECT_EQ(exchangeWith(server.port, asked(old)).status, 401);
}

TEST(CompanionTrust, RunBySudo_KeepsToTheKeyFileOfTheUserWhoAsked)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a run through sudo is root";
    constexpr unsigned invoker = 65534;
    const QString invokersHome = homeOfUser(invoker);
    TestHome rootsHome;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), rootsHome.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), rootsHome.path() + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("SUDO_UID"), QString::number(invoker));
    environment.insert(QStringLiteral("SUDO_GID"), QString::number(invoker));
    Started server(environment);
    if (server.port != 0) {
        // That user's home could be written: the key is there, and theirs.
        struct stat info = {};
        ASSERT_EQ(::stat(QFile::encodeName(companionKeyFile(invokersHome)).constData(), &info), 0) << server.output.toStdString();
        EXPECT_EQ(info.st_uid, invoker);
    } else {
        // Here that user has no home to write in: the server says so and serves nobody without a key.
        EXPECT_EQ(server.process.state(), QProcess::NotRunning);
        EXPECT_NE(server.process.exitCode(), 0);
        const QString expected = invokersHome.isEmpty() ? QStringLiteral("User %1 who ran sudo has no home folder").arg(invoker)
                                                        : companionKeyFile(invokersHome);
        const QString output = QString::fromUtf8(server.output);
        EXPECT_TRUE(output.contains(QStringLiteral("Cannot read the companion key:")) && output.contains(expected)) << output.toStdString();
    }
    // Never root's own home.
    EXPECT_FALSE(QFile::exists(rootsHome.keyFile()));
}

} // namespace
