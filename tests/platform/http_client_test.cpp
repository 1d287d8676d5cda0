/*
 * Tests HttpClient against two local servers. One is a QHttpServer that records each request as a
 * server decodes it and answers according to the path. The other is a raw TCP peer that can stay
 * silent or send its answer a byte at a time. The tests cover URL joining and encoding, query and
 * body round trips, how the status decides success, the three timeout kinds, requests running at
 * the same time, and requests cut off when their client or owner object dies. Failing calls go
 * through failureOf, which turns the thrown HttpError into a value the test can inspect, while
 * httpFailure and isHttpsOrLoopback are checked directly from tables. Every asynchronous call is
 * driven to its end by test::run.
 */
#include "platform/http_client.h"

#include "support/test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace cadro;
using namespace std::chrono_literals;

namespace {

// What the stand-in server received, decoded the way a server would.
struct Seen
{
    QHttpServerRequest::Method method{};
    QString path;
    // Kept exactly as it came in, still percent-encoded, so a test can check that the client did
    // not re-encode a query that was already encoded.
    QByteArray rawQuery;
    HttpQuery query;
    // A list rather than a map, so repeated headers and their order survive.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Matches names case-insensitively and returns the first match. A missing header gives an
    // empty array, so an expectation on it fails instead of crashing.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
};

// Splits on '&' before percent-decoding, so an escaped "%26" stays inside its key or value. Only
// the first '=' splits an item: "q=a%26b%3Dc" gives the single pair ("q", "a&b=c").
// fromPercentEncoding leaves '+' as '+', so a client must send a plus sign as %2B for it to
// round-trip.
HttpQuery decodeQuery(const QByteArray &raw)
{
    auto decode = [](const QByteArray &part) {
        return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
    };
    HttpQuery pairs;
    for (const QByteArray &item : raw.split('&')) {
        const qsizetype eq = item.indexOf('=');
        // Splitting an empty query yields one empty item, and "a&&b" yields one in the middle.
        // Skipping these keeps a request with no query from decoding to a ("", "") pair. An item
        // without '=' gets a null value, because left(-1) returns the whole item.
        if (!item.isEmpty())
            pairs.append({decode(item.left(eq)), eq < 0 ? QString() : decode(item.mid(eq + 1))});
    }
    return pairs;
}

// Answers by path: /status/<n> with that status, /json with a JSON object, /redirect to
// /json, anything else with 200 "ok".
class StandIn
{
public:
    StandIn()
    {
        // No routes are registered, so the missing handler receives every request whatever its
        // method or path.
        _server.setMissingHandler([this](const QHttpServerRequest &request,
                                         QHttpServerResponder &&responder) {
            Seen seen{request.method(), request.url().path(),
                      request.url().query(QUrl::FullyEncoded).toUtf8(), {}, request.headers(),
                      request.body()};
            seen.query = decodeQuery(seen.rawQuery);
            // Recorded before the answer is written, so once the client holds its response the
            // request is already in the list.
            requests.push_back(seen);
            answer(seen.path, responder);
        });
        // Port 0 lets the system choose a free port, and listen returns the one it chose.
        const int port = _server.listen(QHostAddress::LocalHost, 0);
        if (port <= 0)
            throw std::runtime_error("stand-in cannot listen");
        address = QStringLiteral("http://127.0.0.1:%1").arg(port);
    }

    QString address;
    std::vector<Seen> requests;

private:
    void answer(const QString &path, QHttpServerResponder &responder)
    {
        using Code = QHttpServerResponder::StatusCode;
        if (path.startsWith("/status/")) {
            // "/status/" is eight characters, so "/status/503" yields 503. The number is cast to a
            // status code unchecked.
            const int status = path.mid(8).toInt();
            responder.write("failed " + QByteArray::number(status), "text/plain",
                            static_cast<Code>(status));
        } else if (path == "/json") {
            responder.write(R"({"ok":true,"n":[1,2.5]})", "application/json");
        } else if (path == "/redirect") {
            // An absolute Location, so a client that follows it lands on /json and succeeds.
            responder.write({{"Location", address.toUtf8() + "/json"}}, Code::Found);
        } else if (path == "/loop") {
            // Points at itself, so following redirects never reaches an end. The status test
            // expects this to finish as a 302 failure.
            responder.write({{"Location", address.toUtf8() + "/loop"}}, Code::Found);
        } else {
            responder.write("ok", "text/plain");
        }
    }

