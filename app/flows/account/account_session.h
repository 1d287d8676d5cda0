#pragma once

#include "core/app_container.h"
#include "core/change_notifier.h"
#include "core/json.h"
#include "platform/backend_client.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace cadro {

class AppContainer;

/** This application's version, compared with the settings row's "version" and sent with the usage row. */
inline constexpr auto appVersion = "3.17.0";

enum class LoginMessage { error };
QString loginMessageText(LoginMessage message);

/** The back-end's settings row "utils"; fails when it cannot be read or is missing. */
QCoro::Task<Json> readSettingsRow();

/**
 * The sign-in behind the account screens: the Accessibility probe, the settings row, the
 * session restore and the password sign-in, and what they found. The screens only show it.
 *
 * One account screen owns it at a time. A new screen starts over and gets its attempt; the
 * operations take the attempt they run for, and work of an attempt that is no longer the
 * current one changes nothing here, so a screen left underneath or gone is not disturbed
 * by, and does not disturb, the one in front.
 */
class AccountSession : public ChangeNotifier
{
    Q_OBJECT
public:
    using Attempt = quint64;

    /** Reads the flags and the web settings from `container`. */
    explicit AccountSession(AppContainer &container);

    /** Forgets what the previous screen found; answers the new screen's attempt. */
    Attempt startOver();
    /** The screen of `attempt` is gone: its running work stops changing anything. */
    void release(Attempt attempt);
    bool isCurrent(Attempt attempt) const { return attempt == _attempt; }

    /** The Accessibility probe; a refusal puts the permission gate in front of everything. */
    QCoro::Task<> checkPermissions(Attempt attempt);
    /**
     * Reads the settings row and applies it: the web settings, the extra button, the update
     * gate. Fails, with nothing applied, when the row cannot be read.
     */
    QCoro::Task<> checkVersion(Attempt attempt);
    /** Reads the settings row for its "dynamic_components" alone; fails when it cannot be read. */
    QCoro::Task<> readDynamicComponents(Attempt attempt);
    /**
     * Signs in with the back-end's session, or the stored one; `signedIn` ends false when there
     * is none. Never fails.
     */
    QCoro::Task<> restore(Attempt attempt);
    /**
     * Keeps the e-mail for the next start, then signs in, keeping the session for the next
     * start or for this run only as `keep` says; a failure only sets `errorText`.
     */
    QCoro::Task<> signIn(Attempt attempt, QString email, QString password, KeepSession keep = KeepSession::acrossRuns);

    /** The e-mail last typed into a sign-in or sign-up form. */
    static std::optional<QString> savedEmail();
    /** Keeps the e-mail for the next form; a store that fails comes back in words, logged. */
    static std::optional<QString> keepEmail(const QString &email);

    /** Unset until the restore has answered. */
    std::optional<bool> signedIn;
    /** Unset until the probe has answered. */
    std::optional<bool> accessibilityGranted;
    /** Raised at most once per attempt: the settings row names another version. */
    bool updateRequired = false;
    QString siliconLink;
    QString intelLink;
    /** The red line under the form. */
    QString errorText;
    /**
     * Shows a save that failed while the sign-in goes on (the e-mail not kept); the screen that
     * signs in sets it, as the form may be gone by the time the user looks.
     */
    std::function<void(const QString &text)> showSaveFailure;
    /** The settings row's "dynamic_components"; "login_button" is the optional extra button. */
    Json dynamicComponents = Json::object();

private:
    void applyWebSettings(const Json &row);

    AppContainer &_container;
    Attempt _attempt = 0;
};

/** The sign-in behind the account screens; each account screen starts over in it. */
inline const Provider<AccountSession> accountSessionProvider{
    "accountSessionProvider", [](AppContainer &c) { return std::make_unique<AccountSession>(c); }};

} // namespace cadro
