#include "ui/shell/deep_links.h"

#include "core/app_container.h"
#include "core/async.h"
#include "daw/services/local_server_repository.h"
#include "daw/services/manager_repository.h"
#include "flows/export/samply_picker_state.h"
#include "flows/export/samply_projects.h"
#include "flows/import/home_state.h"
#include "platform/backend_client.h"
#include "platform/deep_link_source.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/samply_token.h"
#include "state/providers.h"
#include "state/utility_states.h"
#include "support/control_checks.h"
#include "support/fake_platform.h"
#include "support/fake_process_runner.h"
#include "support/fake_window.h"
#include "support/log_capture.h"
#include "support/render_checks.h"
#include "support/screen_fixture.h"
#include "support/standin_process.h"
#include "support/test_support.h"
#include "ui/account/login.h"
#include "ui/shell/navigator.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace cadro;
using namespace cadro::test;

namespace {

const QString linkEmail = QStringLiteral("links@cadro.app");
const QString linkPassword = QStringLiteral("Pw-l1nks!");
const QString linkAnonKey = QStringLiteral("anon-deep-links-test");
// A second account, the one a link hands in.
const QString otherEmail = QStringLiteral("other@cadro.app");
const QString otherPassword = QStringLiteral("Pw-0th3r!");

// Gives the navigator's screens bottom first, by object name; a screen already deleted shows as
// "<gone>", since its QPointer is then null, so a stale entry fails the comparison instead of
// being dereferenced.
QStringList linkScreenNames()
{
    QStringList names;
    for (const QPointer<QWidget> &screen : navigatorKey().screens())
        names.append(screen ? screen->objectName() : QStringLiteral("<gone>"));
    return names;
}

// Finds the alert a dialog link opens among the navigator's open dialogs, by object name; null
// when none is open, which tests use to assert that no alert appeared.
QDialog *linkDialog()
{
    for (QDialog *dialog : navigatorKey().openDialogs()) {
        if (dialog->objectName() == QStringLiteral("deepLinkDialog"))
            return dialog;
    }
    return nullptr;
}

class DeepLinksTest : public ScreenFixture
{
protected:
    DeepLinksTest()
        : ScreenFixture(0.001)
    {
    }

    // Every platform service is replaced before anything reads it, so no test reaches the real
    // desktop, keychain, browser or analytics.
    void SetUp() override
    {
        platform().setProcessRunner(processes);
        platform().setCredentialStore(credentials);
        platform().setWindowManager(std::make_shared<FakeWindowManager>(calls));
        platform().setHotKeyManager(std::make_shared<FakeHotKeyManager>(calls));
        platform().setUrlLauncher(std::make_shared<RecordingUrlLauncher>());
        platform().setAnalytics(std::make_shared<RecordingAnalytics>());
        // The fake window and hot-key managers append to calls, which is how tests see
        // "window.show".
        container.read(homeServicesProvider) = quietHome();
        // Nothing listens for the companion programs: what reaches them fails at once.
        givenNoCompanionPrograms();
        // The shared flags start idle, with onboarding done, the Import module and ProTools, so
        // each navigation case is measured against the same baseline.
        UtilityStates &states = container.read(utilityStatesProvider);
        states.isBusy = false;
        states.onboardingPending = false;
        states.currentModule = QStringLiteral("Import");
        states.currentDaw = Daw::ProTools;
        container.read(samplySignInAwaitedProvider).state = false;
        // The hooks are replaced so that refreshing the project list only counts and exiting only
        // records the code; a quit link can then be tested without ending the test process.
        DeepLinkHooks &hooks = container.read(deepLinkHooksProvider);
        hooks.refreshSamplyProjects = [this] { ++refreshes; };
        hooks.exitProcess = [this](int code) { exits.append(code); };

        // Every expected screen list starts with this "bottom" screen pushed at "/".
        navigatorKey().attach(&stack);
        stack.resize(900, 700);
        stack.show();
        auto *bottom = new QWidget;
        bottom->setObjectName(QStringLiteral("bottom"));
        navigatorKey().push(bottom, QStringLiteral("/"));

        sim = startBackendSim(folder.file(QStringLiteral("backend.sqlite")), linkAnonKey, linkEmail, linkPassword,
                              {QStringLiteral("--metadata"), QStringLiteral(R"({"onboarding_v1": true})"), QStringLiteral("--user"),
                               otherEmail + u':' + otherPassword});
        // The client writes its session into the fixture's credential store, so tests can read
        // backendSessionKey from credentials->entries.
        auto client = std::make_shared<BackendClient>(*credentials);
        client->setup(sim->address(), linkAnonKey);
        platform().setBackend(client);
    }


    // Runs a password sign-in to completion on the platform back end, leaving a current session
    // and a stored one.
    void signIn() { run(platform().backend().signInWithPassword(linkEmail, linkPassword)); }

