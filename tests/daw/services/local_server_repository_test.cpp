#include "daw/services/local_server_repository.h"

#include "core/in_flight_limit.h"
#include "daw/services/companion_handshake.h"
#include "daw/services/manager_repository.h"
#include "platform/app_paths.h"
#include "platform/companion_key.h"
#include "platform/companion_proof.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/standard_folders.h"
#include "support/companion_test_server.h"
#include "support/log_capture.h"
#include "support/port_squatter.h"
#include "support/test_home.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

using namespace cadro;
using namespace std::chrono_literals;
using Answer = test::CompanionTestServer::Answer;

namespace {

// Takes connections and never says a word.
class SilentPeer
{
public:
    // Port 0 lets the system choose a free port. The constructor throws rather than leave a peer
    // with no address.
    SilentPeer()
    {
        if (!_server.listen(QHostAddress::LocalHost, 0))
            throw std::runtime_error("silent peer cannot listen");
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort()); }

private:
    // The server is never asked for its pending connections, so a client connects but never gets a
    // byte back and waits out its receive timeout.
    QTcpServer _server;
};

// Only the base URL and the receive timeout differ from the repository's defaults. The 5s default
// is cut to 200ms only where a timeout is the point of the test.
HttpOptions optionsFor(const QString &address, std::chrono::milliseconds receive = 5s)
{
    HttpOptions options = LocalServerRepository::defaultOptions();
    options.baseUrl = address;
    options.receiveTimeout = receive;
    return options;
}

} // namespace

