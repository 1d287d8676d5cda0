/*
 * Tests SamplyProjects, a per-token cache of project lists read through an injected loader. watch
 * starts one read per token and reports loading, data or error. invalidate marks entries loading
 * and rereads only those still watched; one whose watcher is gone is read again only when watched
 * anew. An answer overtaken by invalidate is dropped. HeldLoader lets each test answer reads in a
 * chosen order, and settleUntil turns the event loop so the coroutines can run.
 */
#include "flows/export/samply_projects.h"

#include "state/providers.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace cadro;
using namespace cadro::test;

namespace {

using ListStatus = SamplyProjectList::Status;

// A loader whose reads wait until the test answers them, so their order can be chosen.
class HeldLoader
{
public:
    SamplyProjects::Loader loader()
    {
        return [this](QString token) -> QCoro::Task<Json> {
            // Reads are numbered per token from 1, so answers are keyed by token and number, and a
            // reread waits for its own answer.
            const int number = ++calls[token];
            asked.append(token);
            while (!answers.contains({token, number}))
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            const Json answer = answers.value({token, number});
            // A string answer is thrown, and watch then reports error with that text, as the first
            // test checks.
            if (answer.is_string())
                throw std::runtime_error(answer.get<std::string>());
            co_return answer;
        };
    }
    void answer(const QString &token, int number, Json value)
    {
        answers.insert({token, number}, std::move(value));
    }

    QMap<QString, int> calls;
    QStringList asked;
    QMap<std::pair<QString, int>, Json> answers;
};

// Turns the event loop until `done` holds or a generous deadline passes.
bool settleUntil(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    // Each turn is capped at 20 ms, with a 10-second deadline overall.
    while (!done() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

Json projectsNamed(const QString &name)
{
    return Json::array({Json{{"id", "p"}, {"name", toStd(name)}}});
}

} // namespace

TEST(SamplyProjects, Watch_ReadsOncePerToken_AndKeepsTheResult)
{
    HeldLoader held;
    SamplyProjects projects(held.loader());
    QObject watcher;

    EXPECT_EQ(projects.watch("a", &watcher).status, ListStatus::loading);
    // A second watch of "a" starts no new read; calls shows one read per token.
    EXPECT_EQ(projects.watch("a", &watcher).status, ListStatus::loading);
    EXPECT_EQ(projects.watch("b", &watcher).status, ListStatus::loading);
    ASSERT_TRUE(settleUntil([&] { return held.asked.size() == 2; }));

    held.answer("a", 1, projectsNamed("A"));
    held.answer("b", 1, "HTTP 500: down");
    ASSERT_TRUE(settleUntil([&] { return projects.watch("b", &watcher).status == ListStatus::error; }));
    EXPECT_EQ(projects.watch("a", &watcher).status, ListStatus::data);
    EXPECT_EQ(projects.watch("a", &watcher).projects, projectsNamed("A"));
    EXPECT_EQ(projects.watch("b", &watcher).error, "HTTP 500: down");
    EXPECT_EQ(held.calls, (QMap<QString, int>{{"a", 1}, {"b", 1}}));
}

TEST(SamplyProjects, Invalidate_RereadsEveryWatchedEntry_AndDropsTheUnwatched)
{
    HeldLoader held;
    SamplyProjects projects(held.loader());
    QObject keeper;
    auto leaver = std::make_unique<QObject>();
    projects.watch("kept", &keeper);
    projects.watch("left", leaver.get());
    ASSERT_TRUE(settleUntil([&] { return held.asked.size() == 2; }));
    held.answer("kept", 1, projectsNamed("one"));
    held.answer("left", 1, projectsNamed("gone"));
    ASSERT_TRUE(settleUntil([&] { return projects.watch("kept", &keeper).status == ListStatus::data; }));
    // Destroying the watcher before invalidate leaves "left" unwatched.
    leaver.reset();

    int notified = 0;
    projects.addListener([&] { ++notified; });
    projects.invalidate();

    // One invalidate gives one notice, whatever the number of entries.
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(projects.watch("kept", &keeper).status, ListStatus::loading);
    ASSERT_TRUE(settleUntil([&] { return held.calls.value("kept") == 2; }));
    held.answer("kept", 2, projectsNamed("two"));
    ASSERT_TRUE(settleUntil([&] { return projects.watch("kept", &keeper).status == ListStatus::data; }));
    EXPECT_EQ(projects.watch("kept", &keeper).projects, projectsNamed("two"));
    // Nobody watched it: not read again until someone does.
    EXPECT_EQ(held.calls.value("left"), 1);
    EXPECT_EQ(projects.watch("left", &keeper).status, ListStatus::loading);
    ASSERT_TRUE(settleUntil([&] { return held.calls.value("left") == 2; }));
}

TEST(SamplyProjects, Invalidate_WhileReading_TheOverTakenAnswerIsDropped)
{
    HeldLoader held;
    SamplyProjects projects(held.loader());
    QObject watcher;
    // Read 1 is held while invalidate starts read 2. Read 2 is answered first, and when read 1
    // then answers, its projects must not replace "fresh".
    projects.watch("t", &watcher);
    ASSERT_TRUE(settleUntil([&] { return held.calls.value("t") == 1; }));
    projects.invalidate();
    ASSERT_TRUE(settleUntil([&] { return held.calls.value("t") == 2; }));

    held.answer("t", 2, projectsNamed("fresh"));
    ASSERT_TRUE(settleUntil([&] { return projects.watch("t", &watcher).status == ListStatus::data; }));
    held.answer("t", 1, projectsNamed("stale"));
    QCoreApplication::processEvents();
    EXPECT_EQ(projects.watch("t", &watcher).projects, projectsNamed("fresh"));
}

TEST(SamplyProjects, Provider_InvalidateHelper_ReachesTheContainersEntry)
{
    AppContainer container;
    HeldLoader held;
    // The loader is replaced before the first watch, so the watched read goes through HeldLoader.
    container.read(samplyProjectsProvider).setLoader(held.loader());
    QObject watcher;
    container.read(samplyProjectsProvider).watch("t", &watcher);
    ASSERT_TRUE(settleUntil([&] { return held.calls.value("t") == 1; }));

    // A second call to the loader shows the helper reached the same container entry the test is
    // watching.
    invalidateSamplyProjects(container);

    ASSERT_TRUE(settleUntil([&] { return held.calls.value("t") == 2; }));
}