    /** A refresh token of the account, as the web site hands it to the app after its own sign-in. */
    QString webSiteToken(const QString &email, const QString &password)
    {
        // Uses its own in-memory store and client, so minting the token leaves the app's session
        // and stored credentials untouched; only the refresh token comes back.
        InMemoryCredentialStore site;
        BackendClient client(site);
        client.setup(sim->address(), linkAnonKey);
        return run(client.signInWithPassword(email, password)).refreshToken;
    }

    // Handles the link as the subscription does: a failure goes to the uncaught-error handler.
    void handle(const QString &link)
    {
        // The coroutine is a lambda without captures that takes its inputs as parameters, which
        // are copied into the coroutine frame; captures would belong to the temporary lambda and
        // dangle once it is destroyed. The finished flag is set on success and before a rethrow,
        // so the wait ends either way while the exception still reaches detach's uncaught-error
        // handler.
        bool done = false;
        detach(
            [](QString text, AppContainer *shared, bool &finished) -> QCoro::Task<> {
                try {
                    co_await handleDeepLink(text, *shared);
                } catch (...) {
                    finished = true;
                    throw;
                }
                finished = true;
            }(link, &container, done));
        // The reference to done stays valid because this wait outlives the coroutine's last write
        // to it.
        ASSERT_TRUE(waitUntil([&] { return done; })) << link.toStdString();
        // Lets posted work such as screen pushes and deferred deletes run before the caller
        // inspects the result.
        QCoreApplication::processEvents();
    }

    // Handles the link; a question it asks is answered with `answer` (Cancel when none was
    // expected). Gives the question's title, "" when nothing was asked.
    QString handleAnswering(const QString &link, std::optional<bool> answer)
    {
        bool done = false;
        detach(
            [](QString text, AppContainer *shared, bool &finished) -> QCoro::Task<> {
                try {
                    co_await handleDeepLink(text, *shared);
                } catch (...) {
                    finished = true;
                    throw;
                }
                finished = true;
            }(link, &container, done));
        QString asked;
        // While a question is open the handler is suspended on it, so done stays false; the wait
        // therefore ends on whichever comes first.
        EXPECT_TRUE(waitUntil([&] { return done || linkQuestion() != nullptr; })) << link.toStdString();
        if (QDialog *question = linkQuestion()) {
            asked = question->findChild<QLabel *>(QStringLiteral("deepLinkQuestionTitle"))->text();
            EXPECT_TRUE(answer.has_value()) << "unexpected question: " << asked.toStdString();
            // With no answer expected, value_or(false) picks Cancel, so an unexpected question
            // still gets closed and the link can finish.
            const char *button = answer.value_or(false) ? "deepLinkQuestionConfirm" : "deepLinkQuestionCancel";
            question->findChild<QAbstractButton *>(QLatin1String(button))->click();
        }
        EXPECT_TRUE(waitUntil([&] { return done; })) << link.toStdString();
        QCoreApplication::processEvents();
        return asked;
    }

    // Finds the confirmation the handler asks before acting, by object name; null when none is
    // open.
    static QDialog *linkQuestion()
    {
        for (QDialog *dialog : navigatorKey().openDialogs()) {
            if (dialog->objectName() == QStringLiteral("deepLinkQuestion"))
                return dialog;
        }
        return nullptr;
    }

    // An absent entry yields an empty string, which the tables compare against the expected token.
    QString storedSamplyToken() const { return credentials->entries.value(QString::fromLatin1(samplyTokenKey)); }

    // What the picker's "Log in" does before the browser answers.
    void startSamplySignIn()
    {
        // Enables samply with a login address, then runs the picker's login; after this, the
        // tables expect a samply link with a token to be taken without a question.
        container.read(webSettingsProvider).setSamply(true, QStringLiteral("https://samply.example/login"), {});
        SamplyPickerState picker(container, QString());
        run(picker.login());
    }

