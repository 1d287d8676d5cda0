/*
 * Turns links opened from outside the app into actions: storing a Samply token, opening sign-in
 * with a token, switching to a screen, running a named function or showing a message dialog.
 * DeepLinkSubscription passes every link to handleDeepLink as a detached task, both those the
 * source held before the subscription and each later linkReceived. handleDeepLink cuts off the
 * scheme, drops the link while the app is busy, and tests the rest for keywords, reading values
 * through parameter(). Exiting the process and refreshing the Samply projects go through the
 * shared hooks from deepLinkHooks().
 */
#include "screens/deep_links.h"

#include "components/navigator.h"
#include "components/settings/settings_dialog.h"
#include "daw/logic_batch_import.h"
#include "daw/pro_tools_strip_silence.h"
#include "platform/backend_client.h"
#include "platform/deep_link_source.h"
#include "platform/platform.h"
#include "platform/samply_token.h"
#include "platform/window_manager.h"
#include "screens/account/login.h"
#include "screens/account/onboarding.h"
#include "screens/pending_workspace.h"
#include "state_management/providers.h"
#include "state_management/utility_states.h"
#include "utils/app_container.h"
#include "utils/async.h"
#include "utils/logging.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace cadro {

namespace {

// A parameter of the link's query, decoded as web pages encode it ("+" for a space); "" when absent.
QString parameter(const QUrl &url, const QString &name)
{
    QString query = url.query(QUrl::FullyEncoded);
    // Only literal "+" characters become spaces: "title=Hello+World" decodes to "Hello World",
    // while a plus sent as "%2B" is untouched here and decodes to "+".
    query.replace(QLatin1Char('+'), QStringLiteral("%20"));
    return QUrlQuery(query).queryItemValue(name, QUrl::FullyDecoded);
}

// The projects list is refreshed only after the token write has finished, so the refresh sees the
// new token.
QCoro::Task<> storeSamplyToken(QString token)
{
    co_await writeSamplyToken(token);
    qCInfo(lcApp).noquote() << "Samply token received; the Samply projects list will be refreshed.";
    deepLinkHooks().refreshSamplyProjects();
    qCInfo(lcApp).noquote() << "Samply projects list refreshed.";
}

QCoro::Task<> route(QString name, AppContainer &container)
{
    // Without a signed-in session the link is ignored, so no screen is pushed over the login flow.
    if (!platform().backend().currentSession())
        co_return;
    UtilityStates &states = container.read(utilityStatesProvider);
    // The module is set before the window is shown and the screen pushed; names other than
    // "import" and "export" do nothing.
    if (name == QStringLiteral("import")) {
        states.setCurrentModule(QStringLiteral("Import"));
        co_await platform().windowManager().show();
        navigatorKey().push(makeHome(false));
    } else if (name == QStringLiteral("export")) {
        states.setCurrentModule(QStringLiteral("Export"));
        co_await platform().windowManager().show();
        navigatorKey().push(makeExportMain());
    }
}

QCoro::Task<> runFunction(QString name, AppContainer &container)
{
    if (name == QStringLiteral("stripSilence")) {
        // Pro Tools gets its own strip-silence step; any other current DAW, including an empty
        // one, takes the Logic Pro path.
        if (container.read(utilityStatesProvider).currentDaw == QStringLiteral("Pro Tools"))
            co_await exteralStripSilence();
        else
            co_await stripSilenceSelectedTracksLogicPro(container);
    } else if (name == QStringLiteral("settings")) {
        // Detached, so the settings dialog does not hold up the rest of this link's handling.
        detach(showSettings(container));
    } else if (name == QStringLiteral("onboarding")) {
        navigatorKey().push(new Onboarding);
    } else if (name == QStringLiteral("quit")) {
        // Goes through the hook, so a replaced exitProcess decides what quitting does.
        deepLinkHooks().exitProcess(0);
    } else if (name == QStringLiteral("logout")) {
        // Sign-out is awaited before the navigation stack is cleared down to a login screen with
        // no token.
        co_await platform().backend().signOut();
        navigatorKey().pushAndClear(new Login(std::nullopt));
    }
}

// Title and message come from outside: shown as plain text, never as markup.
void showMessage(const QString &title, const QString &message)
{
    auto *dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("deepLinkDialog"));
    dialog->setWindowTitle(title);
    auto *column = new QVBoxLayout(dialog);
    auto *heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("deepLinkDialogTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    heading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    column->addWidget(heading);
    auto *content = new QLabel(message);
    content->setObjectName(QStringLiteral("deepLinkDialogMessage"));
    content->setTextFormat(Qt::PlainText);
    content->setWordWrap(true);
    column->addWidget(content);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("Close"));
    close->setFlat(true);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(close);
    column->addLayout(buttons);
    // The dialog is shown by a detached task, so this function returns before the dialog is
    // closed.
    detach([](QDialog *shown) -> QCoro::Task<> { co_await navigatorKey().showDialog(shown); }(dialog));
}

