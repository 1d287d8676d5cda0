/*
 * Tests the update prompt, a snack bar shown over the navigator's current screen, and the dialog
 * shown for a "dialog" deep link. The fixture builds a 771×823 window with a stacked widget
 * attached to the shared navigator, pushes a plain "Import" screen at "/", and starts a local HTTP
 * server that stands in for the manager. The server's port is stored in the preferences under
 * managerPortKey, where the prompt's "Restart Now" looks for it. The tests then check the prompt's
 * placement, texts and button variants, what each button does, the case of a manager that never
 * answers, and the case of a navigator with no window.
 */
#include "ui/shell/update_prompt.h"

#include "core/app_container.h"
#include "core/async.h"
#include "daw/services/manager_repository.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "support/control_checks.h"
#include "support/log_capture.h"
#include "support/render_checks.h"
#include "support/screen_fixture.h"
#include "support/test_support.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/shell/deep_links.h"
#include "ui/shell/navigator.h"

#include <QDialog>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// Searches only the navigator's current snack bar, so it returns null both when no prompt is up
// and when no button carries exactly this text.
CadroTextButton *promptButton(const QString &text)
{
    QWidget *bar = navigatorKey().snackBar();
    if (!bar)
        return nullptr;
    for (CadroTextButton *button : bar->findChildren<CadroTextButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

class UpdatePromptTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        window.resize(771, 823);
        auto *stack = new QStackedWidget(&window);
        stack->resize(window.size());
        navigatorKey().attach(stack);
        auto *screen = new QLabel(QStringLiteral("Import"));
        screen->setStyleSheet(QStringLiteral("background: #1E1F26; color: white; font-size: 28px;"));
        navigatorKey().push(screen, QStringLiteral("/"));
        window.show();
        // Every path is answered "ok", but only "/update" is recorded, so requests counts the
        // manager's calls alone.
        manager.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            // Another test's client may reach this port by chance: only the manager's request counts.
            if (request.url().path() == QStringLiteral("/update"))
                requests.append(request.url().path());
            responder.write(QByteArray("ok"), "text/plain");
        });
        // Port 0 lets the system pick a free port; listen gives 0 when it fails, which the
        // assertion rejects.
        const int port = manager.listen(QHostAddress::LocalHost, 0);
        ASSERT_GT(port, 0);
        preferences.store().setInt(QString::fromLatin1(managerPortKey), port);
    }

    ScopedPreferences preferences;
    LogCapture log;
    QWidget window;
    QHttpServer manager;
    QStringList requests;
};

TEST_F(UpdatePromptTest, FloatsAtTheLowerRightWithItsTextsAndButtons)
{
    showUpdatePrompt();
    QWidget *bar = navigatorKey().snackBar();
    ASSERT_NE(bar, nullptr);
    // The bar starts at 45% of the window width, with integer division: 771 * 45 / 100 = 346.
    EXPECT_EQ(bar->x(), 771 * 45 / 100);
    // The right and bottom edges keep a 10-pixel margin: right() + 1 is 761 and bottom() + 1 is
    // 813.
    EXPECT_EQ(bar->geometry().right() + 1, 771 - 10);
    EXPECT_EQ(bar->geometry().bottom() + 1, 823 - 10);
    QStringList texts;
    for (QLabel *label : bar->findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_EQ(texts, (QStringList{QStringLiteral("New update available!"),
                                  QStringLiteral("Restart the app now to discover all the new features, or wait until the next launch.")}));
    ASSERT_NE(promptButton(QStringLiteral("Dismiss")), nullptr);
    EXPECT_EQ(promptButton(QStringLiteral("Dismiss"))->variant(), CadroTextButtonVariant::secondary);
    ASSERT_NE(promptButton(QStringLiteral("Restart Now")), nullptr);
    EXPECT_EQ(promptButton(QStringLiteral("Restart Now"))->variant(), CadroTextButtonVariant::primary);

    EXPECT_EQ(test::unreadableParts(*bar), QStringList{});
    EXPECT_EQ(test::mismatchedControls(*bar), QStringList{});
    // The picture stays in the build folder (update_prompt.png).
    window.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/update_prompt.png"));
}

TEST_F(UpdatePromptTest, DismissHidesIt_RestartNowAsksTheManagerThenHidesIt)
{
    showUpdatePrompt();
    // The QPointer turns null only when the bar is destroyed, so the waits below check that it was
    // deleted, not just hidden.
    QPointer<QWidget> bar = navigatorKey().snackBar();
    QTest::mouseClick(promptButton(QStringLiteral("Dismiss")), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.isNull(); }, 10000));
    EXPECT_TRUE(requests.isEmpty());

    showUpdatePrompt();
    bar = navigatorKey().snackBar();
    QTest::mouseClick(promptButton(QStringLiteral("Restart Now")), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.isNull(); }, 10000));
    EXPECT_EQ(requests, QStringList{QStringLiteral("/update")});
}

TEST_F(UpdatePromptTest, AManagerThatDoesNotAnswerLeavesThePromptUp)
{
    // The port stored in the fixture's SetUp is overwritten, so the request no longer reaches the
    // fixture's server; the prompt must stay up and the failure must show in the log.
    preferences.store().setInt(QString::fromLatin1(managerPortKey), freePort());
    showUpdatePrompt();
    QPointer<QWidget> bar = navigatorKey().snackBar();
    QTest::mouseClick(promptButton(QStringLiteral("Restart Now")), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.hasPrefix(QStringLiteral("Uncaught error: ")); }, 10000));
    EXPECT_FALSE(bar.isNull());
}

TEST(UpdatePrompt, WithoutAWindowItThrows)
{
    navigatorKey().reset();
    EXPECT_THROW(showUpdatePrompt(), std::runtime_error);
}

// A "dialog" link's alert, readable; the picture stays in the build folder (deep_link_dialog.png).
TEST_F(UpdatePromptTest, RendersADialogLink)
{
    AppContainer container;
    // In the link, "+" is a space and the %-escapes spell "<b>" and "</b>", so the message carries
    // markup that must be shown literally.
    run(handleDeepLink(QStringLiteral("cadro://dialog?title=Session+exported&message=Your+prints+are+in+%3Cb%3EBounced+Files%3C%2Fb%3E."),
                       container));
    ASSERT_TRUE(QTest::qWaitFor([] { return !navigatorKey().openDialogs().isEmpty(); }, 10000));
    QDialog *dialog = navigatorKey().openDialogs().constLast();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(test::unreadableParts(*dialog), QStringList{});
    const QStringList texts = test::shownTexts(*dialog);
    EXPECT_TRUE(texts.contains(QStringLiteral("Session exported"))) << texts.join(", ").toStdString();
    EXPECT_TRUE(texts.contains(QString::fromLatin1(linkMessageSource))) << texts.join(", ").toStdString();
    // A link's words are shown as they came, never read as markup.
    EXPECT_TRUE(texts.contains(QStringLiteral("Your prints are in <b>Bounced Files</b>."))) << texts.join(", ").toStdString();
    QImage image(window.size(), QImage::Format_ARGB32);
    window.render(&image);
    QPainter painter(&image);
    const QImage shown = dialog->grab().toImage();
    // Draws the grabbed dialog at the centre of the window picture.
    painter.drawImage((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2, shown);
    painter.end();
    image.save(QStringLiteral(CADRO_BUILD_DIR "/deep_link_dialog.png"));
    // Closes the dialog so that it does not stay among the navigator's open dialogs.
    dialog->reject();
}

} // namespace