TEST(LocalServerRepository, DefaultAddress_IsTheCompanionPortOn127001)
{
    // With no test server, the address is the fixed companion port. A repository made while a
    // CompanionTestServer exists takes that server's port instead.
    EXPECT_EQ(LocalServerRepository().baseUrl(), "http://127.0.0.1:64183");
    test::CompanionTestServer server;
    EXPECT_EQ(LocalServerRepository().baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
}

TEST(LocalServerRepository, GetSelectedTracks_AsksTheCompanionAndGivesTheDecodedReply)
{
    test::CompanionTestServer server;
    // The reply is compared through its dump. The request log must show exactly one GET on the
    // path with an empty query string.
    server.answer("/get_selected_tracks", {200, R"({"tracks":[{"name":"Kick","type":2}]})"});
    LocalServerRepository repository;
    const Json reply = test::run(repository.getSelectedTracks());
    EXPECT_EQ(reply.dump(), R"({"tracks":[{"name":"Kick","type":2}]})");
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(server.requests[0].method, "GET");
    EXPECT_EQ(server.requests[0].path, "/get_selected_tracks");
    EXPECT_TRUE(server.requests[0].rawQuery.isEmpty());
}

TEST(LocalServerRepository, Get_FailuresCarryTheirTexts)
{
    struct Case
    {
        const char *name;
        Answer answer;
        const char *message;
    };
    // Any non-2xx status is reported with its code, whatever the body. A 200 whose body is HTML or
    // cut-off JSON comes out as the generic network error, not as a parse failure.
    const Case cases[] = {
        {"server error", {500, "boom", "text/plain"}, "Bad response: 500"},
        {"not found", {404, "{}"}, "Bad response: 404"},
        {"not JSON", {200, "<html>busy</html>", "text/html"}, "Network error occurred"},
        {"broken JSON", {200, R"({"tracks":[)"}, "Network error occurred"},
    };
    for (const auto &c : cases) {
        // A new server for each case, so an answer set for one case cannot serve the next.
        test::CompanionTestServer server;
        server.answer("/get_selected_tracks", c.answer);
        LocalServerRepository repository;
        EXPECT_EQ(test::failureOf(repository.get()), c.message) << c.name;
    }
}

TEST(LocalServerRepository, Get_NobodyListening_IsANetworkError)
{
    test::TestHome home;
    const quint16 closed = test::freePort();
    // Nothing listens on the freed port, so the connection is refused. The check is that this is
    // worded as a network error, not as a connect timeout.
    LocalServerRepository repository(optionsFor(QStringLiteral("http://0.0.0.0:%1").arg(closed)));
    EXPECT_EQ(test::failureOf(repository.get()), "Network error occurred");
}

TEST(LocalServerRepository, Get_SilentServer_IsAReceiveTimeout)
{
    test::TestHome home;
    SilentPeer peer;
    // The connection succeeds and no reply ever comes. After 200ms the failure has to be the
    // receive timeout.
    LocalServerRepository repository(optionsFor(peer.address(), 200ms));
    EXPECT_EQ(test::failureOf(repository.get()), "Receive timeout");
}

TEST(LocalServerRepository, HandleError_WordsEachKindOfFailure)
{
    struct Case
    {
        std::exception_ptr failure;
        const char *message;
    };
    // Each HttpError kind maps to fixed text, and BadResponse carries its status, so 503 becomes
    // "Bad response: 503". Any other exception, even a thrown int, becomes "Unexpected error
    // occurred".
    const Case cases[] = {
        {std::make_exception_ptr(HttpError(HttpError::Kind::ConnectTimeout)), "Connection timeout"},
        {std::make_exception_ptr(HttpError(HttpError::Kind::ReceiveTimeout)), "Receive timeout"},
        {std::make_exception_ptr(HttpError(HttpError::Kind::BadResponse, 503)), "Bad response: 503"},
        {std::make_exception_ptr(HttpError(HttpError::Kind::Network)), "Network error occurred"},
        {std::make_exception_ptr(std::logic_error("bug")), "Unexpected error occurred"},
        {std::make_exception_ptr(42), "Unexpected error occurred"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(LocalServerRepository::handleError(c.failure).what(), c.message);
}

TEST(CompanionRequests, GetAudioInfoNew_SendsThePathEncodedAndGivesTheObject)
{
    test::CompanionTestServer server;
    server.answer("/info", {200, R"({"is_silence":"False","channels":2})"});
    // The path holds a space, &, #, + and ?, each of which would split or end the query if it were
    // sent raw.
    const QString path = QStringLiteral("/Users/me/Drums & Bass/Kick #1+2?.wav");
    const Json info = test::run(getAudioInfoNew(path));
    EXPECT_EQ(info["is_silence"], "False");
    ASSERT_EQ(server.requests.size(), 1u);
    // Slashes and every reserved character are percent-encoded, with space as %20 rather than +.
    // The server decodes the value back to the exact path.
    EXPECT_EQ(server.requests[0].rawQuery, "filename=%2FUsers%2Fme%2FDrums%20%26%20Bass%2FKick%20%231%2B2%3F.wav");
    EXPECT_EQ(server.requests[0].query("filename"), path);
}

TEST(CompanionRequests, RefreshInstrument_EncodesTheInstrumentNameOnly)
{
    test::CompanionTestServer server;
    server.answer("/instrument_refresh", {200, R"({"name":"Lead","info":{}})"});
    // The caller hands the file name over already encoded.
    const QString fileName = QStringLiteral("%2FUsers%2Fme%2FGtr%20%26%20Keys.wav");
    // Only the instrument name is encoded by the call. The file name goes out as given, which is
    // why its %2F arrives unchanged instead of as %252F.
    const Json reply = test::run(refreshInstrument(fileName, QStringLiteral("Rock & Roll #2+?")));
    EXPECT_EQ(reply["name"], "Lead");
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(server.requests[0].rawQuery,
              "filename=%2FUsers%2Fme%2FGtr%20%26%20Keys.wav&instrument_name=Rock%20%26%20Roll%20%232%2B%3F");
    EXPECT_EQ(server.requests[0].query("filename"), "/Users/me/Gtr & Keys.wav");
    EXPECT_EQ(server.requests[0].query("instrument_name"), "Rock & Roll #2+?");
}

TEST(CompanionRequests, FailuresReachTheCaller)
{
    test::CompanionTestServer server;
    // An array where an object is expected escapes to the caller as JsonTypeError, not as a worded
    // message. A 500 on the other route still gets the usual text.
    server.answer("/info", {200, R"(["not","an","object"])"});
    server.answer("/instrument_refresh", {500, "{}"});
    EXPECT_THROW(test::run(getAudioInfoNew("/a.wav")), JsonTypeError);
    EXPECT_EQ(test::failureOf(refreshInstrument("a.wav", "Lead")), "Bad response: 500");
}

TEST(CompanionRequests, ManyAtOnce_AtMostTheLimitInFlightTheRestWaitAtOurEndAndAllAreAnswered)
{
    test::CompanionTestServer server;
    // The reply echoes the file name, so each task's result can be matched to the request it made.
    server.answerWith("/instrument", [](const test::CompanionTestServer::Seen &seen) {
        return Answer{200, R"({"file":")" + seen.query("filename").toUtf8() + R"("})"};
    });
    // Held requests stay unanswered until release, so every slot of the limit stays taken.
    server.hold("/instrument");
    InFlightLimit &limit = companionRequestLimit();
    const int extra = 5;
    // The limit is shared by all companion requests, and five more requests than it allows are
    // started.
    const int count = limit.limit() + extra;
    std::vector<QCoro::Task<Json>> tasks;
    for (int i = 0; i < count; ++i)
        tasks.push_back(getInstrument(QStringLiteral("/stems/%1.wav").arg(i), QString()));

    // The counts already hold before any task is awaited: as many tasks as the limit are in flight
    // and exactly five wait at Cadro's end.
    EXPECT_EQ(limit.inFlight(), limit.limit());
    EXPECT_EQ(limit.waiting(), extra);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() > 0; }, 5000));
    // Once held requests reach the server, it must not have seen more of them than the limit.
    EXPECT_LE(server.requests.size(), size_t(limit.limit()));

    server.release();
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(test::run(std::move(tasks[i]))["file"], QStringLiteral("/stems/%1.wav").arg(i).toStdString()) << i;
    EXPECT_EQ(server.requests.size(), size_t(count));
    EXPECT_EQ(limit.inFlight(), 0);
    EXPECT_EQ(limit.waiting(), 0);
}

