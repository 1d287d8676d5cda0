/*
 * Signs a user in or restores a stored session against the backend, then marks onboarding,
 * identifies the user for analytics and sends a usage report. The outcome is published through
 * signedIn, accessibilityGranted and errorText. Every flow takes an Attempt from startOver and
 * checks isCurrent(attempt) after its suspensions; a stale attempt returns without touching state,
 * so a newer startOver or a release discards late results. restore and signIn log failures rather
 * than pass them on.
 */
#include "flows/account/account_session.h"

#include "core/async.h"
#include "core/logging.h"
#include "platform/analytics_client.h"
#include "platform/application_versions.h"
#include "platform/backend_client.h"
#include "platform/file_replacement.h"
#include "platform/permissions.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/process_runner.h"
#include "state/providers.h"

#include <QSysInfo>
#include <QThread>

namespace cadro {

namespace {

const QString emailKey = QStringLiteral("email");

// The current user, refreshing an expired session once; nothing when nobody is signed in.
QCoro::Task<std::optional<BackendUser>> getSupabaseUserSafe()
{
    BackendClient &backend = platform().backend();
    if (!backend.currentSession()) {
        // The start-up restores the stored session without waiting; the sign-in may come first.
        try {
            co_await backend.restoreSession();
        } catch (const std::exception &error) {
            qCWarning(lcApp).noquote() << QStringLiteral("❌ An unexpected error occurred: ") + what(error);
        }
        if (!backend.currentSession())
            co_return std::nullopt;
    }
    bool expired = false;
    try {
        co_return co_await backend.getUser();
    } catch (const BackendError &error) {
        expired = what(error).contains(QStringLiteral("expired"));
    } catch (const std::exception &error) {
        qCWarning(lcApp).noquote() << QStringLiteral("❌ An unexpected error occurred: ") + what(error);
        co_return std::nullopt;
    }
    if (!expired)
        co_return std::nullopt;
    console(QStringLiteral("⚠️ Token expired. Attempting to refresh session..."));
    try {
        co_await backend.refreshSession();
        console(QStringLiteral("✅ Session refreshed successfully."));
        co_return co_await backend.getUser();
    } catch (const std::exception &error) {
        qCWarning(lcApp).noquote() << QStringLiteral("❌ Failed to refresh session: ") + what(error);
    }
    co_return std::nullopt;
}

// New users are marked for onboarding; a failure here does not stop the sign-in.
QCoro::Task<> onboardingStep(UtilityStates &states)
{
    BackendClient &backend = platform().backend();
    try {
        const BackendUser user = co_await backend.getUser();
        const auto flag = user.userMetadata.find("onboarding_v1");
        if (flag == user.userMetadata.end() || *flag != Json(true)) {
            states.setOnboarding();
            co_await backend.updateUserMetadata(Json{{"onboarding_v1", true}});
        }
    } catch (const std::exception &error) {
        console(what(error));
    }
}

// Reads DAW and software versions before identifying, then records a login event.
QCoro::Task<> identify(BackendUser user)
{
    const Json daws = co_await getDawsVersions();
    const Json software = co_await getSoftwareVersions();
    AnalyticsClient &analytics = platform().analytics();
    analytics.identify(user.id, Json{{"email", toStd(user.email)}, {"daw", daws}, {"sofware", software}});
    analytics.capture(QStringLiteral("login"));
}

// Sends one usage row with host, OS, thread count, the trimmed uname -m output and the app
// version; errors only reach the console.
QCoro::Task<> _sendUsageSupa(BackendUser user)
{
    try {
        const ProcessResult uname = co_await platform().processRunner().run(commandRequest(QStringLiteral("uname"), {QStringLiteral("-m")}));
        const Json system{{"platform", "macos"},
                          {"hostmane", toStd(QSysInfo::machineHostName())},
                          {"os_version", toStd(QSysInfo::prettyProductName())},
                          {"processors", QThread::idealThreadCount()},
                          {"arch", toStd(uname.standardOutput.trimmed())},
                          {"app_version", appVersion}};
        co_await platform().backend().insert(QStringLiteral("usage"), Json{{"email", toStd(user.email)}, {"system", system}});
    } catch (const std::exception &error) {
        console(what(error));
    }
}

} // namespace

// Only the error case has text; the trailing return covers values outside the enum.
QString loginMessageText(LoginMessage message)
{
    switch (message) {
    case LoginMessage::error:
        return QStringLiteral("Incorrect email or password. Please try again!");
    }
    return {};
}

AccountSession::AccountSession(AppContainer &container)
    : _container(container)
{
}

// Bumps the counter so every task still running for an earlier attempt drops its result, and
// clears the last outcome before listeners hear of it.
AccountSession::Attempt AccountSession::startOver()
{
    ++_attempt;
    signedIn.reset();
    accessibilityGranted.reset();
    updateRequired = false;
    siliconLink.clear();
    intelLink.clear();
    errorText.clear();
    dynamicComponents = Json::object();
    notifyListeners();
    return _attempt;
}

// Only the current attempt can be retired; releasing an older one changes nothing, so it cannot
// cancel a newer one.
void AccountSession::release(Attempt attempt)
{
    if (isCurrent(attempt))
        ++_attempt;
}

// The permission is read either way; only a current attempt stores it.
QCoro::Task<> AccountSession::checkPermissions(Attempt attempt)
{
    const bool granted = co_await hasAccessabilityPermission();
    console(QStringLiteral("access ") + (granted ? QStringLiteral("true") : QStringLiteral("false")));
    if (!isCurrent(attempt))
        co_return;
    accessibilityGranted = granted;
    notifyListeners();
}

// No user sets signedIn to false. With a user, onboarding runs, signedIn turns true before
// identify, and listeners hear once identify returns. An exception anywhere falls through to the
// signed-out ending, but only while the attempt is current.
QCoro::Task<> AccountSession::restore(Attempt attempt)
{
    try {
        const std::optional<BackendUser> user = co_await getSupabaseUserSafe();
        if (!isCurrent(attempt))
            co_return;
        if (!user) {
            signedIn = false;
            notifyListeners();
            co_return;
        }
        co_await onboardingStep(_container.read(utilityStatesProvider));
        if (!isCurrent(attempt))
            co_return;
        signedIn = true;
        co_await identify(*user);
        if (isCurrent(attempt))
            notifyListeners();
        co_return;
    } catch (const std::exception &error) {
        console(what(error));
    }
    if (!isCurrent(attempt))
        co_return;
    signedIn = false;
    notifyListeners();
}

// The e-mail is kept before the sign-in is tried, so even a failed sign-in fills it in next time;
// showSaveFailure is called only when it is set.
QCoro::Task<> AccountSession::signIn(Attempt attempt, QString email, QString password, KeepSession keep)
{
    if (const std::optional<QString> failure = keepEmail(email); failure && showSaveFailure)
        showSaveFailure(*failure);
    BackendClient &backend = platform().backend();
    bool failed = false;
    try {
        co_await backend.signInWithPassword(email, password, keep);
        const BackendUser user = co_await backend.getUser();
        // Not awaited here, so the sign-in goes on while the report is sent.
        detach(_sendUsageSupa(user));
        co_await onboardingStep(_container.read(utilityStatesProvider));
        if (!isCurrent(attempt))
            co_return;
        signedIn = true;
        co_await identify(user);
    } catch (const std::exception &error) {
        console(what(error));
        failed = true;
    }
    // A stale attempt leaves errorText and the listeners untouched, even on failure.
    if (!isCurrent(attempt))
        co_return;
    if (failed)
        errorText = loginMessageText(LoginMessage::error);
    // Listeners hear both outcomes; errorText is written only on failure.
    notifyListeners();
}

std::optional<QString> AccountSession::savedEmail()
{
    return platform().preferences().getString(emailKey);
}

// Answers the message to show when the store refuses, and none on success.
std::optional<QString> AccountSession::keepEmail(const QString &email)
{
    // Only a convenience for the next sign-in: a store that cannot be written must not stop this one.
    try {
        platform().preferences().setString(emailKey, email);
        return std::nullopt;
    } catch (const std::exception &error) {
        console(what(error));
        return QStringLiteral("Your e-mail address was not kept for the next sign-in: %1.").arg(saveFailureReason(error));
    }
}

} // namespace cadro
