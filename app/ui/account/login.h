#pragma once

#include "core/json_fwd.h"
#include "flows/account/account_session.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace cadro {

class AppContainer;
class CadroCheckbox;
class HintField;

/**
 * The first screen and the gate in front of every workspace. At every redraw it decides
 * what it shows: the permission gate, the update gate, a spinner, the onboarding or the
 * import start screen once signed in, else the sign-in form. No navigation takes place for
 * any of them; the screen's own route stays.
 */
class Login : public QWidget
{
    Q_OBJECT
public:
    enum class Content { permissionGate, updateGate, spinner, onboarding, home, form };

    explicit Login(AppContainer &container, QWidget *parent = nullptr);
    ~Login() override;

    Content content() const { return _shown; }
    /** The widget shown for the content (the form itself for the form). */
    QWidget *contentWidget() const;

    /** What the "Login" button and Enter do: keep the typed e-mail, then sign in. */
    QCoro::Task<> submit();

    std::optional<bool> signedIn() const { return _session.signedIn; }
    /** The identifier of this screen's Cmd+Ctrl+Shift+H hot key; empty until registered. */
    QString hotKeyId() const { return _hotKeyId; }

private:
    QCoro::Task<> initAll();
    QCoro::Task<> _addHotkey();
    void _getSavedEmail();
    void goToHome();
    void buildForm();
    void rebuild();
    Content choose() const;
    QWidget *makeContent(Content content);

    AppContainer &_container;
    AccountSession &_session;
    AccountSession::Attempt _attempt;
    bool _rememberMe = false;
    bool _obscurePassword = true;
    QString _hotKeyId;

    QStackedLayout *_stack;
    QWidget *_form;
    HintField *_email;
    HintField *_password;
    QPushButton *_eye;
    QLabel *_error;
    CadroCheckbox *_rememberBox;
    QWidget *_extraHolder;
    Json _extraShown;
    Content _shown = Content::form;
    QPointer<QWidget> _content;
    bool _makingContent = false;
    bool _redrawAfterContent = false;
};

} // namespace cadro
