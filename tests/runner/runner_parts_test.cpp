#include "app_delegate.h"

#include "platform/deep_link_source.h"
#include "platform/platform.h"
#include "platform/window_manager.h"

#include <QApplication>
#include <QMainWindow>

#include <gtest/gtest.h>

using namespace cadro;

namespace {

TEST(AppDelegateTest, Answers)
{
    EXPECT_TRUE(AppDelegate::applicationSupportsSecureRestorableState());
    EXPECT_FALSE(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
    EXPECT_EQ(AppDelegate::linksIn({"--x", "cadro://signin?token=t", "file.wav", "https://cadro.app/open"}),
              (QStringList{"cadro://signin?token=t", "https://cadro.app/open"}));
}

TEST(AppDelegateTest, Reopen_ShowsHiddenWindowsOnlyWhenNoneIsVisible)
{
    QMainWindow first;
    QMainWindow second;
    first.show();
    EXPECT_TRUE(AppDelegate::applicationShouldHandleReopen());
    EXPECT_FALSE(second.isVisible()) << "a visible window means nothing changes";

    first.hide();
    EXPECT_TRUE(AppDelegate::applicationShouldHandleReopen());
    EXPECT_TRUE(first.isVisible());
    EXPECT_TRUE(second.isVisible());
}

TEST(AppDelegateTest, UniversalLink_ReachesTheLinkStreamAndAnswersFalse)
{
    DeepLinkSource links;
    QStringList received;
    QObject::connect(&links, &DeepLinkSource::linkReceived, [&](const QString &link) { received << link; });
    AppDelegate delegate(links);
    EXPECT_FALSE(delegate.continueUserActivity(QStringLiteral("https://cadro.app/samply?token=x")));
    EXPECT_FALSE(delegate.continueUserActivity(QString()));
    EXPECT_EQ(received, QStringList{"https://cadro.app/samply?token=x"});
}

TEST(DeepLinkSourceTest, LinksBeforeAnyListenerWaitAndAreLoggedWithoutTheirQuery)
{
    DeepLinkSource links;
    links.deliver(QStringLiteral("cadro://signin?token=secret-refresh"));
    EXPECT_EQ(links.takePending(), QStringList{"cadro://signin?token=secret-refresh"});
    EXPECT_TRUE(links.takePending().isEmpty());
    EXPECT_EQ(linkForLog(QStringLiteral("cadro://signin?token=secret-refresh")), QStringLiteral("cadro://signin"));
}

} // namespace
