#include "core/app_container.h"
#include "core/async.h"
#include "platform/backend_client.h"
#include "platform/permissions.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/settings.h"
#include "platform/url_launcher.h"
#include "state/providers.h"
#include "state/utility_states.h"
#include "support/fake_platform.h"
#include "support/fake_process_runner.h"
#include "support/fake_window.h"
#include "support/input.h"
#include "support/screen_fixture.h"
#include "support/standins.h"
#include "support/test_support.h"
#include "ui/account/account_widgets.h"
#include "ui/account/check_permissions.h"
#include "ui/account/login.h"
#include "ui/account/onboarding.h"
#include "ui/account/sign_up.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/spinner.h"
#include "ui/shell/navigator.h"
#include "ui/shell/start_up_steps.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// ---- the probes, against the osascript stand-in ----

struct ProbeCase
{
    // The name also becomes the test's name suffix.
    const char *name;
    OsascriptStandIn::Answer answer;
    bool accessibility;
    bool automation;
};

class ProbeTest : public ::testing::TestWithParam<ProbeCase>
{
};

TEST_P(ProbeTest, Answer_DecidesBothProbes)
{
    auto previous = platform().setProcessRunner(std::make_shared<QProcessRunner>());
    OsascriptStandIn osascript;
    osascript.onScriptContaining(QStringLiteral("tell application"), GetParam().answer);
    EXPECT_EQ(run(hasAccessabilityPermission()), GetParam().accessibility);
    EXPECT_EQ(run(hasAutomationPermission()), GetParam().automation);
    const QStringList scripts = osascript.scripts();
    // Exactly one script per probe, in the order the probes ran.
    ASSERT_EQ(scripts.size(), 2);
    EXPECT_EQ(scripts[0], QString::fromLatin1(accessibilityScript));
    EXPECT_EQ(scripts[1], QString::fromLatin1(automationScript));
    platform().setProcessRunner(previous);
}

// The cases show accessibility following the script's output text and automation following only
// whether the script failed: "false" on success still grants automation, while a failing script
// with an error denies both.
INSTANTIATE_TEST_SUITE_P(
    Answers, ProbeTest,
    ::testing::Values(ProbeCase{"granted", {QStringLiteral("true\n"), {}, 0}, true, true},
                      // The automation script's own answer is not read.
                      ProbeCase{"falseOnOutput", {QStringLiteral("false\n"), {}, 0}, false, true},
                      ProbeCase{"notAuthorized", {{}, QStringLiteral("execution error: osascript is not authorized (-1743)\n"), 1},
                                false, false}),
    [](const auto &info) { return std::string(info.param.name); });

// A runner that throws for osascript stands for a machine without it; both probes give false
// instead of failing.
TEST(Probes, OsascriptMissing_ReportsNotGranted)
{
    auto runner = std::make_shared<FakeProcessRunner>();
    runner->onProgram(QStringLiteral("osascript"), FakeProcessRunner::throwing(QStringLiteral("Cannot run osascript: not found")));
    auto previous = platform().setProcessRunner(runner);
    EXPECT_FALSE(run(hasAccessabilityPermission()));
    EXPECT_FALSE(run(hasAutomationPermission()));
    // The requests never fail.
    run(requestAssistiveAccess());
    run(requestAutomationPermissions());
    platform().setProcessRunner(previous);
}

// ---- screens ----

class AccountScreenTest : public ScreenFixture
{
protected:
    // The fixture's factor scales the app's time: the sign-up test below expects a 30-second wait
    // to take about 30 ms.
    AccountScreenTest()
        : ScreenFixture(0.001)
    {
    }