    QHttpServer _server;
};

// A peer that takes the request, sends `head` at once and then `body` one byte every `gap`;
// with an empty head it never answers.
class SlowPeer
{
public:
    // Every received byte is read and thrown away. With an empty head the peer keeps doing that
    // and never writes, so the client only ever sees silence.
    explicit SlowPeer(QByteArray head = {}, QByteArray body = {}, std::chrono::milliseconds gap = 0ms)
    {
        QObject::connect(&_server, &QTcpServer::newConnection, [this, head, body, gap] {
            QTcpSocket *socket = _server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, head, body, gap] {
                socket->readAll();
                // readyRead can fire more than once for one request. The "answering" property on
                // the socket makes the head and the drip start only once per connection.
                if (head.isEmpty() || socket->property("answering").toBool())
                    return;
                socket->setProperty("answering", true);
                socket->write(head);
                // Parented to the socket, so the timer is destroyed with the connection.
                auto *drip = new QTimer(socket);
                // The lambda's captured copies are const. A shared counter lets each timeout
                // advance the position for the next one.
                auto sent = std::make_shared<qsizetype>(0);
                QObject::connect(drip, &QTimer::timeout, socket, [socket, drip, body, sent] {
                    // Sends the byte at the current position, then moves on. With body "trickled"
                    // the eighth tick sends 'd', the counter reaches 8, and the timer stops.
                    socket->write(body.mid((*sent)++, 1));
                    if (*sent >= body.size())
                        drip->stop();
                });
                drip->start(gap);
            });
        });
        if (!_server.listen(QHostAddress::LocalHost, 0))
            throw std::runtime_error("peer cannot listen");
        // Unlike QHttpServer::listen, QTcpServer::listen returns only a bool, so the chosen port
        // is read back with serverPort.
        address = QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort());
    }

    QString address;

private:
    QTcpServer _server;
};

// Runs a request that must fail and returns how.
HttpError failureOf(QCoro::Task<HttpResponse> task)
{
    // If the task succeeds, a non-fatal failure is recorded and a placeholder BadResponse with
    // status -1 is returned. The caller's next expectations then fail instead of crashing.
    // Exceptions other than HttpError propagate.
    try {
        const HttpResponse response = test::run(std::move(task));
        ADD_FAILURE() << "succeeded with status " << response.status;
    } catch (const HttpError &error) {
        return error;
    }
    return HttpError(HttpError::Kind::BadResponse, -1);
}

} // namespace

TEST(HttpClient, Resolve_JoinsAndEncodes)
{
    struct Case
    {
        QString base;
        QString path;
        HttpQuery query;
        QByteArray expected;
    };
    // A slash is collapsed where the base and path meet, and a path under the base is kept. An
    // empty path gives the base itself. Query keys and values escape space, & = / + # ? and %,
    // leave ! * ' ( ) - _ . ~ alone, and escape non-ASCII as UTF-8. A query already in the path is
    // kept and new pairs are appended with '&'. A full address replaces the base and keeps its
    // escapes.
    const std::vector<Case> cases = {
        {"http://127.0.0.1:64183", "/info", {}, "http://127.0.0.1:64183/info"},
        {"http://127.0.0.1:64183/", "/info", {}, "http://127.0.0.1:64183/info"},
        {"http://127.0.0.1:64183/", "info", {}, "http://127.0.0.1:64183/info"},
        {"http://127.0.0.1:9/api/v1", "rows", {}, "http://127.0.0.1:9/api/v1/rows"},
        {"http://127.0.0.1:9/api", "", {}, "http://127.0.0.1:9/api"},
        {"http://127.0.0.1:9", "/x", {{"a b&c", "d=e/f+g"}, {"e", ""}},
         "http://127.0.0.1:9/x?a%20b%26c=d%3De%2Ff%2Bg&e="},
        {"http://127.0.0.1:9", "/x", {{"k", "!*'()-_.~#?%é"}},
         "http://127.0.0.1:9/x?k=!*'()-_.~%23%3F%25%C3%A9"},
        {"http://127.0.0.1:9", "/x?select=*", {{"id", "eq.1"}},
         "http://127.0.0.1:9/x?select=*&id=eq.1"},
        {"http://127.0.0.1:9", "http://127.0.0.2:8/y?q=a%26b%3D%2B", {},
         "http://127.0.0.2:8/y?q=a%26b%3D%2B"},
        {"", "http://127.0.0.2:8/y?q=%20", {{"n", "1 2"}}, "http://127.0.0.2:8/y?q=%20&n=1%202"},
    };
    for (const Case &c : cases) {
        HttpClient client({.baseUrl = c.base});
        // toEncoded gives the exact bytes, so both over-escaping and under-escaping show up.
        EXPECT_EQ(client.resolve(c.path, c.query).toEncoded(), c.expected)
            << c.base.toStdString() << " + " << c.path.toStdString();
    }
}