TEST(CompanionRequests, ManagerRequests_WaitForATurnLikeTheOthers)
{
    test::CompanionTestServer manager(test::CompanionTestServer::Peer::other);
    manager.answer("/module", {200, "ok", "text/plain"});
    // The manager's port is read from preferences under managerPortKey, so a request to the
    // manager goes to this test server.
    platform().preferences().setInt(QString::fromLatin1(managerPortKey), manager.port());
    test::CompanionTestServer companion; // made last: the companion port is its own
    companion.answer("/instrument", {200, "{}"});
    companion.hold("/instrument");
    InFlightLimit &limit = companionRequestLimit();
    std::vector<QCoro::Task<Json>> held;
    for (int i = 0; i < limit.limit(); ++i)
        held.push_back(getInstrument(QStringLiteral("/stems/%1.wav").arg(i), QString()));

    // The manager request goes to another server, yet it takes a slot from the same limit. While
    // companion requests fill every slot it waits, and the manager sees nothing until they are
    // released.
    QCoro::Task<QByteArray> asked = requestManager(QStringLiteral("/module?module=import"));
    EXPECT_EQ(limit.waiting(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return companion.heldCount() > 0; }, 5000));
    EXPECT_TRUE(manager.requests.empty());

    companion.release();
    EXPECT_EQ(test::run(std::move(asked)), QByteArray("ok"));
    EXPECT_EQ(manager.requests.size(), 1u);
    for (auto &task : held)
        test::run(std::move(task));
    EXPECT_EQ(limit.inFlight(), 0);
}

