#pragma once

#include "core/json_fwd.h"
#include "flows/account/account_session.h"

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class QPushButton;

namespace cadro {

class AppContainer;
class CadroCheckbox;
class HintField;

/** Form encoding of a query value: "+" for a space, UTF-8 percent-escapes for all but A-Z a-z 0-9 - . _ ~. */
QString formEncode(const QString &text);

/** The web site's sign-up page on `host` for the typed name and e-mail. */
QString signUpPageAddress(const QString &host, const QString &firstName, const QString &lastName, const QString &email);

/**
 * Accounts are made on the web site: this form opens its sign-up page with the typed
 * name and e-mail, then waits for the verification.
 */
class SignUp : public QWidget
{
    Q_OBJECT
public:
    explicit SignUp(AppContainer &container, QWidget *parent = nullptr);
    ~SignUp() override;

    /** What "Sign Up with Email" does. */
    QCoro::Task<> signUpWithEmail();

private:
    QCoro::Task<> _register();
    void storeEmail();
    void rebuild();

    HintField *_firstName;
    HintField *_lastName;
    HintField *_email;
    HintField *_password;
    bool _obscurePassword = true;
    bool _marketingOptIn = false;
    AppContainer &_container;
    // Only for the extra button's "dynamic_components", read anew for this screen.
    AccountSession &_session;
    AccountSession::Attempt _attempt;
    QWidget *_extraHolder;
    Json _extraShown;
    QPushButton *_eye;
    CadroCheckbox *_optIn;
};

/** Asks the user to confirm the e-mail; after 30 seconds a fresh sign-in screen takes its place. */
class VerificatonScreen : public QWidget
{
    Q_OBJECT
public:
    explicit VerificatonScreen(AppContainer &container, QWidget *parent = nullptr);
};

} // namespace cadro