TEST(HttpClient, Get_QueryValues_ArriveDecodedExactlyAndInOrder)
{
    StandIn server;
    HttpClient client({.baseUrl = server.address});
    // Includes a repeated key and keys or values full of reserved characters. The equality below
    // also checks that order and duplicates arrive intact.
    const HttpQuery query = {
        {"v", "a b&c=d/é+%"}, {"hash", "#x?y"}, {"empty", ""},   {"plus", "+"},
        {"per cent", "100%"}, {"z", "日本"},    {"a&b=c", "ok"}, {"v", "again"},
    };
    test::run(client.get("/search", query));

    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(server.requests[0].path, "/search");
    EXPECT_EQ(server.requests[0].query, query);
}

TEST(HttpClient, Get_PathUnderBaseOrFullAddress_ReachesThePeer)
{
    StandIn server;
    // The base ends in a slash and the path starts with one, and the server must still see the
    // single path "/api/info".
    HttpClient client({.baseUrl = server.address + "/api/"});
    test::run(client.get("/info"));
    // A full address ignores the base and keeps its pre-encoded query as it is.
    test::run(client.get(server.address + "/raw?q=a%26b%3Dc&r=%2B%20"));

    ASSERT_EQ(server.requests.size(), 2u);
    EXPECT_EQ(server.requests[0].path, "/api/info");
    EXPECT_EQ(server.requests[1].path, "/raw");
    EXPECT_EQ(server.requests[1].rawQuery, "q=a%26b%3Dc&r=%2B%20");
    // Decoding on the server side turns %2B into '+' and %20 into a space, which shows the escapes
    // arrived untouched.
    EXPECT_EQ(server.requests[1].query, (HttpQuery{{"q", "a&b=c"}, {"r", "+ "}}));
}

TEST(HttpClient, Post_SendsCompactJsonWithDefaultHeaders)
{
    StandIn server;
    HttpClient client({.baseUrl = server.address,
                       .headers = {{"apikey", "k-123"}, {"Authorization", "Bearer t.o.k"}}});
    // The expected text puts "b" before "a" and keeps "-90.0" with its fraction, so the client
    // must dump keys in insertion order and keep the float form, without spaces.
    Json body = Json::object();
    body["b"] = 1;
    body["a"] = -90.0;
    body["s"] = "é \"q\"";
    test::run(client.post("/rows", {{"on_conflict", "id"}}, body));

    ASSERT_EQ(server.requests.size(), 1u);
    const Seen &seen = server.requests[0];
    EXPECT_EQ(seen.method, QHttpServerRequest::Method::Post);
    EXPECT_EQ(seen.body, R"({"b":1,"a":-90.0,"s":"é \"q\""})");
    // Content-Type comes from post itself. apikey and Authorization come from the options and go
    // with every request.
    EXPECT_EQ(seen.header("Content-Type"), "application/json");
    EXPECT_EQ(seen.header("apikey"), "k-123");
    EXPECT_EQ(seen.header("Authorization"), "Bearer t.o.k");
    EXPECT_EQ(seen.query, (HttpQuery{{"on_conflict", "id"}}));
}

TEST(HttpClient, Send_OtherMethodWithRawBody_ArrivesAsGiven)
{
    StandIn server;
    HttpClient client({.baseUrl = server.address});
    // The method is given as a string and the body and content type as raw values. The server must
    // see PATCH with these bytes unchanged.
    test::run(client.send("PATCH", "/rows", {}, QByteArray("a=1"), "text/plain"));

    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(server.requests[0].method, QHttpServerRequest::Method::Patch);
    EXPECT_EQ(server.requests[0].body, "a=1");
    EXPECT_EQ(server.requests[0].header("Content-Type"), "text/plain");
}

