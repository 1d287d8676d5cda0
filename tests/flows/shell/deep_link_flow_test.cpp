// The link flow without the app's dialogs and screens: what each word asks, opens and stores.
#include "flows/shell/deep_link_flow.h"

#include "core/app_container.h"
#include "core/state_controller.h"
#include "flows/export/samply_projects.h"
#include "flows/sessions/batch_walks.h"
#include "platform/samply_token.h"
#include "state/providers.h"
#include "state/utility_states.h"
#include "support/test_support.h"

#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace cadro;
using namespace cadro::test;

namespace {

QCoro::Task<bool> answerLinkQuestion(bool answer)
{
    co_return answer;
}

class DeepLinkFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hooks().refreshSamplyProjects = [this] { calls << QStringLiteral("refresh"); };
        hooks().exitProcess = [this](int code) { calls << QStringLiteral("exit %1").arg(code); };
    }

    DeepLinkHooks &hooks() { return container.read(deepLinkHooksProvider); }

    // Runs the link; each question is recorded and answered with `answer`.
    void handle(const QString &link, bool answer = false)
    {
        DeepLinkPresenter presenter;
        presenter.ask = [this, answer](QString title, QString, QString confirm) {
            calls << QStringLiteral("ask %1 / %2").arg(title, confirm);
            return answerLinkQuestion(answer);
        };
        presenter.alert = [this](QString title, QString message) {
            calls << QStringLiteral("alert %1 / %2").arg(title, message);
        };
        presenter.linkMessage = [this](QString title, QString message) {
            calls << QStringLiteral("link says %1 / %2").arg(title, message);
        };
        presenter.open = [this](DeepLinkTarget target) { calls << opened(target); };
        DeepLinkFlow flow(container, hooks(), presenter);
        run(flow.handle(link));
    }

    static QString opened(DeepLinkTarget target) { return QStringLiteral("open %1").arg(int(target)); }

    AppContainer container;
    QStringList calls;
};

} // namespace

// Signed out (the test platform's back-end has no session and takes no token), so "route" does
// nothing and "signin" only opens the sign-in screen.
TEST_F(DeepLinkFlowTest, EachWordOfTheHostOrPathActsInOrder_TheQueryNever)
{
    const QString connect = QStringLiteral("ask Connect this Samply account? / Connect");
    struct Case
    {
        const char *link;
        bool busy;
        QStringList calls;
    };
    const Case cases[] = {
        {"cadro://functions?name=onboarding", false, {opened(DeepLinkTarget::onboarding)}},
        {"cadro://functions?name=settings", false, {opened(DeepLinkTarget::settings)}},
        {"cadro://functions?name=quit", false, {QStringLiteral("exit 0")}},
        {"cadro://functions?name=quit", true, {}},
        {"cadro://functions?name=reboot", false, {}},
        {"cadro://route?name=export", false, {}},
        {"cadro://signin?token=", false, {}},
        {"cadro://signin?token=T", false, {opened(DeepLinkTarget::signIn)}},
        {"cadro://dialog?title=Hi&message=route+name&name=logout", false, {QStringLiteral("link says Hi / route name")}},
        {"cadro://x?utm=samply&token=ATTACKER", false, {}},
        {"cadro://samply/signin?token=NEW", false, {connect, opened(DeepLinkTarget::signIn)}},
        {"cadro://functions/dialog?name=onboarding&title=T&message=M", false,
         {opened(DeepLinkTarget::onboarding), QStringLiteral("link says T / M")}},
        // A link that signs out lays none of its own words over the sign-in screen.
        {"cadro://functions-dialog?name=logout&title=Your+session+expired&message=Sign+in+again+at+https://x.invalid", false,
         {opened(DeepLinkTarget::signInAlone)}},
        {"cadro://functions/dialog?name=logout&title=T&message=M", false, {opened(DeepLinkTarget::signInAlone)}},
        // Busy (an import or a bounce holds the DAW): nothing drives the DAW or leaves the screen;
        // a message still shows, unless its link asks to sign out.
        {"cadro://functions/dialog?name=onboarding&title=T&message=M", true, {QStringLiteral("link says T / M")}},
        {"cadro://functions-dialog?name=logout&title=T&message=M", true, {}},
        {"cadro://functions?name=settings", true, {}},
        {"cadro://signin?token=T", true, {}},
        {"cadro://samply/signin?token=NEW", true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        container.read(utilityStatesProvider).isBusy = c.busy;
        calls.clear();
        handle(QString::fromLatin1(c.link));
        EXPECT_EQ(calls, c.calls);
    }
}

// "Back" on a walk's screen lowers the busy flag while its last step still drives the DAW.
TEST_F(DeepLinkFlowTest, AWalkLeftRunningBehindBack_HoldsLinksAsTheBusyFlagDoes)
{
    container.read(utilityStatesProvider).isBusy = false;
    {
        WalkUnderWay walk(container);
        handle(QStringLiteral("cadro://functions/dialog?name=settings&title=T&message=M"));
        EXPECT_EQ(calls, QStringList{QStringLiteral("link says T / M")});
    }
    calls.clear();
    handle(QStringLiteral("cadro://functions?name=settings"));
    EXPECT_EQ(calls, QStringList{opened(DeepLinkTarget::settings)});
}

TEST_F(DeepLinkFlowTest, SamplyToken_TakenAtOnceOnlyWhileTheSignInWaits)
{
    StateController<bool> &awaited = container.read(samplySignInAwaitedProvider);
    awaited.state = true;
    handle(QStringLiteral("cadro://samply?token=first"));
    EXPECT_EQ(calls, QStringList{QStringLiteral("refresh")});
    EXPECT_EQ(run(readSamplyToken()), QStringLiteral("first"));
    EXPECT_FALSE(awaited.state);

    // Nobody waits: asked first, and a no keeps the account.
    calls.clear();
    handle(QStringLiteral("cadro://samply?token=second"), false);
    EXPECT_EQ(calls, QStringList{QStringLiteral("ask Connect this Samply account? / Connect")});
    EXPECT_EQ(run(readSamplyToken()), QStringLiteral("first"));

    // The token already stored is taken without a question.
    calls.clear();
    handle(QStringLiteral("cadro://samply?token=first"));
    EXPECT_EQ(calls, QStringList{QStringLiteral("refresh")});

    // A bare link disconnects once the user agrees.
    calls.clear();
    handle(QStringLiteral("cadro://samply"), true);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("ask Connect this Samply account? / Connect"), QStringLiteral("refresh")}));
    EXPECT_EQ(run(readSamplyToken()), QString());
}

TEST(DeepLinkHooks, SamplyLink_RereadsTheAppsWatchedProjectLists)
{
    AppContainer container;
    SamplyProjects &projects = container.read(samplyProjectsProvider);
    QStringList reads;
    projects.setLoader([&reads](QString token) -> QCoro::Task<Json> {
        reads << token;
        co_return Json::array();
    });
    QObject watcher;
    projects.watch(QStringLiteral("t"), &watcher);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads.size() == 1; }, 10000));

    container.read(deepLinkHooksProvider).refreshSamplyProjects();

    EXPECT_TRUE(QTest::qWaitFor([&] { return reads.size() == 2; }, 10000));
    EXPECT_EQ(reads, (QStringList{"t", "t"}));
    projects.setLoader({});
}