    // The services go onto the shared platform object, and attaching the navigator to stack makes
    // every push and replace land in it.
    void SetUp() override
    {
        platform().setProcessRunner(processes);
        platform().setUrlLauncher(launcher);
        platform().setAnalytics(analytics);
        // The sign-in screens that some steps open find nobody signed in and no back-end.
        platform().setBackend(std::make_shared<BackendClient>(credentials));
        platform().setHotKeyManager(std::make_shared<FakeHotKeyManager>(std::make_shared<QStringList>()));
        navigatorKey().attach(&stack);
        container.read(utilityStatesProvider).currentModule = QStringLiteral("Import");
        // The companion's port answers the probe here with nothing behind it to ask who holds it.
        container.read(homeServicesProvider).companionPortHolder = quietHome().companionPortHolder;
    }

    // Analytics calls of kind "capture" with this event name, in the order they were recorded.
    std::vector<RecordingAnalytics::Call> captured(const QString &event) const
    {
        std::vector<RecordingAnalytics::Call> found;
        for (const auto &call : analytics->calls) {
            if (call.kind == QStringLiteral("capture") && call.name == event)
                found.push_back(call);
        }
        return found;
    }

    // Members are destroyed in reverse order, so the stack and container go before the fakes, and
    // the preference store is restored last.
    ScopedPreferences preferences;
    InMemoryCredentialStore credentials;
    std::shared_ptr<FakeProcessRunner> processes = std::make_shared<FakeProcessRunner>();
    std::shared_ptr<RecordingUrlLauncher> launcher = std::make_shared<RecordingUrlLauncher>();
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    AppContainer container;
    QStackedWidget stack;
};

// Accessibility answers false and then true, and automation fails twice and then succeeds. So
// round 1 grants neither, round 2 only accessibility (its open button is hidden, automation's
// shown), and round 3 both, which enables Continue.
TEST_F(AccountScreenTest, PermissionGate_PollsUntilBothAreGrantedThenContinues)
{
    processes->onScriptContaining(QStringLiteral("UI elements enabled"), {0, QStringLiteral("false\n"), {}})
        .then({0, QStringLiteral("true\n"), {}});
    processes->onScriptContaining(QStringLiteral("automationEnabled"), {1, {}, QStringLiteral("execution error: not allowed\n")})
        .then({1, {}, QStringLiteral("execution error: not allowed\n")})
        .then({0, QStringLiteral("true\n"), {}});
    auto *gate = new CheckPermissions(container);
    navigatorKey().push(gate);
    auto continueButton = [&] { return gate->findChild<CadroTextButton *>(QStringLiteral("continueButton")); };
    EXPECT_EQ(continueButton()->variant(), CadroTextButtonVariant::disabled);

    ASSERT_TRUE(waitUntil([&] { return gate->rounds() == 1; }));
    EXPECT_FALSE(gate->accessibilityGranted());
    ASSERT_TRUE(waitUntil([&] { return gate->rounds() == 2; }));
    EXPECT_TRUE(gate->accessibilityGranted());
    EXPECT_FALSE(gate->automationGranted());
    EXPECT_TRUE(gate->findChild<QPushButton *>(QStringLiteral("automationOpen"))->isVisibleTo(gate));
    EXPECT_FALSE(gate->findChild<QPushButton *>(QStringLiteral("accessibilityOpen"))->isVisibleTo(gate));
    ASSERT_TRUE(waitUntil([&] { return gate->rounds() == 3; }));
    EXPECT_EQ(continueButton()->variant(), CadroTextButtonVariant::primary);

    // The poll has ended: no further probes run.
    const qsizetype probes = processes->requests().size();
    // qWaitFor gives false when 50 ms pass with no new request, which is the outcome expected
    // here.
    EXPECT_FALSE(QTest::qWaitFor([&] { return processes->requests().size() > probes; }, 50));
    EXPECT_EQ(processes->requests().size(), probes);
    // Three rounds of two probes each make six.
    EXPECT_EQ(probes, 6);

    continueButton()->click();
    // Continue pushes the sign-in screen on top of the gate, hence a depth of two.
    EXPECT_EQ(navigatorKey().depth(), 2);
    EXPECT_TRUE(qobject_cast<Login *>(navigatorKey().current()));
}