TEST(HttpClient, Get_JsonAnswer_IsParsed)
{
    StandIn server;
    HttpClient client({.baseUrl = server.address});
    const HttpResponse response = test::run(client.get("/json"));

    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.headers.value("content-type"), "application/json");
    const Json json = response.json();
    EXPECT_EQ(json["ok"], true);
    EXPECT_EQ(json["n"][1], 2.5);

    const HttpResponse text = test::run(client.get("/plain"));
    EXPECT_EQ(text.body, "ok");
    // A body that is not JSON makes json() throw parse_error rather than return an empty value.
    EXPECT_THROW(text.json(), Json::parse_error);
}

TEST(HttpClient, Get_AnswerStatus_DecidesSuccess)
{
    struct Case
    {
        QString path;
        int failedWith; // 0: succeeds
    };
    // 4xx and 5xx fail, 204 succeeds, and /redirect is followed to /json and succeeds. /loop ends
    // as a failure carrying its last status, 302.
    const std::vector<Case> cases = {
        {"/status/500", 500}, {"/status/404", 404}, {"/status/400", 400},
        {"/status/204", 0},   {"/redirect", 0},     {"/loop", 302},
    };
    StandIn server;
    HttpClient client({.baseUrl = server.address});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        if (c.failedWith == 0) {
            EXPECT_NO_THROW(test::run(client.get(c.path)));
            continue;
        }
        const HttpError failure = failureOf(client.get(c.path));
        EXPECT_EQ(failure.kind(), HttpError::Kind::BadResponse);
        // what() is "Bad response: " followed by the status, e.g. "Bad response: 404".
        EXPECT_EQ(std::string(failure.what()), "Bad response: " + std::to_string(c.failedWith));
        EXPECT_EQ(failure.status(), c.failedWith);
        // Only the /status/ answers have a body. The body is checked only for them, and it must be
        // the server's text unchanged.
        if (c.path.startsWith("/status/"))
            EXPECT_EQ(failure.body(), "failed " + QByteArray::number(c.failedWith));
    }
}

TEST(HttpClient, Get_NobodyListening_IsANetworkError)
{
    // freePort gives a port nobody listens on. The connection is refused at once, which counts as
    // Network rather than ConnectTimeout. The two-second limits only keep the test from hanging.
    HttpClient client({.baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(test::freePort()),
                       .connectTimeout = 2000ms,
                       .receiveTimeout = 2000ms});
    const HttpError failure = failureOf(client.get("/info"));
    EXPECT_EQ(failure.kind(), HttpError::Kind::Network);
    EXPECT_EQ(std::string(failure.what()), "Network error occurred");
}

TEST(HttpClient, Get_SilentPeer_EndsWithReceiveTimeout)
{
    // With a connect limit shorter than the receive limit, the answer tells whether the
    // connect limit really stopped once the request went out. The connect limit is long enough
    // for a loaded machine to see a loopback connection made (150 ms was not, under ASan at -j8).
    struct Case
    {
        std::chrono::milliseconds connect;
        std::chrono::milliseconds receive;
    };
    // In the second case the connect limit of 1000 ms runs out before the receive limit of 2000
    // ms. If the connect timer kept running after the request went out, this would end as
    // ConnectTimeout.
    for (const Case &c : {Case{0ms, 200ms}, Case{1000ms, 2000ms}}) {
        SlowPeer peer;
        HttpClient client(
            {.baseUrl = peer.address, .connectTimeout = c.connect, .receiveTimeout = c.receive});
        QElapsedTimer clock;
        clock.start();
        const HttpError failure = failureOf(client.get("/info"));
        EXPECT_EQ(failure.kind(), HttpError::Kind::ReceiveTimeout);
        EXPECT_EQ(std::string(failure.what()), "Receive timeout");
        // A coarse timer may fire up to 5% early.
        EXPECT_GE(clock.elapsed(), c.receive.count() * 95 / 100);
        EXPECT_LT(clock.elapsed(), 5000);
    }
}

TEST(HttpClient, Get_AnswerTricklingIn_OutlastsTheReceiveLimit)
{
    // The limit is on silence, not on the whole answer: eight bytes 60 ms apart add up to
    // more than twice the limit.
    SlowPeer peer("HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n", "trickled", 60ms);
    // The first byte of the body arrives 60 ms after the head and the eighth about 480 ms after
    // it. Since no gap reaches 200 ms the limit never fires, and the total stays at least 400 ms.
    HttpClient client({.baseUrl = peer.address, .connectTimeout = 200ms, .receiveTimeout = 200ms});
    QElapsedTimer clock;
    clock.start();
    const HttpResponse response = test::run(client.get("/info"));
    EXPECT_EQ(response.body, "trickled");
    EXPECT_GE(clock.elapsed(), 400);
}

