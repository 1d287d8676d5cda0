#include "flows/shell/deep_link_flow.h"

#include "core/logging.h"
#include "core/state_controller.h"
#include "daw/logic/logic_batch_import.h"
#include "daw/pro_tools/pro_tools_strip_silence.h"
#include "flows/export/samply_projects.h"
#include "flows/sessions/batch_walks.h"
#include "platform/backend_client.h"
#include "platform/deep_link_source.h"
#include "platform/platform.h"
#include "platform/samply_token.h"
#include "platform/window_manager.h"
#include "state/providers.h"
#include "state/utility_states.h"

#include <cstdio>
#include <cstdlib>

namespace cadro {

namespace {

void exitProcessNow(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

} // namespace

std::unique_ptr<DeepLinkHooks> buildDeepLinkHooks(AppContainer &container)
{
    // The container owns the hooks, so it outlives them.
    AppContainer *shared = &container;
    return std::make_unique<DeepLinkHooks>(
        DeepLinkHooks{[shared] { invalidateSamplyProjects(*shared); }, &exitProcessNow});
}

DeepLinkFlow::DeepLinkFlow(AppContainer &container, DeepLinkHooks &hooks, DeepLinkPresenter presenter)
    : _ref(container)
    , _hooks(hooks)
    , _presenter(std::move(presenter))
{
}

namespace {

// Signed out by a link, the user would take the link's own words over the sign-in screen for
// Cadro's ("Your session expired, sign in again at ..."): such a link shows none.
bool showsItsMessage(const DeepLinkRequest &request)
{
    if (!request.dialog)
        return false;
    if (request.functions && request.name == QStringLiteral("logout")) {
        qCInfo(lcApp).noquote() << "A link that signs out shows no message of its own; its message was left out.";
        return false;
    }
    return true;
}

} // namespace

QCoro::Task<> DeepLinkFlow::handle(QString link)
{
    const DeepLinkRequest request = readDeepLink(link);
    const bool message = showsItsMessage(request);
    if (walkHeld(_ref)) {
        // A batch import or a bounce holds the DAW and the screen (also a walk left running
        // behind "Back"): nothing may drive the one or leave the other under it. A link's message
        // only shows a dialog, so it still shows.
        qCInfo(lcApp).noquote() << "A link came while Cadro is busy; only its message, if any, is shown.";
        if (message)
            _presenter.linkMessage(request.title, request.message);
        co_return;
    }

    if (request.samply)
        co_await takeSamplyToken(request.token);
    if (request.signin && !request.token.isEmpty())
        co_await signIn(request.token);
    if (request.route)
        co_await route(request.name);
    if (request.functions)
        co_await runFunction(request.name);
    if (message)
        _presenter.linkMessage(request.title, request.message);
}

QCoro::Task<> DeepLinkFlow::storeSamplyToken(QString token)
{
    co_await writeSamplyToken(token);
    qCInfo(lcApp).noquote() << "Samply token received; the Samply projects list will be refreshed.";
    _hooks.refreshSamplyProjects();
    qCInfo(lcApp).noquote() << "Samply projects list refreshed.";
}

// Any page can open a link: a token is taken at once only when the sign-in this run opened
// waits for it, else the user says whether that account replaces the connected one.
QCoro::Task<> DeepLinkFlow::takeSamplyToken(QString token)
{
    StateController<bool> &awaited = _ref.read(samplySignInAwaitedProvider);
    if (awaited.state && !token.isEmpty()) {
        awaited.setState(false);
        co_await storeSamplyToken(token);
        co_return;
    }
    if (token != co_await readSamplyToken()) {
        const QString message = token.isEmpty()
            ? QStringLiteral("A link asks to disconnect the Samply account Cadro! uploads to now.")
            : QStringLiteral("A link asks to connect a Samply account. From now on, Cadro! uploads to that account.");
        if (!co_await _presenter.ask(QStringLiteral("Connect this Samply account?"), message, QStringLiteral("Connect"))) {
            qCInfo(lcApp).noquote() << "Samply link declined; the Samply account stays as it was.";
            co_return;
        }
    }
    co_await storeSamplyToken(token);
}

// Any page can open a link: the session it hands in is read first, the user sees which account
// that is and says yes before it is kept; a no keeps nothing.
QCoro::Task<> DeepLinkFlow::signIn(QString token)
{
    BackendClient &backend = platform().backend();
    // The start-up reads the stored session without waiting: who is signed in is known after it.
    try {
        co_await backend.restoreSession();
    } catch (const std::exception &error) {
        qCInfo(lcApp).noquote() << "Stored session not read before the sign-in link:" << what(error);
    }
    std::optional<BackendSession> offered;
    try {
        offered = co_await backend.sessionOf(token);
        if (offered->user.email.isEmpty())
            throw std::runtime_error("the session names no account");
    } catch (const std::exception &error) {
        qCInfo(lcApp).noquote() << "Sign-in link not used:" << what(error);
        offered.reset();
    }
    const std::optional<BackendSession> signedIn = backend.currentSession();
    if (!offered) {
        // Signed out, the sign-in screen shows its form as for any refused session.
        if (signedIn)
            _presenter.alert(QStringLiteral("Sign-in link not used"),
                             QStringLiteral("The link's sign-in has expired or was used already. You stay signed in as %1.")
                                 .arg(signedIn->user.email));
        else
            _presenter.open(DeepLinkTarget::signIn);
        co_return;
    }

    const QString email = offered->user.email;
    bool agreed = false;
    if (signedIn && signedIn->user.id != offered->user.id) {
        agreed = co_await _presenter.ask(QStringLiteral("Switch accounts?"),
                                         QStringLiteral("You are signed in as %1. A link asks to sign in as %2.")
                                             .arg(signedIn->user.email, email),
                                         QStringLiteral("Switch account"));
    } else {
        agreed = co_await _presenter.ask(QStringLiteral("Sign in as %1?").arg(email),
                                         QStringLiteral("A link asks to sign Cadro! in to this account."),
                                         QStringLiteral("Sign in"));
    }
    if (!agreed) {
        qCInfo(lcApp).noquote() << "Sign-in link declined; nothing of it was kept.";
        co_return;
    }
    co_await backend.keepSession(*offered);
    _presenter.open(DeepLinkTarget::signIn);
}

QCoro::Task<> DeepLinkFlow::route(QString name)
{
    if (!platform().backend().currentSession())
        co_return;
    UtilityStates &states = _ref.read(utilityStatesProvider);
    if (name == QStringLiteral("import")) {
        states.setCurrentModule(QStringLiteral("Import"));
        co_await platform().windowManager().show();
        _presenter.open(DeepLinkTarget::importWorkspace);
    } else if (name == QStringLiteral("export")) {
        states.setCurrentModule(QStringLiteral("Export"));
        co_await platform().windowManager().show();
        _presenter.open(DeepLinkTarget::exportWorkspace);
    }
}

QCoro::Task<> DeepLinkFlow::runFunction(QString name)
{
    if (name == QStringLiteral("stripSilence")) {
        if (_ref.read(utilityStatesProvider).currentDaw == Daw::ProTools)
            co_await exteralStripSilence();
        else
            co_await stripSilenceSelectedTracksLogicPro(_ref);
    } else if (name == QStringLiteral("settings")) {
        _presenter.open(DeepLinkTarget::settings);
    } else if (name == QStringLiteral("onboarding")) {
        _presenter.open(DeepLinkTarget::onboarding);
    } else if (name == QStringLiteral("quit")) {
        _hooks.exitProcess(0);
    } else if (name == QStringLiteral("logout")) {
        co_await platform().backend().signOut();
        _presenter.open(DeepLinkTarget::signInAlone);
    }
}

} // namespace cadro