void exitAtOnce(int code)
{
    // std::_Exit does not flush stdio buffers or run exit handlers, so pending log output is
    // flushed by hand first.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

} // namespace

DeepLinkHooks &deepLinkHooks()
{
    // By default the Samply refresh does nothing and exiting ends the process at once; either
    // function can be reassigned on this one shared object.
    static DeepLinkHooks hooks{[] {}, &exitAtOnce};
    return hooks;
}

QString deepLinkText(const QString &link)
{
    const QStringList pieces = link.split(QStringLiteral("://"));
    if (pieces.size() < 2)
        throw std::runtime_error("Not a link: no \"://\" in " + linkForLog(link).toStdString());
    return pieces.at(1);
}

QCoro::Task<> handleDeepLink(QString link, AppContainer &container)
{
    const QString text = deepLinkText(link);
    // The scheme check runs first, so a malformed link throws even while the app is busy; a
    // well-formed one is dropped, not queued.
    if (container.read(utilityStatesProvider).isBusy)
        co_return;
    const QUrl url(link);

    // The keyword tests are independent substring checks over path and query together: every one
    // that matches runs, in this order, and each awaited step ends before the next begins.
    if (text.contains(QStringLiteral("samply")))
        co_await storeSamplyToken(parameter(url, QStringLiteral("token")));
    if (text.contains(QStringLiteral("signin"))) {
        const QString token = parameter(url, QStringLiteral("token"));
        // A sign-in link without a token pushes nothing.
        if (!token.isEmpty())
            navigatorKey().push(new Login(token));
    }
    if (text.contains(QStringLiteral("route")))
        co_await route(parameter(url, QStringLiteral("name")), container);
    if (text.contains(QStringLiteral("functions")))
        co_await runFunction(parameter(url, QStringLiteral("name")), container);
    if (text.contains(QStringLiteral("dialog")))
        showMessage(parameter(url, QStringLiteral("title")), parameter(url, QStringLiteral("message")));
}

DeepLinkSubscription::DeepLinkSubscription(DeepLinkSource &source, AppContainer &container)
{
    // The container lives for the whole run, so handlers may outlast this subscription.
    AppContainer *shared = &container;
    // Pending links are taken out of the source once, so each is handled here exactly once and
    // later ones only through the signal.
    const QStringList early = source.takePending();
    _connection = QObject::connect(&source, &DeepLinkSource::linkReceived, &source,
                                   [shared](const QString &link) { detach(handleDeepLink(link, *shared)); });
    for (const QString &link : early)
        detach(handleDeepLink(link, *shared));
}

DeepLinkSubscription::~DeepLinkSubscription()
{
    // Stops new links reaching the handler; tasks already started keep running against the
    // container.
    QObject::disconnect(_connection);
}

} // namespace cadro