TEST(HttpClient, Get_PeerWithFullBacklog_EndsWithConnectTimeout)
{
    // A listener that never accepts and has a backlog of one: once one connection waits in
    // it, the kernel drops further handshakes, so the client never gets connected.
    QTcpServer listener;
    // pauseAccepting keeps every connection queued. The loop below finds out by trial how many the
    // system lets wait before handshakes stop completing.
    listener.setListenBacklogSize(0);
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    listener.pauseAccepting();
    std::vector<std::unique_ptr<QTcpSocket>> fillers;
    // Stops at the first filler that cannot connect within 300 ms. If all eight connect, the
    // backlog never filled and the assertion below stops the test.
    for (int i = 0; i < 8; ++i) {
        fillers.push_back(std::make_unique<QTcpSocket>());
        fillers.back()->connectToHost(QHostAddress::LocalHost, listener.serverPort());
        if (!fillers.back()->waitForConnected(300))
            break;
    }
    ASSERT_LT(fillers.size(), 8u) << "the backlog never filled";

    HttpClient client({.baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(listener.serverPort()),
                       .connectTimeout = 200ms,
                       .receiveTimeout = 200ms});
    QElapsedTimer clock;
    clock.start();
    const HttpError failure = failureOf(client.get("/info"));
    EXPECT_EQ(failure.kind(), HttpError::Kind::ConnectTimeout);
    EXPECT_EQ(std::string(failure.what()), "Connection timeout");
    // Bounds how long the client took to give up.
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(HttpClient, Requests_InFlightTogether_GetTheirOwnAnswers)
{
    StandIn server;
    HttpClient client({.baseUrl = server.address});
    // Both requests are started before either is awaited, so both are in flight together. The
    // failing one is awaited first and its error caught, then the good one. Each must get its own
    // status and body back.
    auto both = [&client]() -> QCoro::Task<std::pair<QByteArray, int>> {
        auto good = client.get("/json");
        auto bad = client.get("/status/503");
        int status = 0;
        try {
            co_await std::move(bad);
        } catch (const HttpError &error) {
            status = error.status();
        }
        co_return std::pair{(co_await std::move(good)).body, status};
    };
    const auto [body, status] = test::run(both());
    EXPECT_EQ(body, R"({"ok":true,"n":[1,2.5]})");
    EXPECT_EQ(status, 503);
}

TEST(HttpClient, Destroyed_WhileWaiting_EndsTheRequestWithANetworkError)
{
    SlowPeer peer;
    auto client = std::make_unique<HttpClient>(HttpOptions{.baseUrl = peer.address});
    QTimer::singleShot(100ms, [&client] { client.reset(); });
    const HttpError failure = failureOf(client->get("/info"));
    EXPECT_EQ(failure.kind(), HttpError::Kind::Network);
    EXPECT_EQ(client, nullptr);
}

TEST(HttpClient, EndWith_OwnerGoneWhileWaiting_EndsTheRequestWithANetworkError)
{
    SlowPeer peer;
    auto owner = std::make_unique<QObject>();
    // endWith names another object whose destruction ends the client's requests. Here it is freed
    // after 100 ms while the peer stays silent.
    HttpClient client({.baseUrl = peer.address, .endWith = owner.get()});
    QTimer::singleShot(100ms, [&owner] { owner.reset(); });
    const HttpError failure = failureOf(client.get("/info"));
    EXPECT_EQ(failure.kind(), HttpError::Kind::Network);
    EXPECT_EQ(owner, nullptr);
}

TEST(HttpClient, Failure_FromReplyState)
{
    using E = QNetworkReply::NetworkError;
    using K = HttpError::Kind;
    struct Case
    {
        E error;
        HttpTimeout fired;
        int status;
        std::optional<K> kind; // nullopt: success
        std::string what;
    };
    // A timeout this client fired wins over everything, even after a 200 status line. A
    // cancellation or TimeoutError that no limit of ours fired is Network. Only 200–299 with
    // NoError succeeds: 199 and 304 fail as BadResponse. An error under a 200 status is Network.
    const std::vector<Case> cases = {
        {E::NoError, HttpTimeout::None, 200, std::nullopt, ""},
        {E::NoError, HttpTimeout::None, 299, std::nullopt, ""},
        {E::OperationCanceledError, HttpTimeout::Connect, 0, K::ConnectTimeout,
         "Connection timeout"},
        {E::OperationCanceledError, HttpTimeout::Receive, 0, K::ReceiveTimeout, "Receive timeout"},
        // Our limit wins even when the cut came after the status line.
        {E::OperationCanceledError, HttpTimeout::Receive, 200, K::ReceiveTimeout,
         "Receive timeout"},
        {E::InternalServerError, HttpTimeout::None, 500, K::BadResponse, "Bad response: 500"},
        {E::NoError, HttpTimeout::None, 304, K::BadResponse, "Bad response: 304"},
        {E::NoError, HttpTimeout::None, 199, K::BadResponse, "Bad response: 199"},
        {E::ConnectionRefusedError, HttpTimeout::None, 0, K::Network, "Network error occurred"},
        {E::OperationCanceledError, HttpTimeout::None, 0, K::Network, "Network error occurred"},
        {E::TimeoutError, HttpTimeout::None, 0, K::Network, "Network error occurred"},
        // A body cut short under a success status is not a success.
        {E::RemoteHostClosedError, HttpTimeout::None, 200, K::Network, "Network error occurred"},
    };
    for (const Case &c : cases) {
        // "body" is passed in every case, but only BadResponse keeps it along with the status. The
        // other kinds report status 0 and an empty body.
        const auto failure = httpFailure(c.error, c.fired, c.status, "body");
        SCOPED_TRACE(c.what + " / " + std::to_string(c.status));
        ASSERT_EQ(failure.has_value(), c.kind.has_value());
        if (!failure)
            continue;
        EXPECT_EQ(failure->kind(), *c.kind);
        EXPECT_EQ(failure->what(), c.what);
        EXPECT_EQ(failure->status(), *c.kind == K::BadResponse ? c.status : 0);
        EXPECT_EQ(failure->body(), *c.kind == K::BadResponse ? QByteArray("body") : QByteArray());
    }
}

TEST(HttpClient, SendDevice_BodyReadFromTheDevice_ArrivesWithItsLength)
{
    StandIn server;
    HttpClient client({.baseUrl = server.address});
    // 300 KiB of varied bytes, so a dropped, repeated or reordered chunk changes the body the
    // server sees.
    QByteArray bytes(300 * 1024, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 % 251);
    test::TempFolder folder;
    QFile file(folder.file("take.wav"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // Reopened read-only at position 0, so sendDevice reads the whole file from the start.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));

    const HttpResponse response = test::run(client.sendDevice("PUT", "/upload", &file, file.size(), "audio/wav"));

    EXPECT_EQ(response.status, 200);
    ASSERT_EQ(server.requests.size(), 1u);
    const Seen &seen = server.requests[0];
    EXPECT_EQ(seen.method, QHttpServerRequest::Method::Put);
    // The Content-Length header must equal the length passed to sendDevice, which here is the file
    // size.
    EXPECT_EQ(seen.header("Content-Length"), QByteArray::number(bytes.size()));
    EXPECT_EQ(seen.header("Content-Type"), "audio/wav");
    EXPECT_TRUE(seen.body == bytes);
}

TEST(HttpsOrLoopback, PlainHttpOnlyToThisMachine)
{
    const std::pair<const char *, bool> cases[] = {
        {"https://cdn.samply.example/art/1.png", true},
        {"HTTPS://cdn.samply.example/art/1.png", true},
        {"http://127.0.0.1:8080/art.png", true},
        {"http://127.9.9.9/art.png", true},
        {"http://localhost:8080/art.png", true},
        {"http://[::1]:8080/art.png", true},
        {"http://cdn.samply.example/art/1.png", false},
        {"http://127.0.0.1.example.com/art.png", false},
        {"http://10.0.0.5/art.png", false},
        {"file:///etc/passwd", false},
        {"file://localhost/etc/passwd", false},
        {"data:image/png;base64,iVBORw0KGgo=", false},
        {"ftp://localhost/art.png", false},
        {"/artwork/1.png", false},
        {"https:///art.png", false},
        {"", false},
    };
    for (const auto &[address, allowed] : cases)
        EXPECT_EQ(isHttpsOrLoopback(QUrl(QString::fromLatin1(address))), allowed) << address;
}