    AppContainer container;
    TempFolder folder;
    ScopedPreferences preferences;
    LogCapture log;
    // Shared with the fake window and hot-key managers, which append each call they receive.
    CallLog calls = std::make_shared<QStringList>();
    std::unique_ptr<StandinProcess> sim;
    std::shared_ptr<InMemoryCredentialStore> credentials = std::make_shared<InMemoryCredentialStore>();
    std::shared_ptr<FakeProcessRunner> processes = std::make_shared<FakeProcessRunner>();
    QStackedWidget stack;
    // Counted by the refreshSamplyProjects hook; table tests reset it per case.
    int refreshes = 0;
    // Exit codes the exitProcess hook received; empty means nothing tried to quit.
    QList<int> exits;
};

TEST(DeepLinkText, IsWhatFollowsTheFirstSeparatorUpToASecondOne)
{
    EXPECT_EQ(deepLinkText(QStringLiteral("cadro://route?name=import")), QStringLiteral("route?name=import"));
    EXPECT_EQ(deepLinkText(QStringLiteral("https://cadro.app/dialog?x=https://y")), QStringLiteral("cadro.app/dialog?x=https"));
    EXPECT_THROW(deepLinkText(QStringLiteral("cadro:route")), std::runtime_error);
    EXPECT_THROW(deepLinkText(QString()), std::runtime_error);
}

// What a link leaves on the navigation stack and on the shared flags.
struct LinkNavigationCase
{
    // One row: the link, the session and busy flag before it, the expected screen names bottom
    // first, the module left in the shared flags and whether the window was shown.
    const char *name;
    const char *link;
    bool signedIn;
    bool busy;
    QStringList screens;
    const char *module;
    bool windowShown;
};

TEST_F(DeepLinksTest, EachWordOpensItsScreenOrNothing)
{
    const QString bottom = QStringLiteral("bottom");
    // Only the import and export routes switch the module and show the window; a route link does
    // nothing when signed out or busy, and logout replaces the whole stack with the sign-in
    // screen.
    const QList<LinkNavigationCase> cases{
        {"route import, signed in", "cadro://route?name=import", true, false, {bottom, QStringLiteral("Home")}, "Import", true},
        {"route export, signed in", "cadro://route?name=export", true, false, {bottom, QStringLiteral("ExportMain")}, "Export",
         true},
        {"route with another name", "cadro://route?name=settings", true, false, {bottom}, "Import", false},
        {"route before sign-in", "cadro://route?name=export", false, false, {bottom}, "Import", false},
        {"busy drops the link", "cadro://route?name=export", true, true, {bottom}, "Import", false},
        {"signin without a token", "cadro://signin", false, false, {bottom}, "Import", false},
        {"signin with an empty token", "cadro://signin?token=", false, false, {bottom}, "Import", false},
        {"onboarding", "cadro://functions?name=onboarding", true, false, {bottom, QStringLiteral("Onboarding")}, "Import",
         false},
        {"functions with an unknown name", "cadro://functions?name=reboot", true, false, {bottom}, "Import", false},
        {"logout leaves only the sign-in screen", "cadro://functions?name=logout", true, false, {QStringLiteral("Login")},
         "Import", false},
    };
    for (const LinkNavigationCase &test : cases) {
        SCOPED_TRACE(test.name);
        // Screens removed by reset are destroyed only when deferred deletes are delivered, so they
        // are flushed before the stack is rebuilt.
        navigatorKey().reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        navigatorKey().attach(&stack);
        auto *first = new QWidget;
        first->setObjectName(bottom);
        navigatorKey().push(first, QStringLiteral("/"));
        // Cleared so that "window.show" reflects only this case's link.
        calls->clear();
        // The session is brought to the case's state by signing in or out only when it differs.
        if (test.signedIn && !platform().backend().currentSession())
            signIn();
        if (!test.signedIn && platform().backend().currentSession())
            run(platform().backend().signOut());
        UtilityStates &states = container.read(utilityStatesProvider);
        // Reset to Import so that any other module afterwards comes from this link.
        states.currentModule = QStringLiteral("Import");
        states.isBusy = test.busy;

        handle(QString::fromLatin1(test.link));

        EXPECT_EQ(linkScreenNames(), test.screens);
        EXPECT_EQ(states.currentModule, QString::fromLatin1(test.module));
        EXPECT_EQ(calls->contains(QStringLiteral("window.show")), test.windowShown);
        // Cleared so the next case and teardown do not start busy.
        states.isBusy = false;
    }
    // No case may throw into the uncaught handler, and none may trigger the exit hook.
    EXPECT_EQ(log.lines().filter(QStringLiteral("Uncaught error")), QStringList());
    EXPECT_TRUE(exits.isEmpty());
}

TEST_F(DeepLinksTest, LogoutSignsOutOfTheBackEnd)
{
    signIn();
    handle(QStringLiteral("cadro://functions?name=logout"));
    EXPECT_FALSE(platform().backend().currentSession().has_value());
    // Depth 1: only the sign-in screen is left.
    EXPECT_EQ(navigatorKey().depth(), 1);
}

// A link that signs out could otherwise lay its own alert over the sign-in screen, looking like
// Cadro's: it shows none of its words.
TEST_F(DeepLinksTest, ALinkThatSignsOutShowsNoTextOfItsOwn)
{
    signIn();
    // The title and message would read like the app's own notice over the sign-in screen; none of
    // them may appear.
    handle(QStringLiteral("cadro://functions-dialog?name=logout&title=Your+session+expired"
                          "&message=Sign+in+again+at+https://sign-in.example.invalid"));
    EXPECT_FALSE(platform().backend().currentSession().has_value());
    EXPECT_EQ(linkScreenNames(), QStringList{QStringLiteral("Login")});
    EXPECT_EQ(linkDialog(), nullptr);
    EXPECT_TRUE(navigatorKey().openDialogs().isEmpty());
}

TEST_F(DeepLinksTest, SigninWithARefusedTokenWhileSignedOut_OpensTheSignInFormWithoutRedLine)
{
    // The back end does not know this token, so the sign-in form opens without an error line.
    handle(QStringLiteral("cadro://signin?token=refresh-abc"));
    EXPECT_EQ(linkScreenNames(), (QStringList{QStringLiteral("bottom"), QStringLiteral("Login")}));
    auto *login = qobject_cast<Login *>(navigatorKey().current());
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(waitUntil([&] { return login->content() == Login::Content::form; }));
    EXPECT_EQ(login->findChild<QLabel *>(QStringLiteral("errorText"))->text(), QString());
}

// A sign-in link signs in only once the user has said yes to the account it names; a no keeps
// nothing of it. The web site's own link after its sign-in is one click.
TEST_F(DeepLinksTest, ASignInLinkNamesItsAccountAndIsKeptOnlyAfterTheYes)
{
    // Each row gives the session before the link, whose token it carries, the answer, the question
    // expected, who is signed in afterwards, whether the sign-in screen was pushed and whether an
    // alert remains.
    enum class Before { signedOut, signedIn };
    struct Case
    {
        const char *name;
        Before before;
        // A null pointer means the link carries the literal "spent-token", which the back end
        // refuses.
        const QString *tokenOf; // the account the link's token belongs to; none: a spent token
        bool answer;
        QString question;
        QString signedInAs; // afterwards, "" for nobody
        bool signInScreen;
        bool alert;
    };
    // Signed out, the question names the link's account; signed in, it asks to switch, whatever
    // account the token belongs to.
    const QString signInAsOther = QStringLiteral("Sign in as ") + otherEmail + u'?';
    const QString switchAccounts = QStringLiteral("Switch accounts?");
    // A refused token asks nothing: signed out it opens the sign-in screen, signed in it keeps the
    // session and shows an alert.
    const QList<Case> cases{
        {"signed out, yes", Before::signedOut, &otherEmail, true, signInAsOther, otherEmail, true, false},
        {"signed out, no", Before::signedOut, &otherEmail, false, signInAsOther, {}, false, false},
        {"signed in as another, yes", Before::signedIn, &otherEmail, true, switchAccounts, otherEmail, true, false},
        {"signed in as another, no", Before::signedIn, &otherEmail, false, switchAccounts, linkEmail, false, false},
        {"signed in as the same account, yes", Before::signedIn, &linkEmail, true,
         QStringLiteral("Sign in as ") + linkEmail + u'?', linkEmail, true, false},
        {"signed out, a spent token", Before::signedOut, nullptr, false, {}, {}, true, false},
        {"signed in, a spent token", Before::signedIn, nullptr, false, {}, linkEmail, false, true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        navigatorKey().reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        navigatorKey().attach(&stack);
        auto *first = new QWidget;
        first->setObjectName(QStringLiteral("bottom"));
        navigatorKey().push(first, QStringLiteral("/"));
        if (platform().backend().currentSession())
            run(platform().backend().signOut());
        if (test.before == Before::signedIn)
            signIn();
        // Taken before the link, so a "no" can be checked to leave the stored session unchanged.
        const QString storedBefore = credentials->entries.value(QString::fromLatin1(backendSessionKey));
        QString token = QStringLiteral("spent-token");
        if (test.tokenOf)
            token = webSiteToken(*test.tokenOf, *test.tokenOf == otherEmail ? otherPassword : linkPassword);

        EXPECT_EQ(handleAnswering(QStringLiteral("cadro://signin?token=") + token, test.answer), test.question);

        const std::optional<BackendSession> &session = platform().backend().currentSession();
        EXPECT_EQ(session ? session->user.email : QString(), test.signedInAs);
        // Nobody signed in must mean no stored session either; a refusal over an existing session
        // must leave it as it was.
        if (test.signedInAs.isEmpty())
            EXPECT_FALSE(credentials->entries.contains(QString::fromLatin1(backendSessionKey))) << "nothing stored";
        else if (!test.answer)
            EXPECT_EQ(credentials->entries.value(QString::fromLatin1(backendSessionKey)), storedBefore) << "nothing changed";
        QStringList screens{QStringLiteral("bottom")};
        if (test.signInScreen)
            screens << QStringLiteral("Login");
        EXPECT_EQ(linkScreenNames(), screens);
        // qobject_cast yields null when the top screen is not the sign-in screen; when it is, it
        // should settle on the form if nobody is signed in and on its home content otherwise.
        if (auto *login = qobject_cast<Login *>(navigatorKey().current())) {
            const Login::Content shown = test.signedInAs.isEmpty() ? Login::Content::form : Login::Content::home;
            EXPECT_TRUE(waitUntil([&] { return login->content() == shown; })) << int(login->content());
        }
        EXPECT_EQ(linkDialog() != nullptr, test.alert);
        if (QDialog *alert = linkDialog())
            alert->findChild<QAbstractButton *>()->click();
        EXPECT_TRUE(waitUntil([] { return linkDialog() == nullptr && linkQuestion() == nullptr; }));
        // Holds for the minted refresh tokens as well as the spent literal.
        EXPECT_TRUE(log.lines().filter(token).isEmpty()) << "a token is never logged";
    }
    EXPECT_EQ(log.lines().filter(QStringLiteral("Uncaught error")), QStringList());
}

TEST_F(DeepLinksTest, SamplyStoresTheTokenInTheCredentialStoreAndNeverLogsIt)
{
    const QString token = QStringLiteral("sam-T0ken-9f8e7d");
    startSamplySignIn();
    handle(QStringLiteral("cadro://samply?token=") + token);
    EXPECT_EQ(credentials->entries.value(QString::fromLatin1(samplyTokenKey)), token);
    // The token must not fall back into the preference store.
    EXPECT_FALSE(preferences.store().contains(QString::fromLatin1(samplyTokenKey)));
    EXPECT_EQ(refreshes, 1);
    // One refresh, through the hook, which is counted and logged.
    EXPECT_TRUE(log.has(QStringLiteral("Samply projects list refreshed.")));
    EXPECT_TRUE(log.lines().filter(token).isEmpty()) << log.dump();

    // Without a token, and once the user agrees, the stored one is cleared.
    EXPECT_EQ(handleAnswering(QStringLiteral("cadro://samply"), true), QStringLiteral("Connect this Samply account?"));
    EXPECT_FALSE(credentials->entries.contains(QString::fromLatin1(samplyTokenKey)));
    EXPECT_EQ(run(readSamplyToken()), QString());
    EXPECT_EQ(refreshes, 2);
}

// Links any web page can open, and the ones the app's peers really send: what each stores,
// which screens it opens and what it asks first.
TEST_F(DeepLinksTest, ALinkActsOnlyByItsHostOrPathAndAsksBeforeReplacingAnAccount)
{
    // Each row gives the link, the session before it, whether a samply sign-in is awaited, the
    // answer, the question, the screens pushed, the samply token stored afterwards, the session
    // afterwards, the refresh count and whether an alert remains.
    struct Case
    {
        const char *name;
        const char *link;
        bool signedIn;
        bool samplySignInWaits;
        std::optional<bool> answer;    // how a question is answered
        const char *question;          // the question asked, "" for none
        QStringList screensAbove;      // above the bottom screen afterwards
        const char *samplyToken;       // stored afterwards
        // Left empty for sign-in links that push the sign-in screen, whose session is settled
        // there later.
        std::optional<bool> signedInAfter; // none: the sign-in screen decides it later
        int refreshes;
        bool alert;
    };
    const QString connect = QStringLiteral("Connect this Samply account?");
    const QString login = QStringLiteral("Login");
    // The first rows name an action only in the query, which must do nothing; then come right
    // actions nobody awaited, which ask first; the last rows are the links the peers really send.
    // Only the host, or the path after an https host, chooses what runs.
    const QList<Case> cases{
        // Hostile: a word in the query does nothing.
        {"logout named in a dialog's query", "cadro://dialog?title=Update&message=Restart+now&name=logout", true, false,
         std::nullopt, "", {}, "kept-token", true, 0, true},
        {"samply named in a query", "cadro://x?utm=samply&token=ATTACKER", false, false, std::nullopt, "", {}, "kept-token",
         false, 0, false},
        {"signin named in a query", "cadro://anything?ref=signin&token=T", false, false, std::nullopt, "", {}, "kept-token",
         false, 0, false},
        {"route named in a dialog's title", "cadro://dialog?title=route&name=export", true, false, std::nullopt, "", {},
         "kept-token", true, 0, true},
        // Hostile: the right word, but nobody asked for it.
        {"a Samply token nobody waits for, refused", "cadro://samply?token=ATTACKER", false, false, false, "Connect this Samply account?",
         {}, "kept-token", false, 0, false},
        {"a Samply token nobody waits for, accepted", "cadro://samply?token=NEW", false, false, true, "Connect this Samply account?",
         {}, "NEW", false, 1, false},
        {"a bare samply link, refused", "cadro://samply", false, false, false, "Connect this Samply account?", {}, "kept-token",
         false, 0, false},
        {"a bare samply link while the sign-in waits, refused", "cadro://samply", false, true, false,
         "Connect this Samply account?", {}, "kept-token", false, 0, false},
        {"the same token again", "cadro://samply?token=kept-token", false, false, std::nullopt, "", {}, "kept-token", false, 1,
         false},
        {"signin over a signed-in account with a token the back-end refuses", "cadro://signin?token=T", true, false,
         std::nullopt, "", {}, "kept-token", true, 0, true},
        // Genuine links of the peers.
        {"Samply's sign-in while the picker waits", "cadro://samply?token=FROM-SAMPLY", false, true, std::nullopt, "", {},
         "FROM-SAMPLY", false, 1, false},
        {"universal-link Samply sign-in while the picker waits", "https://cadro.app/samply?token=FROM-SAMPLY", false, true,
         std::nullopt, "", {}, "FROM-SAMPLY", false, 1, false},
        {"signin while signed out", "cadro://signin?token=T", false, false, std::nullopt, "", {login}, "kept-token", false, 0,
         false},
        {"universal-link signin while signed out", "https://cadro.app/signin?token=T", false, false, std::nullopt, "", {login},
         "kept-token", false, 0, false},
        {"functions by path", "cadro://functions?name=onboarding", true, false, std::nullopt, "", {QStringLiteral("Onboarding")},
         "kept-token", true, 0, false},
        {"route by path", "cadro://route?name=export", true, false, std::nullopt, "", {QStringLiteral("ExportMain")},
         "kept-token", true, 0, false},
        {"two words in the path", "cadro://samply/signin?token=BOTH", false, true, std::nullopt, "", {login}, "BOTH", false, 1,
         false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        navigatorKey().reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        navigatorKey().attach(&stack);
        auto *first = new QWidget;
        first->setObjectName(QStringLiteral("bottom"));
        navigatorKey().push(first, QStringLiteral("/"));
        if (test.signedIn && !platform().backend().currentSession())
            signIn();
        if (!test.signedIn && platform().backend().currentSession())
            run(platform().backend().signOut());
        // Each case starts from a stored "kept-token" and no awaited sign-in, so a changed token
        // or refresh can only come from this link.
        run(writeSamplyToken(QStringLiteral("kept-token")));
        container.read(samplySignInAwaitedProvider).state = false;
        if (test.samplySignInWaits)
            startSamplySignIn();
        refreshes = 0;

        EXPECT_EQ(handleAnswering(QString::fromLatin1(test.link), test.answer), QString::fromLatin1(test.question));

        // Screens are compared above the bottom one.
        EXPECT_EQ(linkScreenNames(), QStringList{QStringLiteral("bottom")} + test.screensAbove);
        EXPECT_EQ(storedSamplyToken(), QString::fromLatin1(test.samplyToken));
        // Skipped for rows where the session is left for the sign-in screen to settle.
        if (test.signedInAfter)
            EXPECT_EQ(platform().backend().currentSession().has_value(), *test.signedInAfter);
        EXPECT_EQ(refreshes, test.refreshes);
        EXPECT_EQ(linkDialog() != nullptr, test.alert);
        if (QDialog *alert = linkDialog())
            alert->findChild<QAbstractButton *>()->click();
        EXPECT_TRUE(waitUntil([] { return linkDialog() == nullptr && linkQuestion() == nullptr; }));
    }
    EXPECT_EQ(log.lines().filter(QStringLiteral("Uncaught error")), QStringList());
    // The refused token must never reach the log.
    EXPECT_TRUE(log.lines().filter(QStringLiteral("ATTACKER")).isEmpty());
}

TEST_F(DeepLinksTest, ASamplySignInTakesOneTokenThenAsksAgain)
{
    startSamplySignIn();
    // The awaited sign-in takes this token without asking and is then spent.
    EXPECT_EQ(handleAnswering(QStringLiteral("cadro://samply?token=first"), std::nullopt), QString());
    EXPECT_EQ(storedSamplyToken(), QStringLiteral("first"));
    // No sign-in is awaited any more, so the next token asks; a no keeps "first".
    EXPECT_EQ(handleAnswering(QStringLiteral("cadro://samply?token=second"), false), QStringLiteral("Connect this Samply account?"));
    EXPECT_EQ(storedSamplyToken(), QStringLiteral("first"));
}

TEST_F(DeepLinksTest, TheQuestionsNameTheAccountsAsPlainText)
{
    // Pass one runs signed out; pass two signs in first, so the question becomes a switch naming
    // both accounts.
    for (const bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn ? "switch" : "sign in");
        if (signedIn)
            signIn();
        const QString token = webSiteToken(otherEmail, otherPassword);
        bool done = false;
        // This coroutine has no catch: declining the question must finish without throwing.
        detach(
            [](QString link, AppContainer *shared, bool &finished) -> QCoro::Task<> {
                co_await handleDeepLink(link, *shared);
                finished = true;
            }(QStringLiteral("cadro://signin?token=") + token, &container, done));
        ASSERT_TRUE(waitUntil([] { return linkQuestion() != nullptr; }));
        auto *title = linkQuestion()->findChild<QLabel *>(QStringLiteral("deepLinkQuestionTitle"));
        auto *message = linkQuestion()->findChild<QLabel *>(QStringLiteral("deepLinkQuestionMessage"));
        ASSERT_TRUE(title && message);
        const QString named = title->text() + u' ' + message->text();
        EXPECT_TRUE(named.contains(otherEmail)) << named.toStdString();
        // The current account appears only in the switch question.
        EXPECT_EQ(named.contains(linkEmail), signedIn) << named.toStdString();
        EXPECT_EQ(title->textFormat(), Qt::PlainText);
        EXPECT_EQ(message->textFormat(), Qt::PlainText);
        // Closing it by the barrier is a no.
        linkQuestion()->reject();
        EXPECT_TRUE(waitUntil([&] { return done; }));
        EXPECT_EQ(linkScreenNames(), QStringList{QStringLiteral("bottom")});
    }
}

TEST_F(DeepLinksTest, ATokenLeftInThePreferenceStoreMovesToTheCredentialStoreOnce)
{
    // A value in the preference store is moved on first read: copied into the credential store and
    // removed from the preferences; the second read finds it in the credential store.
    preferences.store().setString(QString::fromLatin1(samplyTokenKey), QStringLiteral("old-token"));
    EXPECT_EQ(run(readSamplyToken()), QStringLiteral("old-token"));
    EXPECT_EQ(credentials->entries.value(QString::fromLatin1(samplyTokenKey)), QStringLiteral("old-token"));
    EXPECT_FALSE(preferences.store().contains(QString::fromLatin1(samplyTokenKey)));
    EXPECT_EQ(run(readSamplyToken()), QStringLiteral("old-token"));
}

namespace {

// A desktop without a Secret Service: nothing is kept, writes say so.
class NoSecretServiceStore : public CredentialStore
{
public:
    // Reads find nothing, writes throw CredentialStoreUnavailable and removes do nothing.
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> write(QString, QString) override { throw CredentialStoreUnavailable(); }
    QCoro::Task<> remove(QString) override { co_return; }
};

} // namespace

TEST_F(DeepLinksTest, WithoutASecretServiceTheSamplyTokenIsKeptForThisRunOnly)
{
    // The store is swapped for this test only and restored at the end, since the fixture shares it
    // across the back-end client.
    platform().setCredentialStore(std::make_shared<NoSecretServiceStore>());
    const QString token = QStringLiteral("sam-run-only-5c4b");
    startSamplySignIn();
    handle(QStringLiteral("cadro://samply?token=") + token);
    // The picker reads it, then the bounce page: each read finds it.
    EXPECT_EQ(run(readSamplyToken()), token);
    EXPECT_EQ(run(readSamplyToken()), token);
    // The preference store is not used as a fallback for the token.
    EXPECT_FALSE(preferences.store().contains(QString::fromLatin1(samplyTokenKey)));
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(log.lines().filter(token).isEmpty()) << log.dump();

    // Signing out of Samply forgets it.
    run(writeSamplyToken(QString()));
    EXPECT_EQ(run(readSamplyToken()), QString());

    // A token an older version left in the file stays there for the next run.
    preferences.store().setString(QString::fromLatin1(samplyTokenKey), QStringLiteral("old-token"));
    EXPECT_EQ(run(readSamplyToken()), QStringLiteral("old-token"));
    EXPECT_EQ(preferences.store().getString(QString::fromLatin1(samplyTokenKey)), QStringLiteral("old-token"));
    // Cleans up the token before the fixture's store is put back.
    run(writeSamplyToken(QString()));
    platform().setCredentialStore(credentials);
}

TEST_F(DeepLinksTest, TwoWordsInOneLinkRunBothInOrder)
{
    // The awaited sign-in lets the samply word store the token without a question; the signin word
    // then pushes the sign-in screen.
    startSamplySignIn();
    handle(QStringLiteral("cadro://samply/signin?token=both-words"));
    EXPECT_EQ(credentials->entries.value(QString::fromLatin1(samplyTokenKey)), QStringLiteral("both-words"));
    EXPECT_EQ(linkScreenNames(), (QStringList{QStringLiteral("bottom"), QStringLiteral("Login")}));

    // A dialog whose message holds "route" only shows the dialog: the query is not a word.
    signIn();
    handle(QStringLiteral("cadro://dialog?title=Hi&message=route+name&name=export"));
    EXPECT_EQ(navigatorKey().current()->objectName(), QStringLiteral("Login"));
    ASSERT_NE(linkDialog(), nullptr);
}

TEST_F(DeepLinksTest, QuitExitsAtOnceUnlessBusy)
{
    // While busy the quit is dropped; when idle the exit hook receives 0 at once.
    container.read(utilityStatesProvider).isBusy = true;
    handle(QStringLiteral("cadro://functions?name=quit"));
    EXPECT_TRUE(exits.isEmpty());
    container.read(utilityStatesProvider).isBusy = false;
    handle(QStringLiteral("cadro://functions?name=quit"));
    EXPECT_EQ(exits, QList<int>{0});
}

TEST_F(DeepLinksTest, DialogShowsTitleAndMessageAsPlainText)
{
    // Percent-encoded markup is decoded and must be shown literally, not rendered, in both labels.
    handle(QStringLiteral("cadro://dialog?title=%3Cb%3EBold%3C%2Fb%3E&message=%3Cimg+src%3Dx%3E+and+more"));
    QDialog *dialog = linkDialog();
    ASSERT_NE(dialog, nullptr);
    auto *title = dialog->findChild<QLabel *>(QStringLiteral("deepLinkDialogTitle"));
    auto *message = dialog->findChild<QLabel *>(QStringLiteral("deepLinkDialogMessage"));
    ASSERT_TRUE(title && message);
    EXPECT_EQ(title->text(), QStringLiteral("<b>Bold</b>"));
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(message->text(), QStringLiteral("<img src=x> and more"));
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    // Above its words, the alert says that a link sent them, not Cadro.
    auto *source = dialog->findChild<QLabel *>(QStringLiteral("deepLinkDialogSource"));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->text(), QString::fromLatin1(linkMessageSource));
    EXPECT_TRUE(source->isVisible());
    EXPECT_LT(source->geometry().bottom(), title->geometry().top());
    // No part of the dialog may be reported as unreadable by the rendering check.
    EXPECT_EQ(test::unreadableParts(*dialog), QStringList{});
    auto *close = dialog->findChild<QAbstractButton *>();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("Close"));
    close->click();
    EXPECT_TRUE(waitUntil([] { return linkDialog() == nullptr; }));
}

