/*
 * The sign-in screen and the router behind it. A QStackedLayout holds the sign-in form and at most
 * one other content page, chosen from the AccountSession's state and the utility flags. Each
 * session change or utility-state change runs rebuild, which syncs the form's widgets and swaps
 * the page when choose picks different content. Construction starts the start-up checks and the
 * session restore as detached coroutines. The screen holds an attempt from the session, and once
 * another screen takes the sign-in over, this one stops redrawing.
 */
#include "ui/account/login.h"

#include "core/app_container.h"
#include "core/async.h"
#include "flows/account/account_session.h"
#include "platform/hot_key_manager.h"
#include "platform/launch_url.h"
#include "platform/platform.h"
#include "state/providers.h"
#include "state/utility_states.h"
#include "ui/account/account_widgets.h"
#include "ui/account/check_permissions.h"
#include "ui/account/check_update.h"
#include "ui/account/onboarding.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_checkbox.h"
#include "ui/controls/spinner.h"
#include "ui/controls/text_label.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QUuid>
#include <QVBoxLayout>

#include <utility>

namespace cadro {

namespace {

// The spinner centred on the dark background while the checks run.
QWidget *makeSpinnerPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("spinnerPage"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new Spinner(50, page), 0, Qt::AlignCenter);
    return page;
}

} // namespace

// startOver gives this screen a fresh attempt. Later isCurrent checks against that attempt decide
// whether this screen still reacts to the session.
Login::Login(AppContainer &container, QWidget *parent)
    : QWidget(parent)
    , _container(container)
    , _session(container.read(accountSessionProvider))
    , _attempt(_session.startOver())
    , _stack(new QStackedLayout(this))
    , _form(new QWidget(this))
{
    setObjectName(QStringLiteral("Login"));
    // Said in the window, whichever screen is in front by then.
    _session.showSaveFailure = [](const QString &text) {
        navigatorKey().showSnackBar(text, QColor(Qt::red), std::chrono::seconds(5));
    };
    // The form is built and stacked first, so the first rebuild can fill its widgets and show it.
    buildForm();
    _stack->addWidget(_form);
    connect(&_session, &ChangeNotifier::changed, this, &Login::rebuild);
    _container.watch(utilityStatesProvider, this, [this] { rebuild(); });
    // rebuild is called directly because no change signal may arrive before the detached tasks
    // make progress.
    rebuild();
    detach(initAll());
    // The restore runs alongside initAll, not after it.
    detach(_session.restore(_attempt));
}

Login::~Login()
{
    // Gives back the attempt taken in the constructor.
    _session.release(_attempt);
}

QWidget *Login::contentWidget() const
{
    // Any page other than the form is _content, which is null before the first page is built.
    return _shown == Content::form ? _form : _content.data();
}

