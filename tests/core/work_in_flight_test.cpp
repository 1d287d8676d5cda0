// The quit ends what is still running (waits, children, requests, calls to Pro Tools) while the
// event loop can still take their ends, and refuses new work from then on.

#include "core/async.h"
#include "core/work_in_flight.h"
#include "link/ptsl_client.h"
#include "platform/http_client.h"
#include "platform/process_runner.h"

#include "support/ptsl_sim_process.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace cadro;
using namespace std::chrono_literals;

namespace {

// How a piece of work ended: not yet, by the quit, or otherwise (with what it said).
enum class End { Running, Quit, Other };

struct Outcome
{
    End end = End::Running;
    std::string what;
};

QCoro::Task<> watched(QCoro::Task<> work, std::shared_ptr<Outcome> outcome)
{
    try {
        co_await std::move(work);
        outcome->end = End::Other;
    } catch (const Quitting &) {
        outcome->end = End::Quit;
    } catch (const std::exception &error) {
        outcome->end = End::Other;
        outcome->what = error.what();
    }
}

// A peer that takes requests and never answers.
class SilentPeer
{
public:
    SilentPeer()
    {
        QObject::connect(&_server, &QTcpServer::newConnection, [this] {
            QTcpSocket *socket = _server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
        });
        if (!_server.listen(QHostAddress::LocalHost, 0))
            throw std::runtime_error("peer cannot listen");
        address = QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort());
    }

    QString address;

private:
    QTcpServer _server;
};

void waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limit.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(done());
}

// Begins the quit and runs the events until it says it has ended; answers how many pieces were
// left. It never answers inline: the loop that takes the pieces' ends must go on.
std::size_t quitAndWait(std::chrono::milliseconds limit)
{
    std::optional<std::size_t> left;
    endWorkInFlight(limit, [&](std::size_t count) { left = count; });
    EXPECT_FALSE(left.has_value());
    waitUntil([&] { return left.has_value(); }, limit + 10s);
    return left.value_or(~std::size_t(0));
}

struct QuitEnds : ::testing::Test
{
    void TearDown() override { resetQuittingForTests(); }
};

TEST_F(QuitEnds, EachPieceInFlight_NewWorkIsRefused)
{
    SilentPeer peer;
    HttpClient http({.baseUrl = peer.address, .connectTimeout = 0ms, .receiveTimeout = 0ms});
    test::PtslSimProcess sim(Json::object(), {"--delay", "GetTrackList=600000"});
    PtslClient ptsl(sim.address());
    test::run(ptsl.connect());
    QProcessRunner runner;
    const test::TempFolder folder;

    struct Case
    {
        const char *what;
        std::function<QCoro::Task<>()> start;
        /** Whether it has surely begun (the request reached its peer, the child runs...). */
        std::function<bool()> begun = [] { return true; };
    };
    const std::size_t requestsBefore = sim.requests().size();
    const Case cases[] = {
        {"a wait", [] { return delay(10min); }},
        {"a child", [&]() -> QCoro::Task<> { co_await runner.run(commandRequest("sleep", {"600"})); }},
        {"a child writing into files",
         [&]() -> QCoro::Task<> {
             co_await runner.runWithOutputFiles(commandRequest("sleep", {"600"}),
                                                {folder.file("out"), folder.file("err")});
         }},
        {"a request", [&]() -> QCoro::Task<> { co_await http.get("/never"); }},
        {"a call to Pro Tools", [&]() -> QCoro::Task<> { co_await ptsl.getAllTracks(); },
         [&] { return sim.requests().size() > requestsBefore; }},
    };
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (const Case &c : cases) {
        outcomes.push_back(std::make_shared<Outcome>());
        detach(watched(c.start(), outcomes.back()));
    }
    for (const Case &c : cases)
        waitUntil(c.begun, 10s);

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(quitAndWait(20s), 0u);
    EXPECT_LT(clock.elapsed(), 10000);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(outcomes[i]->end, End::Quit) << outcomes[i]->what;
    }

    // Nothing new starts: each is refused before it goes out.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("again: ") + c.what);
        auto outcome = std::make_shared<Outcome>();
        detach(watched(c.start(), outcome));
        EXPECT_EQ(outcome->end, End::Quit) << outcome->what;
    }
    EXPECT_EQ(sim.requests().size(), requestsBefore + 1);
}

TEST_F(QuitEnds, NothingInFlight_ReturnsAtOnce)
{
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(quitAndWait(20s), 0u);
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(quitting());
}

// A piece that does not end when told is left behind once the limit has passed, and said to be.
TEST_F(QuitEnds, PieceThatDoesNotEnd_LeftAtTheLimit)
{
    int told = 0;
    InFlight stubborn([&] { ++told; });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(quitAndWait(300ms), 1u);
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(stubborn.cancelled());
}

} // namespace