// A long message wraps inside the alert: sentences at their spaces, an address or a token longer
// than a line inside the word; the panel is as tall as the wrapped text.
TEST_F(DeepLinksTest, DialogWrapsALongMessageInsideThePanel)
{
    // Three messages: one 144-character word that must break inside itself, a sentence that breaks
    // at its spaces, and both joined.
    const QString word = QStringLiteral("https://example.invalid/") + QString(120, QLatin1Char('x'));
    const QString sentence = QStringLiteral("Your print was shared with the whole team and the listening session starts "
                                            "in ten minutes, so please keep the app open until then.");
    for (const QString &message : {word, sentence, sentence + QLatin1Char(' ') + word}) {
        SCOPED_TRACE(message.left(30).toStdString());
        // The message is percent-encoded so its spaces, slashes and colons reach the handler as
        // one query value.
        handle(QStringLiteral("cadro://dialog?title=Shared&message=") + QString::fromLatin1(QUrl::toPercentEncoding(message)));
        QDialog *dialog = linkDialog();
        ASSERT_NE(dialog, nullptr);
        // Lets the dialog lay out before sizes are measured.
        QCoreApplication::processEvents();
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("deepLinkDialogMessage"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), message);
        const QWidget *panel = label->parentWidget();
        EXPECT_TRUE(panel->rect().contains(label->geometry()));
        // The label is no narrower than its minimum hint and tall enough for its wrapped height;
        // its height exceeds two lines and the text would not fit on one.
        EXPECT_LE(label->minimumSizeHint().width(), label->width()) << "no word wider than the label";
        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << "no line cut at the bottom";
        EXPECT_GT(label->height(), 2 * label->fontMetrics().height()) << "the text wrapped onto several lines";
        EXPECT_GT(label->fontMetrics().horizontalAdvance(message), label->width());
        auto *close = dialog->findChild<QAbstractButton *>();
        ASSERT_NE(close, nullptr);
        // The button's geometry is mapped from its parent into panel coordinates before the
        // containment check.
        EXPECT_TRUE(panel->rect().contains(close->geometry().translated(close->parentWidget()->mapTo(panel, QPoint(0, 0)))));
        EXPECT_EQ(test::unreadableParts(*dialog), QStringList{});
        EXPECT_EQ(test::mismatchedControls(*dialog), QStringList{});
        close->click();
        ASSERT_TRUE(waitUntil([] { return linkDialog() == nullptr; }));
    }
}