TEST(CompanionProof, EveryRequestCarriesAProofOfItsOwnNeverTheKey)
{
    test::CompanionTestServer server;
    server.answer("/get_selected_tracks", {200, "{}"});
    server.answer("/session_name", {200, "{}"});
    server.answer("/info", {200, "{}"});
    // The key as Cadro holds it, read so that every header can be searched for it.
    const QByteArray key = readOrMakeCompanionKey(companionKeyFile(AppPaths::home()));
    LocalServerRepository repository;
    test::run(repository.get());
    test::run(getCompanionSession());
    test::run(getAudioInfoNew(QStringLiteral("/stems/Kick.wav")));
    ASSERT_EQ(server.requests.size(), 3u) << server.refused.size() << " refused";
    // Three requests mean three challenges. Each proof must parse, no header name or value may
    // contain the key, and no X-Cadro-Token header may be sent.
    EXPECT_EQ(server.challenges, 3) << "one challenge a request";
    QSet<QByteArray> proofs;
    for (const auto &seen : server.requests) {
        EXPECT_TRUE(companionProofParts(seen.proof).has_value()) << seen.path.toStdString();
        proofs.insert(seen.proof);
        for (const auto &[name, value] : seen.headers) {
            EXPECT_FALSE(value.contains(key) || name.contains(key)) << name.toStdString();
            EXPECT_NE(name.toLower(), "x-cadro-token");
        }
    }
    // Three distinct proofs show that none is reused across requests.
    EXPECT_EQ(proofs.size(), 3) << "a proof is good for its one request";
}

TEST(CompanionProof, KeyChangedUnderARunningServer_ItCannotShowTheKeyAndGetsNothing)
{
    test::CompanionTestServer server;
    server.answer("/get_selected_tracks", {200, "{}"});
    // The file was made anew since the server read it: the server no longer holds the key Cadro holds.
    const QString file = companionKeyFile(AppPaths::home());
    // Removing the file and making it again gives Cadro a new key that the running server does not
    // hold.
    ASSERT_TRUE(QFile::remove(file));
    readOrMakeCompanionKey(file);
    // Failing the challenge is worded as the port being taken, and the server records neither an
    // accepted nor a refused request, so nothing follows the challenge.
    EXPECT_EQ(test::failureOf(LocalServerRepository().get()), companionPortTakenText(server.port()));
    EXPECT_TRUE(server.requests.empty());
    EXPECT_TRUE(server.refused.empty());
}