TEST_F(AccountScreenTest, PermissionGate_OpenPermissionsRunsTheExactOpenAddress)
{
    // Both probes answer false, so both open buttons show after the first round.
    processes->onScriptContaining(QStringLiteral("tell application"), {0, QStringLiteral("false\n"), {}});
    auto *gate = new CheckPermissions(container);
    navigatorKey().push(gate);
    ASSERT_TRUE(waitUntil([&] { return gate->rounds() >= 1; }));
    clickButton(gate, QStringLiteral("accessibilityOpen"));
    clickButton(gate, QStringLiteral("automationOpen"));
    QStringList opened;
    // The two clicks start their open processes asynchronously, so the list is rebuilt until both
    // have been asked for.
    ASSERT_TRUE(waitUntil([&] {
        opened.clear();
        for (const ProcessRequest &request : processes->requests()) {
            if (request.program == QStringLiteral("open"))
                opened += request.arguments.join(u' ');
        }
        return opened.size() == 2;
    }));
    EXPECT_EQ(opened, (QStringList{QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"),
                                   QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Automation")}));
}

// Form encoding: a space becomes '+', the apostrophe %27, 'ë' its UTF-8 bytes %C3%AB, '+' %2B and
// '@' %40; empty values keep their keys in the same order.
TEST(SignUpAddress, FormEncodesNamesAndKeepsTheOrder)
{
    EXPECT_EQ(signUpPageAddress(QStringLiteral("cadro.app"), QStringLiteral("Jean Luc"), QStringLiteral("O'Brien-Zoë"),
                                QStringLiteral("jl+x@mail.com")),
              QStringLiteral("https://cadro.app/auth/app?appName=cadro&firstName=Jean+Luc&lastName=O%27Brien-Zo%C3%AB"
                             "&email=jl%2Bx%40mail.com"));
    EXPECT_EQ(signUpPageAddress(QStringLiteral("cadro.app"), {}, {}, {}),
              QStringLiteral("https://cadro.app/auth/app?appName=cadro&firstName=&lastName=&email="));
}

TEST_F(AccountScreenTest, SignUp_OpensThePageThenVerificationReturnsToSignInAfter30Seconds)
{
    // The domain is given without a scheme, and the address gets https in front.
    container.read(webSettingsProvider).setWebDomainNoScheme(QStringLiteral("web.cadro.test"));
    auto *signUp = new SignUp(container);
    navigatorKey().push(signUp);
    signUp->findChild<QLineEdit *>(QStringLiteral("firstNameField"))->setText(QStringLiteral("Zoë Ann"));
    signUp->findChild<QLineEdit *>(QStringLiteral("lastNameField"))->setText(QStringLiteral("D'Arc"));
    auto *emailField = signUp->findChild<QLineEdit *>(QStringLiteral("emailField"));
    emailField->setText(QStringLiteral("zoe@cadro.test"));

    // Enter only keeps the e-mail.
    QTest::keyClick(emailField, Qt::Key_Return);
    // Return in the e-mail field only saves the address to preferences and opens no page.
    EXPECT_EQ(platform().preferences().getString(QStringLiteral("email")), QStringLiteral("zoe@cadro.test"));
    EXPECT_TRUE(launcher->opened.isEmpty());

    QElapsedTimer clock;
    clock.start();
    run(signUp->signUpWithEmail());
    EXPECT_EQ(launcher->opened, QStringList{QStringLiteral(
                                    "https://web.cadro.test/auth/app?appName=cadro&firstName=Zo%C3%AB+Ann&lastName=D%27Arc"
                                    "&email=zoe%40cadro.test")});
    // Verification replaces sign-up rather than going on top of it, so the depth stays one.
    ASSERT_EQ(navigatorKey().current()->objectName(), QStringLiteral("VerificatonScreen"));
    EXPECT_EQ(navigatorKey().depth(), 1);

    ASSERT_TRUE(waitUntil([&] { return navigatorKey().current()->objectName() == QStringLiteral("Login"); }));
    // Thirty seconds of app time at scale 0.001 is 30 ms; one millisecond of slack is allowed.
    EXPECT_GE(clock.elapsed(), 30 * 0.001 * 1000 - 1);
    EXPECT_EQ(navigatorKey().depth(), 1);
}

// The screens as the window holds them.
void showAtWindowSize(QWidget &screen)
{
    // The window's size, followed by an event pass so the layouts have set their geometry before
    // it is read.
    screen.resize(771, 823);
    screen.show();
    QCoreApplication::processEvents();
}

TEST_F(AccountScreenTest, Verification_TextTakesTheHeightItsLinesNeedAtTheWindowSize)
{
    VerificatonScreen screen(container);
    showAtWindowSize(screen);
    auto *text = screen.findChild<QLabel *>(QStringLiteral("verificationText"));
    auto *title = screen.findChild<QLabel *>(QStringLiteral("title"));
    auto *spinner = screen.findChild<Spinner *>();
    ASSERT_TRUE(text && title && spinner);

    // The label is at least as tall as its wrapped lines need at its width, and title, text and
    // spinner are stacked top to bottom without overlap.
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    EXPECT_GT(text->geometry().top(), title->geometry().bottom());
    EXPECT_GT(spinner->geometry().top(), text->geometry().bottom());
}

// An answer that comes long after the test has looked.
class UnansweredProcessRunner : public ProcessRunner
{
public:
    // Each process is answered only after ten minutes of app time, so every probe is still pending
    // while the test looks.
    QCoro::Task<ProcessResult> run(ProcessRequest) override { return answerMuchLater(); }

private:
    static QCoro::Task<ProcessResult> answerMuchLater()
    {
        co_await delay(std::chrono::minutes(10));
        co_return ProcessResult{};
    }
};

TEST_F(AccountScreenTest, Waiting_ShowsTheOneSpinnerAndNoTextForAPicture)
{
    platform().setProcessRunner(std::make_shared<UnansweredProcessRunner>());
    auto *login = new Login(container);
    navigatorKey().push(login);
    Onboarding onboarding(container);
    // Pages 1 to pageCount - 1 are visited, leaving the last page shown.
    for (int page = 1; page < Onboarding::pageCount; ++page)
        onboarding.goToPage(page);
    VerificatonScreen verification(container);

    // The checks are still running: the sign-in screen waits.
    EXPECT_TRUE(login->contentWidget()->findChild<Spinner *>());
    auto *loadingPage = onboarding.findChild<QStackedWidget *>()->currentWidget();
    EXPECT_TRUE(loadingPage->findChild<Spinner *>());
    // While waiting, labels hold only letters, spaces and dots; the download is shown as a
    // picture, not as text.
    for (QLabel *label : loadingPage->findChildren<QLabel *>())
        EXPECT_TRUE(label->text().contains(QRegularExpression(QStringLiteral("^[A-Za-z .]+$")))) << label->text().toStdString();
    auto *download = onboarding.findChild<QLabel *>(QStringLiteral("downloadPicture"));
    ASSERT_TRUE(download);
    EXPECT_TRUE(download->text().isEmpty());
    EXPECT_FALSE(download->pixmap().isNull());
    // No screen shows a progress bar while waiting; the spinner is the only progress shown.
    for (QWidget *screen : std::initializer_list<QWidget *>{login, &onboarding, &verification})
        EXPECT_TRUE(screen->findChildren<QProgressBar *>().isEmpty()) << screen->objectName().toStdString();
}

TEST_F(AccountScreenTest, Onboarding_CardsKeepTheirButtonsOffTheirEdges)
{
    Onboarding onboarding(container);
    showAtWindowSize(onboarding);
    for (int page = 1; page <= 2; ++page) {
        onboarding.goToPage(page);
        QCoreApplication::processEvents();
        const QList<QWidget *> cards = onboarding.findChildren<QWidget *>(QStringLiteral("card"));
        ASSERT_FALSE(cards.isEmpty());
        for (QWidget *card : cards) {
            if (!card->isVisible())
                continue;
            // Every button on a visible card must lie at least 16 pixels inside each edge of the
            // card.
            const QRect inner = card->rect().adjusted(16, 16, -16, -16);
            for (CadroTextButton *button : card->findChildren<CadroTextButton *>())
                EXPECT_TRUE(inner.contains(button->geometry())) << button->objectName().toStdString();
        }
    }
}

TEST_F(AccountScreenTest, Onboarding_ExportPathSendsThePagesAndOpensTheExportWorkspaceAlone)
{
    // A root screen is pushed under onboarding; choosing Export replaces both, so ExportMain ends
    // up alone.
    navigatorKey().push(new QWidget, QStringLiteral("/"));
    auto *onboarding = new Onboarding(container);
    navigatorKey().push(onboarding);
    EXPECT_EQ(captured(QStringLiteral("enter onboarding")).size(), 1u);

    clickButton(onboarding, QStringLiteral("Let's go!"));
    clickButton(onboarding, QStringLiteral("Launch Export"));
    clickButton(onboarding, QStringLiteral("SKIP"));
    const auto pages = captured(QStringLiteral("navigating onboarding"));
    ASSERT_EQ(pages.size(), 3u);
    // Each of the three clicks sends one page event, numbered 1 to 3 in order.
    for (int page = 1; page <= 3; ++page)
        EXPECT_EQ(pages[page - 1].properties, (Json{{"onboarding page", page}}));

    ASSERT_TRUE(waitUntil([&] { return navigatorKey().current()->objectName() == QStringLiteral("ExportMain"); }));
    EXPECT_EQ(navigatorKey().depth(), 1);
    EXPECT_EQ(container.read(utilityStatesProvider).currentModule, QStringLiteral("Export"));
    const auto exits = captured(QStringLiteral("exit onboarding"));
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].properties, (Json{{"Demo session downloaded", "skipped"}, {"preferred module", "Export"}}));
}

TEST_F(AccountScreenTest, Onboarding_DownloadOpensTheMaterialFocusesCadroAndOpensImport)
{
    // This preference sets the material's address, which Download passes to the URL launcher.
    platform().preferences().setString(QString::fromLatin1(testMaterialUrlKey), QStringLiteral("https://files.test/material.zip"));
    auto *onboarding = new Onboarding(container);
    navigatorKey().push(onboarding);
    clickButton(onboarding, QStringLiteral("Let's go!"));
    clickButton(onboarding, QStringLiteral("Launch Import"));
    clickButton(onboarding, QStringLiteral("Download"));
    ASSERT_TRUE(waitUntil([&] { return navigatorKey().current()->objectName() == QStringLiteral("Home"); }));

    EXPECT_EQ(launcher->opened, QStringList{QStringLiteral("https://files.test/material.zip")});
    const QStringList scripts = processes->scripts();
    // One script, an activate, brings the app to the front after the page opens.
    ASSERT_EQ(scripts.size(), 1) << "Cadro was brought to the front once";
    EXPECT_TRUE(scripts[0].contains(QStringLiteral("activate")));
    EXPECT_EQ(container.read(utilityStatesProvider).currentModule, QStringLiteral("Import"));
    const auto exits = captured(QStringLiteral("exit onboarding"));
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].properties, (Json{{"Demo session downloaded", "skipped"}, {"preferred module", "Import"}}));
}