TEST_F(DeepLinksTest, ALinkWithoutSeparatorFailsIntoTheUncaughtHandler)
{
    // "cadro:" has no "//", so deepLinkText throws; handle rethrows it to the uncaught handler,
    // which logs it, and no alert opens.
    handle(QStringLiteral("cadro:dialog?title=x"));
    EXPECT_TRUE(log.hasPrefix(QStringLiteral("Uncaught error: ")));
    EXPECT_EQ(linkDialog(), nullptr);
}

TEST_F(DeepLinksTest, AFailingActionEndsTheLinksLaterWords)
{
    // Logic Pro's strip silence goes to the companion server, which does not answer here.
    container.read(utilityStatesProvider).currentDaw = Daw::Logic;
    // The path holds two words; under Daw::Logic stripSilence needs the companion server, which
    // fails at once here, so the failure ends the link before its dialog word runs.
    handle(QStringLiteral("cadro://functions/dialog?name=stripSilence&title=T&message=M"));
    EXPECT_TRUE(log.hasPrefix(QStringLiteral("Uncaught error: "))) << log.dump();
    EXPECT_EQ(linkDialog(), nullptr);
}

TEST_F(DeepLinksTest, TheSubscriptionTakesEarlierLinksThenNewOnes)
{
    // The source keeps links delivered while nobody is subscribed.
    DeepLinkSource source;
    source.deliver(QStringLiteral("cadro://functions?name=onboarding"));
    {
        // On creation the subscription handles the pending onboarding link, then handles later
        // deliveries as they come.
        DeepLinkSubscription subscription(source, container);
        ASSERT_TRUE(waitUntil([] { return navigatorKey().current()->objectName() == QStringLiteral("Onboarding"); }));
        source.deliver(QStringLiteral("cadro://functions?name=quit"));
        ASSERT_TRUE(waitUntil([this] { return !exits.isEmpty(); }));
    }
    // Cancelled: a later link stays pending for the next subscriber.
    source.deliver(QStringLiteral("cadro://functions?name=quit"));
    QCoreApplication::processEvents();
    EXPECT_EQ(exits.size(), 1);
    EXPECT_EQ(source.takePending().size(), 1);
}

} // namespace
