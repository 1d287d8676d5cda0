/*
 * Builds the sign-up form. On "Sign Up with Email" it stores the typed e-mail, opens the web
 * site's sign-up page with the name and e-mail form-encoded into its query, and then replaces
 * itself with the verification screen. The form holds an attempt on the shared account session
 * from construction to destruction. rebuild runs on every session change; it does nothing once
 * another attempt is current, and otherwise syncs the password echo, the opt-in box and an
 * optional extra sign-up button taken from the session's dynamic components. The verification
 * screen replaces itself with the sign-in screen on a 30-second timer.
 */
#include "ui/account/sign_up.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/logging.h"
#include "flows/account/account_session.h"
#include "platform/launch_url.h"
#include "state/providers.h"
#include "ui/account/account_widgets.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_checkbox.h"
#include "ui/controls/spinner.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace cadro {

QString formEncode(const QString &text)
{
    // Upper-case hex digits, indexed by a nibble from 0 to 15.
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    // Works on UTF-8 bytes, so a non-ASCII character yields one escape per byte: "é" is C3 A9 and
    // becomes "%C3%A9".
    for (const char byte : text.toUtf8()) {
        // Made unsigned so bytes 0x80..0xFF compare and shift as 128..255 rather than as negative
        // values.
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_'
            || c == '~') {
            out += QChar(c);
        } else if (c == ' ') {
            // A space becomes "+", e.g. "Ann Lee" → "Ann+Lee".
            out += u'+';
        } else {
            out += u'%';
            // High nibble, then low nibble: '@' (0x40) → "%40".
            out += QChar(hex[c >> 4]);
            out += QChar(hex[c & 0xF]);
        }
    }
    return out;
}

QString signUpPageAddress(const QString &host, const QString &firstName, const QString &lastName, const QString &email)
{
    return QStringLiteral("https://%1/auth/app?appName=cadro&firstName=%2&lastName=%3&email=%4")
        .arg(host, formEncode(firstName), formEncode(lastName), formEncode(email));
}

SignUp::SignUp(AppContainer &container, QWidget *parent)
    : QWidget(parent)
    , _container(container)
    , _session(container.read(accountSessionProvider))
    , _attempt(_session.startOver())
{
    setObjectName(QStringLiteral("SignUp"));
    auto [holder, column] = centredColumnWithLogo(this, 380);
    column->addSpacing(16);

    _extraHolder = new QWidget(holder);
    // Holds the optional extra button and its "or" line, which rebuild fills. Zero margins keep
    // the holder from adding space around its content.
    auto *extraLayout = new QVBoxLayout(_extraHolder);
    extraLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_extraHolder);

    auto *names = new QHBoxLayout;
    _firstName = new HintField(QStringLiteral("First Name"), holder);
    _firstName->setObjectName(QStringLiteral("firstNameField"));
    _lastName = new HintField(QStringLiteral("Last Name"), holder);
    _lastName->setObjectName(QStringLiteral("lastNameField"));
    names->addWidget(_firstName);
    names->addWidget(_lastName);
    column->addLayout(names);

    _email = new HintField(QStringLiteral("Email"), holder);
    _email->setObjectName(QStringLiteral("emailField"));
    _email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    // Return in either field only stores the e-mail; it does not start the sign-up.
    connect(_email, &QLineEdit::returnPressed, this, [this] { storeEmail(); });
    column->addWidget(_email);

    // Nothing reads the password: the web page asks for it again.
    _password = new HintField(QStringLiteral("Password"), holder);
    _password->setObjectName(QStringLiteral("passwordField"));
    connect(_password, &QLineEdit::returnPressed, this, [this] { storeEmail(); });
    _eye = makeEyeButton(_password);
    connect(_eye, &QPushButton::clicked, this, [this] {
        // The toggle only flips the flag; rebuild applies the echo mode and the icon.
        _obscurePassword = !_obscurePassword;
        rebuild();
    });
    column->addWidget(_password);

    auto *optInRow = new QHBoxLayout;
    _optIn = new CadroCheckbox(false, holder);
    connect(_optIn, &CadroCheckbox::changeRequested, this, [this](bool value) {
        // The box does not tick itself: the request is stored here, and rebuild sets the box's
        // value from _marketingOptIn.
        _marketingOptIn = value;
        rebuild();
    });
    auto *optInText = makeText(QStringLiteral("I want to receive exclusive offers and news via email."), holder);
    optInText->setWordWrap(true);
    optInRow->addWidget(_optIn);
    optInRow->addWidget(optInText, 1);
    column->addLayout(optInRow);

    auto *signUp = makeGradientButton(QStringLiteral("Sign Up with Email"), holder);
    // Detached, so the click returns at once; signUpWithEmail guards its own lifetime across its
    // await.
    connect(signUp, &QPushButton::clicked, this, [this] { detach(signUpWithEmail()); });
    signUp->setObjectName(QStringLiteral("signUpWithEmail"));
    column->addWidget(signUp);
    auto *question = makeText(QStringLiteral("Alredy have an Account?"), holder);
    question->setAlignment(Qt::AlignCenter);
    column->addWidget(question);
    auto *signIn = new QPushButton(QStringLiteral("Sign In"), holder);
    signIn->setObjectName(QStringLiteral("signInButton"));
    signIn->setFlat(true);
    signIn->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; border: none;").arg(accentText.name()));
    connect(signIn, &QPushButton::clicked, this, [this] { navigatorKey().replaceNamed(QString::fromLatin1(loginScreen), _container); });
    column->addWidget(signIn);
    column->addStretch();

    // Every session change redraws. The rebuild below also runs once now for the initial state,
    // before the dynamic components are read.
    connect(&_session, &ChangeNotifier::changed, this, &SignUp::rebuild);
    rebuild();
    // Started detached, after the first rebuild, so the constructor doesn't wait for the read.
    detach(_session.readDynamicComponents(_attempt));
}