TEST(CompanionProof, NoKeyToBeHad_NothingIsSentAndTheReasonIsLogged)
{
    test::CompanionTestServer server;
    server.answer("/get_selected_tracks", {200, "{}"});
    // A file where the Cadro folder should be: no key can be read or made there.
    test::TempFolder home;
    QDir().mkpath(home.file("Documents"));
    QFile blocker(home.file(".cadro"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The home folder now holds a file named .cadro, so the key path under it can be neither read
    // nor made.
    platform().setStandardFolders(std::make_shared<test::FolderStandardFolders>(home.file("Documents"), home.path()));

    test::LogCapture log;
    // A key that cannot be had becomes "Unexpected error occurred". No challenge is asked for,
    // nothing reaches the server, and the log names the key file.
    EXPECT_EQ(test::failureOf(LocalServerRepository().get()), "Unexpected error occurred");
    EXPECT_EQ(server.challenges, 0);
    EXPECT_TRUE(server.requests.empty() && server.refused.empty());
    EXPECT_TRUE(log.hasPrefix("Companion server request failed: Companion key file " + home.file(".cadro/companion-key"))) << log.dump();
}

TEST(CompanionProof, AnotherProgramOnThePort_HearsOneChallengeAndNothingKeyedThenNothingAtAll)
{
    test::TestHome home;
    const QByteArray key = home.key();
    test::PortSquatter squatter;
    // The squatter sits on the port stored under companionServerPortKey, where Cadro looks for its
    // companion.
    platform().preferences().setInt(QString::fromLatin1(companionServerPortKey), squatter.port());
    test::LogCapture log;
    const QString taken = QStringLiteral("Another program is using the companion's port %1").arg(squatter.port());

    // Every client of the companion: the selection, recognition, audio information, the session,
    // any client made with its options (strip silence) and a script's clicks.
    EXPECT_EQ(test::failureOf(LocalServerRepository().get()), taken);
    EXPECT_EQ(test::failureOf(getInstrument(QStringLiteral("/stems/Kick.wav"), QString())), taken);
    EXPECT_EQ(test::failureOf(getAudioInfoNew(QStringLiteral("/stems/Kick.wav"))), taken);
    // Only the session lookup gives back no value instead of failing.
    EXPECT_EQ(test::run(getCompanionSession()), std::nullopt);
    HttpClient client(companionOptions());
    EXPECT_EQ(test::failureOf(client.get(companionServerAddress() + QStringLiteral("/set_strip?x1=-48&x2=120&x3=5&x4=40"))), taken);
    const CompanionCurl curl = test::run(CompanionCurl::issue({{QStringLiteral("/click_at"), 1}}));
    const QString line = curl.line(QStringLiteral("/click_at"), QStringLiteral("\"http://127.0.0.1/click_at?x=1&y=2\""));
    // A script's curl line becomes an AppleScript error carrying the same text.
    EXPECT_TRUE(line.startsWith(QStringLiteral("error \"")) && line.contains(taken)) << line.toStdString();
    EXPECT_EQ(test::run(checkCompanionPort()), CompanionPortHolder::other);
    EXPECT_EQ(companionPortWatch().holder(), CompanionPortHolder::other);
    // If recognition fails here, the error must count as a companion that did not answer, so
    // recognition keeps waiting rather than giving up.
    try {
        test::run(getInstrument(QStringLiteral("/stems/Kick.wav"), QString()));
    } catch (const std::exception &error) {
        EXPECT_TRUE(companionDidNotAnswer(error)) << "recognition waits for Cadro's companion as when none answers";
    }

    // Asked once, for a challenge that holds a nonce of Cadro's and nothing else.
    EXPECT_EQ(squatter.connections(), 1);
    // A single connection and a single request line in all, for all the calls above: once the port
    // is known to be taken, nothing more is sent. The request holds no key and no X-Cadro header.
    EXPECT_EQ(squatter.answered(), 1);
    const QByteArray received = squatter.received();
    EXPECT_TRUE(received.startsWith("GET /challenge?nonce=")) << received.toStdString();
    EXPECT_EQ(received.count("HTTP/1.1\r\n"), 1) << received.toStdString();
    EXPECT_FALSE(received.contains(key));
    EXPECT_FALSE(received.toLower().contains("x-cadro")) << received.toStdString();
    EXPECT_TRUE(log.has(taken + QStringLiteral(": it did not show it holds the key; Cadro sends it nothing"))) << log.dump();
}

TEST(CompanionProof, AnEarlierReleasesCompanion_IsWaitedForAsOneThatDoesNotAnswer)
{
    test::TestHome home;
    // What a companion of a release before the challenge answers it: it wants the key itself.
    test::CompanionTestServer earlier(test::CompanionTestServer::Peer::other);
    earlier.answer(QString::fromLatin1(companionChallengePath), {401, R"({"error":"Missing X-Cadro-Token header"})"});
    platform().preferences().setInt(QString::fromLatin1(companionServerPortKey), earlier.port());
    test::LogCapture log;

    // Against the earlier release's 401, recognition fails as a plain network error that counts as
    // no answer. Until the test throws, ADD_FAILURE guards against success.
    try {
        test::run(getInstrument(QStringLiteral("/stems/Kick.wav"), QString()));
        ADD_FAILURE() << "no failure";
    } catch (const std::exception &error) {
        EXPECT_STREQ(error.what(), "Network error occurred");
        EXPECT_TRUE(companionDidNotAnswer(error)) << "recognition waits while the keep-alive starts this release's";
    }
    // The holder is recorded as the earlier release. The port check and later requests stay
    // network errors, and only the first request ever reached that server.
    EXPECT_EQ(companionPortWatch().holder(), CompanionPortHolder::earlier);
    EXPECT_EQ(test::run(checkCompanionPort()), CompanionPortHolder::earlier);
    EXPECT_EQ(test::failureOf(LocalServerRepository().get()), "Network error occurred");
    EXPECT_EQ(earlier.requests.size(), 1u) << "asked once, then no more";
    EXPECT_TRUE(log.has(QStringLiteral("The companion of an earlier release holds port %1: this release's is started in its place").arg(earlier.port())))
        << log.dump();
}

TEST(CompanionCurl, APassIsAFileOfTheUsersGoodForItsUsesOnItsPathAlone)
{
    // A temporary folder whose name would break out of a literal, or of a shell word, if it were pasted in.
    test::TempFolder root;
    const QString temporary = root.file(QStringLiteral("o'neil \"q\" \\ $(x)"));
    QDir().mkpath(temporary);
    test::CompanionTestServer server;
    server.answer("/click_at", {200, "{}"});
    server.answer("/set_strip", {200, "{}"});
    platform().setStandardFolders(std::make_shared<test::FolderStandardFolders>(AppPaths::home() + "/Documents", temporary));
    // The key is read so that neither the pass file nor the script line may be found to hold it.
    const QByteArray key = readOrMakeCompanionKey(companionKeyFile(AppPaths::home()));

    // One pass is issued for /click_at, good for two uses, and exactly one cadro-pass- file
    // appears in the temporary folder.
    auto curl = std::make_unique<CompanionCurl>(test::run(CompanionCurl::issue({{QStringLiteral("/click_at"), 2}})));
    const QStringList passes = QDir(temporary).entryList({QStringLiteral("cadro-pass-*")}, QDir::Files);
    ASSERT_EQ(passes.size(), 1);
    const QString pass = QDir(temporary).filePath(passes[0]);
    const QString line = curl->line(QStringLiteral("/click_at"), QStringLiteral("\"http://127.0.0.1:1/click_at?x=\" & px & \"&y=\" & py"));
    // The pass path sits inside an AppLaunching string literal with its quotes and backslashes
    // escaped, and both it and the URL go through quoted form of. The folder name stays a single
    // shell word, and the URL given as an AppleScript expression is kept as one.
    EXPECT_EQ(line, QStringLiteral("do shell script \"curl -s -H \" & quoted form of \"@%1/o'neil \\\"q\\\" \\\\ $(x)/%2\" & \" \" & "
                                   "quoted form of \"http://127.0.0.1:1/click_at?x=\" & px & \"&y=\" & py")
                        .arg(root.path(), passes[0]));
    QFile file(pass);
    // The pass grants no read or write to group or others.
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray held = file.readAll();
    // The file holds a proof header, never the key itself.
    EXPECT_TRUE(held.startsWith("X-Cadro-Proof: ")) << held.toStdString();
    EXPECT_FALSE(held.contains(key) || line.contains(QString::fromLatin1(key)));

    // As the script runs it: curl sends the file's header; twice on its path, then no more, and never elsewhere.
    const auto curlAsks = [&](const QString &path) {
        QProcess process;
        // Real curl reads the header from the file through -H @path and prints only the status
        // code. The query carries the arguments both routes need.
        process.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                                               QStringLiteral("%{http_code}"), QStringLiteral("-H"), QLatin1Char('@') + pass,
                                               QStringLiteral("http://127.0.0.1:%1%2?x1=1&x2=2&x3=3&x4=4&x=1&y=2").arg(server.port()).arg(path)});
        EXPECT_TRUE(test::waitUntil([&] { return process.state() == QProcess::NotRunning; }));
        return process.readAllStandardOutput();
    };
    // Refused on another path, accepted twice on its own path, then refused, matching the two uses
    // it was issued for.
    EXPECT_EQ(curlAsks(QStringLiteral("/set_strip")), "401");
    EXPECT_EQ(curlAsks(QStringLiteral("/click_at")), "200");
    EXPECT_EQ(curlAsks(QStringLiteral("/click_at")), "200");
    EXPECT_EQ(curlAsks(QStringLiteral("/click_at")), "401");

    // Destroying the CompanionCurl removes the pass file.
    curl.reset();
    EXPECT_FALSE(QFile::exists(pass)) << "the pass goes with the script's run";
}

TEST(CompanionCurl, NoCompanionAnswering_TheLineFailsWithWhy)
{
    test::TestHome home;
    // Nothing listens on the stored port, yet issue still succeeds. Each line then becomes an
    // AppleScript error that gives the reason.
    platform().preferences().setInt(QString::fromLatin1(companionServerPortKey), test::freePort());
    const CompanionCurl curl = test::run(CompanionCurl::issue({{QStringLiteral("/click_at"), 1}}));
    EXPECT_EQ(curl.line(QStringLiteral("/click_at"), QStringLiteral("\"http://127.0.0.1/click_at\"")),
              QStringLiteral("error \"Cadro's companion cannot be asked: Network error occurred\""));
}