void Login::buildForm()
{
    // The closing stretch at the end of buildForm pairs with the leading stretch this column
    // already has.
    auto [columnHolder, column] = centredColumnWithLogo(_form, 360);
    column->addSpacing(24);

    _email = new HintField(QStringLiteral("Email"), columnHolder);
    _email->setObjectName(QStringLiteral("emailField"));
    _email->setAlignment(Qt::AlignCenter);
    _email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    // Pressing Return in either field submits, just as the Login button does.
    connect(_email, &QLineEdit::returnPressed, this, [this] { detach(submit()); });
    column->addWidget(_email);

    // Centred like the e-mail, its eye inside it at the end.
    _password = new HintField(QStringLiteral("Password"), columnHolder);
    _password->setObjectName(QStringLiteral("passwordField"));
    _password->setAlignment(Qt::AlignCenter);
    connect(_password, &QLineEdit::returnPressed, this, [this] { detach(submit()); });
    _eye = makeEyeButton(_password);
    connect(_eye, &QPushButton::clicked, this, [this] {
        // The click only flips the flag. rebuild then applies the echo mode and the icon.
        _obscurePassword = !_obscurePassword;
        rebuild();
    });
    column->addWidget(_password);

    _error = plainLabel({}, columnHolder);
    _error->setObjectName(QStringLiteral("errorText"));
    _error->setStyleSheet(QStringLiteral("color: %1;").arg(failureTextColor.name()));
    _error->setAlignment(Qt::AlignCenter);
    _error->setWordWrap(true);
    // Its line is kept while it is empty, so the form does not move when a message comes.
    _error->setMinimumHeight(_error->fontMetrics().lineSpacing());
    column->addWidget(_error);

    auto *optionsRow = new QHBoxLayout;
    _rememberBox = new CadroCheckbox(false, columnHolder);
    connect(_rememberBox, &CadroCheckbox::changeRequested, this, [this](bool value) {
        // The checkbox only requests a change. The value is stored here and rebuild pushes it back
        // to the box.
        _rememberMe = value;
        rebuild();
    });
    _rememberBox->setObjectName(QStringLiteral("rememberMe"));
    auto *forgot = new QPushButton(QStringLiteral("Forgot Password?"), columnHolder);
    forgot->setObjectName(QStringLiteral("forgotPassword"));
    forgot->setFlat(true);
    forgot->setStyleSheet(QStringLiteral("text-decoration: underline; color: rgba(255,255,255,0.7); border: none;"));
    // webDomain is read at click time. Before the settings row has filled it, the address is just
    // "/signin".
    connect(forgot, &QPushButton::clicked, this, [this] { detach(launchUrl(_container.read(webSettingsProvider).webDomain + QStringLiteral("/signin"))); });
    optionsRow->addWidget(_rememberBox);
    optionsRow->addWidget(makeText(QStringLiteral("Remember me"), columnHolder));
    optionsRow->addStretch();
    optionsRow->addWidget(forgot);
    column->addLayout(optionsRow);

    auto *loginButton = makeGradientButton(QStringLiteral("Login"), columnHolder);
    connect(loginButton, &QPushButton::clicked, this, [this] { detach(submit()); });
    loginButton->setObjectName(QStringLiteral("loginButton"));
    column->addWidget(loginButton);

    // Holds the optional extra button, which rebuild adds and removes.
    _extraHolder = new QWidget(columnHolder);
    auto *extraLayout = new QVBoxLayout(_extraHolder);
    extraLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_extraHolder);

    auto *question = makeText(QStringLiteral("Don't have an account yet?"), columnHolder);
    question->setAlignment(Qt::AlignCenter);
    column->addWidget(question);
    auto *signUp = new QPushButton(QStringLiteral("Sign Up"), columnHolder);
    signUp->setObjectName(QStringLiteral("signUpButton"));
    signUp->setFlat(true);
    signUp->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; border: none;").arg(accentText.name()));
    // Replaces this screen instead of stacking the sign-up screen on top.
    connect(signUp, &QPushButton::clicked, this, [this] { navigatorKey().replaceNamed(QString::fromLatin1(signUpScreen), _container); });
    column->addWidget(signUp);
    column->addStretch();
}

Login::Content Login::choose() const
{
    // Order matters. A known denial of Accessibility shows the gate first, even when an update is
    // required. An update comes next. Then a missing sign-in answer, or Accessibility not reported
    // as granted, shows the spinner. Example: Accessibility unknown and signedIn true still gives
    // the spinner.
    if (_session.accessibilityGranted == false)
        return Content::permissionGate;
    if (_session.updateRequired)
        return Content::updateGate;
    if (!_session.signedIn || !_session.accessibilityGranted)
        return Content::spinner;
    // A signed-in user sees onboarding while it is pending, and the home screen otherwise. A known
    // sign-out falls through to the form.
    if (*_session.signedIn)
        return _container.read(utilityStatesProvider).onboardingPending ? Content::onboarding : Content::home;
    return Content::form;
}

QWidget *Login::makeContent(Content content)
{
    switch (content) {
    case Content::permissionGate: return new CheckPermissions(_container);
    case Content::updateGate: return new CheckUpdate(_session.siliconLink, _session.intelLink);
    case Content::spinner: return makeSpinnerPage();
    case Content::onboarding: return new Onboarding(_container);
    // The navigator builds the home page from its route table, but the page is embedded in this
    // stack rather than pushed.
    case Content::home: return navigatorKey().makeNamed(QString::fromLatin1(homeScreen), _container);
    case Content::form: break;
    }
    // The form is never made here. It is built once in buildForm and kept.
    return nullptr;
}