TEST_F(AccountScreenTest, Onboarding_PagesOutOfRangeDoNothing)
{
    container.read(utilityStatesProvider).currentModule = QStringLiteral("Export");
    auto *onboarding = new Onboarding(container);
    navigatorKey().push(onboarding);
    // Pages 4 and -1 lie outside the range and are ignored: the page stays 0 and no event is sent.
    onboarding->goToPage(4);
    onboarding->goToPage(-1);
    EXPECT_EQ(onboarding->currentPage(), 0);
    EXPECT_TRUE(captured(QStringLiteral("navigating onboarding")).empty());

    // Never choosing a workspace opens the import start screen.
    onboarding->goToPage(3);
    ASSERT_TRUE(waitUntil([&] { return navigatorKey().current()->objectName() == QStringLiteral("Home"); }));
    // The module preset to Export is not a choice made in onboarding, so the exit event says "no
    // choice".
    EXPECT_EQ(captured(QStringLiteral("exit onboarding"))[0].properties["preferred module"], "no choice");
}

} // namespace

namespace {

TEST_F(AccountScreenTest, AccountShell_RunsTheProbesAtStartUpAndStartsWithTheSignInScreen)
{
    // Only the accessibility script gets a set answer; the other scripts get the fake's default.
    processes->onScriptContaining(QStringLiteral("UI elements enabled"), {0, QStringLiteral("false\n"), {}});
    StartUpSteps steps = accountStartUpSteps(container);
    run(steps.requestAutomationPermissions());
    run(steps.requestAssistiveAccess());
    run(steps.checkAccessibilityPermissions());
    const QStringList scripts = processes->scripts();
    // Three scripts in the order the steps ran: the automation request, the assistive-access
    // request that asks System Events for its version, and the accessibility check.
    ASSERT_EQ(scripts.size(), 3);
    EXPECT_TRUE(scripts[0].contains(QStringLiteral("whose frontmost is true")));
    EXPECT_EQ(scripts[1], QStringLiteral("tell application \"System Events\"\nget version\nend tell"));
    EXPECT_EQ(scripts[2], QString::fromLatin1(accessibilityScript));
    // Refused: the Accessibility pane opens.
    EXPECT_EQ(processes->requests().last().program, QStringLiteral("open"));

    // The start-up home is the sign-in screen.
    QWidget *home = steps.createHome();
    navigatorKey().push(home);
    EXPECT_TRUE(qobject_cast<Login *>(home));
}

} // namespace