SignUp::~SignUp()
{
    // Pairs with startOver in the constructor.
    _session.release(_attempt);
}

void SignUp::rebuild()
{
    // A newer account screen has taken the sign-in over.
    if (!_session.isCurrent(_attempt))
        return;
    _password->setEchoMode(_obscurePassword ? QLineEdit::Password : QLineEdit::Normal);
    _eye->setIcon(eyeIcon(!_obscurePassword));
    _optIn->setValue(_marketingOptIn);

    // The "login_button" entry is used only when extraButtonActive accepts the components.
    // Otherwise the value is null, which removes any button already shown.
    const Json extra = extraButtonActive(_session.dynamicComponents) ? _session.dynamicComponents["login_button"] : Json();
    // Unchanged components leave the row as it is, so a session change doesn't recreate the
    // button.
    if (extra == _extraShown)
        return;
    _extraShown = extra;
    // Deleting the holder's direct child widgets also takes them out of its layout.
    qDeleteAll(_extraHolder->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    if (extra.is_null())
        return;
    auto *button = makeExtraButton(extra, QStringLiteral("Sign Up with Google"), _extraHolder);
    // Captures the JSON by value, so a click uses the entry this button was made from, together
    // with the application's own file path.
    connect(button, &QPushButton::clicked, this,
            [extra] { detach(launchUrl(extraButtonUrl(extra, QApplication::applicationFilePath()))); });
    _extraHolder->layout()->addWidget(button);
    auto *orText = new QLabel(QStringLiteral("or"), _extraHolder);
    orText->setObjectName(QStringLiteral("orText"));
    orText->setAlignment(Qt::AlignCenter);
    _extraHolder->layout()->addWidget(orText);
}

void SignUp::storeEmail()
{
    // keepEmail returns a message only on failure. On success nothing is shown.
    if (const std::optional<QString> failure = AccountSession::keepEmail(_email->text()))
        navigatorKey().showSnackBar(*failure, QColor(Qt::red), std::chrono::seconds(5));
}

QCoro::Task<> SignUp::_register()
{
    const QString host = _container.read(webSettingsProvider).webDomainNoScheme;
    co_await launchUrl(signUpPageAddress(host, _firstName->text(), _lastName->text(), _email->text()));
}

QCoro::Task<> SignUp::signUpWithEmail()
{
    // Held across the await, since the browser launch can outlast this screen.
    QPointer<SignUp> self(this);
    storeEmail();
    qCInfo(lcApp).noquote() << _email->text();
    co_await _register();
    qCInfo(lcApp).noquote() << QStringLiteral("registered");
    // Moves on only if this screen still exists and is still the one the navigator shows. A user
    // who navigated elsewhere meanwhile stays where they are.
    if (self && navigatorKey().current() == self)
        navigatorKey().replaceNamed(QString::fromLatin1(verificationScreen), _container);
}

VerificatonScreen::VerificatonScreen(AppContainer &container, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VerificatonScreen"));
    auto *column = new QVBoxLayout(this);
    column->addStretch();
    column->addWidget(makeLogo(this));
    column->addWidget(makeTitle(QStringLiteral("Account verification required"), this));
    auto *text = new QLabel(QStringLiteral("Please check your email and click the verification link to activate your account.\n"
                                           "Make sure to also check your spam."),
                            this);
    text->setObjectName(QStringLiteral("verificationText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setFixedWidth(500);
    text->setStyleSheet(QStringLiteral("font-size: 18px;"));
    // Centred by a row of its own: an item placed with an alignment gets the label's size
    // hint, two lines high, not the height its wrapped lines need at its width.
    auto *textRow = new QHBoxLayout;
    textRow->addStretch();
    textRow->addWidget(text);
    textRow->addStretch();
    column->addLayout(textRow);
    column->addSpacing(16);
    column->addWidget(new Spinner(50, this), 0, Qt::AlignHCenter);
    column->addStretch();

    // The timer is this screen's child: a screen that is already gone navigates nowhere.
    auto *goToLogin = new QTimer(this);
    goToLogin->setSingleShot(true);
    connect(goToLogin, &QTimer::timeout, this, [this, ref = &container] {
        // Replaces only when this screen is the current one. If the user moved on within the 30 s,
        // the timeout does nothing.
        if (navigatorKey().current() == this)
            navigatorKey().replaceNamed(QString::fromLatin1(loginScreen), *ref);
    });
    goToLogin->start(scaled(std::chrono::seconds(30)));
}

} // namespace cadro