void Login::rebuild()
{
    // A newer account screen has taken the sign-in over; this one stays as it was last drawn.
    if (!_session.isCurrent(_attempt))
        return;
    // The form's widgets are synced on every rebuild, even while another page is in front.
    _password->setEchoMode(_obscurePassword ? QLineEdit::Password : QLineEdit::Normal);
    _eye->setIcon(eyeIcon(!_obscurePassword));
    _error->setText(_session.errorText);
    _rememberBox->setValue(_rememberMe);

    // A copy of the component is taken. Comparing it with the last shown copy rebuilds the extra
    // button only when its JSON actually changed.
    const Json extra = extraButtonActive(_session.dynamicComponents) ? _session.dynamicComponents["login_button"] : Json();
    if (extra != _extraShown) {
        _extraShown = extra;
        // Deleting the direct children removes the old button together with its own children.
        qDeleteAll(_extraHolder->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
        if (!extra.is_null()) {
            auto *button = makeExtraButton(extra, QString(), _extraHolder);
            // Each button captures its own copy of the component, so its link follows the JSON it
            // was built from.
            connect(button, &QPushButton::clicked, this, [extra] {
                detach(launchUrl(extraButtonUrl(extra, QApplication::applicationFilePath())));
            });
            _extraHolder->layout()->addWidget(button);
        }
    }

    const Content next = choose();
    // When the choice is unchanged, the form needs no work. Other content needs none as long as
    // _content is still set.
    if (next == _shown && (next == Content::form || _content))
        return;
    // A content may change what this screen watches while it is being built (the import screen
    // reads the running DAW at once): draw once more afterwards instead of building a second one.
    if (_makingContent) {
        _redrawAfterContent = true;
        return;
    }
    if (_content) {
        _stack->removeWidget(_content);
        // deleteLater defers the deletion to the event loop, so a rebuild reached from within the
        // old page's own code does not destroy it mid-call.
        _content->deleteLater();
    }
    _shown = next;
    if (next == Content::form) {
        _stack->setCurrentWidget(_form);
        return;
    }
    // The flag brackets only the construction. Any rebuild reached meanwhile just records that a
    // redraw is needed.
    _makingContent = true;
    _content = makeContent(next);
    _makingContent = false;
    _stack->addWidget(_content);
    _stack->setCurrentWidget(_content);
    // exchange clears the flag before the extra rebuild, so a request made during that rebuild's
    // own build is seen anew.
    if (std::exchange(_redrawAfterContent, false))
        rebuild();
}

// Each step waits for the one before; a failing step ends the start-up work quietly.
QCoro::Task<> Login::initAll()
{
    // The session and the attempt are copied before the first suspension. The pointer is checked
    // after each wait, because the screen may have been destroyed in the meantime.
    QPointer<Login> self(this);
    AccountSession &session = _session;
    const AccountSession::Attempt attempt = _attempt;
    try {
        co_await session.checkPermissions(attempt);
        if (!self)
            co_return;
        co_await _addHotkey();
        if (!self)
            co_return;
        // The saved email is filled only after the permission check and the hot-key registration
        // have both finished.
        _getSavedEmail();
        co_await session.checkVersion(attempt);
    } catch (const std::exception &) {
    }
}

QCoro::Task<> Login::_addHotkey()
{
    // A fresh UUID names this registration. The key is Ctrl+Meta+Shift+H, scoped to the app, with
    // this screen passed as the owner.
    _hotKeyId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The key outlives the screen; a press after the screen is gone does nothing.
    QPointer<Login> self(this);
    co_await platform().hotKeyManager().registerHotKey(
        {_hotKeyId, Qt::Key_H, Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier, HotKeyScope::inapp, this},
        [self]() -> QCoro::Task<> {
            // Comparing signedIn with true is false while the answer is still unset, so the key
            // does nothing until sign-in is known.
            if (self && self->_session.isCurrent(self->_attempt) && self->_session.signedIn == true)
                self->goToHome();
            co_return;
        });
}

void Login::goToHome()
{
    Navigator &navigator = navigatorKey();
    // This replaces only when this screen is on top, so a press while another screen is showing
    // does nothing.
    if (navigator.current() == this)
        navigator.replaceNamed(QString::fromLatin1(homeScreen), _container);
}

void Login::_getSavedEmail()
{
    const auto email = AccountSession::savedEmail();
    // With no saved email, the field is left as the user typed it.
    if (!email)
        return;
    _email->setText(*email);
    rebuild();
}

QCoro::Task<> Login::submit()
{
    // Both fields are read as typed, whatever the echo mode is. Remember me decides whether the
    // session is kept across runs or only for this one.
    co_await _session.signIn(_attempt, _email->text(), _password->text(),
                             _rememberMe ? KeepSession::acrossRuns : KeepSession::thisRunOnly);
}

} // namespace cadro