namespace {

// With both osascript and open throwing, the check still returns, and its last step is still the
// attempt to open the settings pane.
TEST(Probes, WithoutOsascriptAndOpen_TheFirstRunCheckGoesOn)
{
    auto runner = std::make_shared<FakeProcessRunner>();
    runner->onProgram(QStringLiteral("osascript"), FakeProcessRunner::throwing(QStringLiteral("Cannot run osascript: not found")));
    runner->onProgram(QStringLiteral("open"), FakeProcessRunner::throwing(QStringLiteral("Cannot run open: not found")));
    auto previous = platform().setProcessRunner(runner);
    run(checkAccessibilityPermissions());
    EXPECT_EQ(runner->requests().last().program, QStringLiteral("open"));
    platform().setProcessRunner(previous);
}

} // namespace

namespace {

TEST(ExtraButton, AppNameInTheAddressFollowsTheExecutableName)
{
    // {appname} in the address is replaced by a name chosen from the executable.
    const Json component{{"is_active", true}, {"url", "https://web.test/google?app={appname}"}};
    const struct
    {
        const char *executable;
        const char *expected;
    } cases[] = {
        {"/Applications/Cadro Beta.app/Contents/MacOS/Cadro Beta", "https://web.test/google?app=varidodiz"},
        {"/Applications/Cadro.app/Contents/MacOS/CADRO-BETA", "https://web.test/google?app=varidodiz"},
        {"/Applications/Cadro.app/Contents/MacOS/Cadro", "https://web.test/google?app=cadro"},
        // Only the name after "MacOS" counts, not the folders above it.
        {"/Users/beta/Cadro.app/Contents/MacOS/Cadro", "https://web.test/google?app=cadro"},
    };
    // Only the last component of the path decides the name; executables named like a beta build
    // give a different name than a plain one.
    for (const auto &c : cases)
        EXPECT_EQ(extraButtonUrl(component, QString::fromUtf8(c.executable)), QString::fromUtf8(c.expected)) << c.executable;
    // The button is active only when login_button exists with is_active true; a missing key counts
    // as inactive.
    EXPECT_TRUE(extraButtonActive(Json{{"login_button", component}}));
    EXPECT_FALSE(extraButtonActive(Json{{"login_button", {{"is_active", false}}}}));
    EXPECT_FALSE(extraButtonActive(Json::object()));
}

} // namespace
