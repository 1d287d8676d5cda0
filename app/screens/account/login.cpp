/*
 * The sign-in screen. Its email, password and remember-me form sits in a stacked layout that can
 * show instead a permission gate, an update gate, a spinner, onboarding or home. The constructor
 * starts two detached tasks. initAll checks Accessibility, registers a hot key, restores the saved
 * email and reads the settings row. _getInitials sets or restores a session and decides whether
 * someone is signed in. Both tasks set fields that choose reads and then call rebuild, which swaps
 * the shown widget only when the chosen content changes. After every await they check a QPointer,
 * since the screen may be gone by then.
 */
#include "screens/account/login.h"

#include "components/general/cadro_checkbox.h"
#include "components/navigator.h"
#include "platform/analytics_client.h"
#include "platform/application_versions.h"
#include "platform/hot_key_manager.h"
#include "platform/launch_url.h"
#include "platform/permissions.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/process_runner.h"
#include "screens/account/account_widgets.h"
#include "screens/account/check_permissions.h"
#include "screens/account/check_update.h"
#include "screens/account/onboarding.h"
#include "screens/account/sign_up.h"
#include "screens/pending_workspace.h"
#include "state_management/providers.h"
#include "state_management/utility_states.h"
#include "utils/app_container.h"
#include "utils/async.h"
#include "utils/logging.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QSysInfo>
#include <QThread>
#include <QUuid>
#include <QVBoxLayout>

namespace cadro {

namespace {

void console(const QString &line)
{
    qCInfo(lcApp).noquote() << line;
}

QString what(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

std::string toStd(const QString &text)
{
    return text.toStdString();
}

QString stringAt(const Json &object, const char *key)
{
    return QString::fromStdString(object.at(key).get<std::string>());
}

// Logs the three values, then hands them to the web settings provider.
void setSamplyVariables(bool active, const QString &loginUrl, const QString &apiUrl)
{
    console(QStringLiteral("Setting samply variables: isActive=%1, loginUrl=%2, apiUrl=%3")
                .arg(active ? QStringLiteral("true") : QStringLiteral("false"), loginUrl, apiUrl));
    appContainer().read(webSettingsProvider).setSamply(active, loginUrl, apiUrl);
}

// The current user, refreshing an expired session once; nothing when nobody is signed in.
QCoro::Task<std::optional<BackendUser>> getSupabaseUserSafe()
{
    BackendClient &backend = platform().backend();
    if (!backend.currentSession()) {
        // The start-up restores the stored session without waiting; this screen may come first.
        try {
            // A failed restore is only logged; the session check below still decides.
            co_await backend.restoreSession();
        } catch (const std::exception &error) {
            console(QStringLiteral("❌ An unexpected error occurred: ") + what(error));
        }
        // Still no session after the restore means nobody is signed in, so there is no user to ask
        // for.
        if (!backend.currentSession())
            co_return std::nullopt;
    }
    // Only a BackendError whose message contains "expired" earns a refresh. Any other BackendError
    // gives nothing without a log line; any other exception is logged and gives nothing.
    bool expired = false;
    try {
        co_return co_await backend.getUser();
    } catch (const BackendError &error) {
        expired = what(error).contains(QStringLiteral("expired"));
    } catch (const std::exception &error) {
        console(QStringLiteral("❌ An unexpected error occurred: ") + what(error));
        co_return std::nullopt;
    }
    if (!expired)
        co_return std::nullopt;
    console(QStringLiteral("⚠️ Token expired. Attempting to refresh session..."));
    // One refresh and one retry only; a failure in either is logged and gives nothing, so no retry
    // loop can form.
    try {
        co_await backend.refreshSession();
        console(QStringLiteral("✅ Session refreshed successfully."));
        co_return co_await backend.getUser();
    } catch (const std::exception &error) {
        console(QStringLiteral("❌ Failed to refresh session: ") + what(error));
    }
    co_return std::nullopt;
}

// New users are marked for onboarding; a failure here does not stop the sign-in.
QCoro::Task<> onboardingStep()
{
    BackendClient &backend = platform().backend();
    try {
        const BackendUser user = co_await backend.getUser();
        const auto flag = user.userMetadata.find("onboarding_v1");
        // A missing flag, or any value other than JSON true, marks onboarding. The state is set
        // before the metadata write, so onboarding still shows this run if the write throws.
        if (flag == user.userMetadata.end() || *flag != Json(true)) {
            appContainer().read(utilityStatesProvider).setOnboarding();
            co_await backend.updateUserMetadata(Json{{"onboarding_v1", true}});
        }
    } catch (const std::exception &error) {
        console(what(error));
    }
}

// Reads the DAW and software versions first, then identifies the user and records a "login" event.
// Exceptions go to the caller, whose catch handles them.
QCoro::Task<> identify(BackendUser user)
{
    const Json daws = co_await getDawsVersions();
    const Json software = co_await getSoftwareVersions();
    AnalyticsClient &analytics = platform().analytics();
    analytics.identify(user.id, Json{{"email", toStd(user.email)}, {"daw", daws}, {"sofware", software}});
    analytics.capture(QStringLiteral("login"));
}

QCoro::Task<> _sendUsageSupa(BackendUser user)
{
    try {
        // The machine architecture comes from uname's trimmed output. If uname cannot start, the
        // run throws and the catch below only logs it.
        const ProcessResult uname = co_await platform().processRunner().run(commandRequest(QStringLiteral("uname"), {QStringLiteral("-m")}));
        const Json system{{"platform", "macos"},
                          {"hostmane", toStd(QSysInfo::machineHostName())},
                          {"os_version", toStd(QSysInfo::prettyProductName())},
                          {"processors", QThread::idealThreadCount()},
                          {"arch", toStd(uname.standardOutput.trimmed())},
                          {"app_version", appVersion}};
        // One usage row per call: the email plus the system facts gathered above.
        co_await platform().backend().insert(QStringLiteral("usage"), Json{{"email", toStd(user.email)}, {"system", system}});
    } catch (const std::exception &error) {
        console(what(error));
    }
}

QWidget *makeSpinner()
{
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("spinner"));
    auto *layout = new QVBoxLayout(holder);
    auto *busy = new QProgressBar(holder);
    // A 0..0 range makes QProgressBar show a busy indicator instead of a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(120, 6);
    layout->addWidget(busy, 0, Qt::AlignCenter);
    return holder;
}

} // namespace

QString loginMessageText(LoginMessage message)
{
    switch (message) {
    case LoginMessage::error:
        return QStringLiteral("Incorrect email or password. Please try again!");
    }
    // Reached only for a value outside the listed enumerator.
    return {};
}

QCoro::Task<Json> readSettingsRow()
{
    SelectOptions options;
    options.limit = 1;
    // At most one row of "utils" is fetched. No row, or a row that is not an object, throws, and
    // initAll's catch then skips the rest of the start-up work.
    const std::vector<Json> rows = co_await platform().backend().select(QStringLiteral("utils"), options);
    if (rows.empty() || !rows.front().is_object())
        throw std::runtime_error("The settings row is missing");
    co_return rows.front();
}

Login::Login(std::optional<QString> signInToken, QWidget *parent)
    : QWidget(parent)
    , _signInToken(std::move(signInToken))
    , _stack(new QStackedLayout(this))
    , _form(new QWidget(this))
{
    setObjectName(QStringLiteral("Login"));
    buildForm();
    _stack->addWidget(_form);
    // rebuild runs again whenever the utility states change, for example when onboarding becomes
    // pending.
    appContainer().watch(utilityStatesProvider, this, [this] { rebuild(); });
    rebuild();
    // Both tasks run detached and side by side; neither waits for the other, so choose has to
    // handle their results arriving in either order.
    detach(initAll());
    detach(_getInitials());
}

QWidget *Login::contentWidget() const
{
    // The form lives as long as the screen. Every other content lives in _content and is replaced
    // as the choice changes.
    return _shown == Content::form ? _form : _content.data();
}

void Login::buildForm()
{
    auto [columnHolder, column] = centredColumnWithLogo(_form, 360);
    column->addSpacing(24);

    _email = new HintField(QStringLiteral("Email"), columnHolder);
    _email->setObjectName(QStringLiteral("emailField"));
    _email->setAlignment(Qt::AlignCenter);
    _email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    // Enter in the email or password field submits, just as the Login button does.
    connect(_email, &QLineEdit::returnPressed, this, [this] { detach(submit()); });
    column->addWidget(_email);

    auto *passwordRow = new QHBoxLayout;
    _password = new HintField(QStringLiteral("Password"), columnHolder);
    _password->setObjectName(QStringLiteral("passwordField"));
    connect(_password, &QLineEdit::returnPressed, this, [this] { detach(submit()); });
    // Toggling only flips the flag; rebuild applies the echo mode and the eye icon.
    _eye = makeEyeButton(columnHolder, [this] {
        _obscurePassword = !_obscurePassword;
        rebuild();
    });
    passwordRow->addWidget(_password);
    passwordRow->addWidget(_eye);
    column->addLayout(passwordRow);

    _error = new QLabel(columnHolder);
    _error->setObjectName(QStringLiteral("errorText"));
    _error->setStyleSheet(QStringLiteral("color: red;"));
    _error->setWordWrap(true);
    column->addWidget(_error);

    auto *optionsRow = new QHBoxLayout;
    _rememberBox = new CadroCheckbox(false, [this](bool value) {
        _rememberMe = value;
        rebuild();
    }, columnHolder);
    _rememberBox->setObjectName(QStringLiteral("rememberMe"));
    auto *forgot = new QPushButton(QStringLiteral("Forgot Password?"), columnHolder);
    forgot->setObjectName(QStringLiteral("forgotPassword"));
    forgot->setFlat(true);
    forgot->setStyleSheet(QStringLiteral("text-decoration: underline; color: rgba(255,255,255,0.7); border: none;"));
    // The address is read on each click, so it uses the domain _checkVersion set if the settings
    // row has arrived, and whatever the provider held before that.
    connect(forgot, &QPushButton::clicked, this, [] { detach(launchUrl(appContainer().read(webSettingsProvider).webDomain + QStringLiteral("/signin"))); });
    optionsRow->addWidget(_rememberBox);
    optionsRow->addWidget(makeText(QStringLiteral("Remember me"), columnHolder));
    optionsRow->addStretch();
    optionsRow->addWidget(forgot);
    column->addLayout(optionsRow);

    auto *loginButton = makeGradientButton(QStringLiteral("Login"), [this] { detach(submit()); }, columnHolder);
    loginButton->setObjectName(QStringLiteral("loginButton"));
    column->addWidget(loginButton);

    // Left empty here; rebuild fills it from the dynamic components of the settings row.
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
    signUp->setStyleSheet(QStringLiteral("color: #FF4402; font-weight: 600; border: none;"));
    connect(signUp, &QPushButton::clicked, this, [] { navigatorKey().replace(new SignUp); });
    column->addWidget(signUp);
    column->addStretch();
}

Login::Content Login::choose() const
{
    // Checked in priority order: missing Accessibility, then a required update, then a spinner
    // until _signedIn has a value, then onboarding or home for a signed-in user, else the form. So
    // granted access, no update and _signedIn false give the form.
    if (_accessibilityGranted == false)
        return Content::permissionGate;
    if (_updateRequired)
        return Content::updateGate;
    if (!_signedIn || !_accessibilityGranted)
        return Content::spinner;
    if (*_signedIn)
        return appContainer().read(utilityStatesProvider).onboardingPending ? Content::onboarding : Content::home;
    return Content::form;
}

QWidget *Login::makeContent(Content content)
{
    // Each call builds a new widget, which rebuild puts into the stack. The form gives null
    // because its widget is built once in buildForm.
    switch (content) {
    case Content::permissionGate: return new CheckPermissions;
    case Content::updateGate: return new CheckUpdate(_siliconLink, _intelLink);
    case Content::spinner: return makeSpinner();
    case Content::onboarding: return new Onboarding;
    case Content::home: return makeHome(false);
    case Content::form: break;
    }
    return nullptr;
}

void Login::rebuild()
{
    _password->setEchoMode(_obscurePassword ? QLineEdit::Password : QLineEdit::Normal);
    _eye->setIcon(eyeIcon(!_obscurePassword));
    _error->setText(_errorText);
    _rememberBox->setValue(_rememberMe);

    // The extra button is replaced only when its JSON changes, so repeated rebuilds keep the same
    // button and its connection.
    const Json extra = extraButtonActive(_dynamicComponents) ? _dynamicComponents["login_button"] : Json();
    if (extra != _extraShown) {
        _extraShown = extra;
        qDeleteAll(_extraHolder->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
        if (!extra.is_null()) {
            auto *button = makeExtraButton(extra, QString(), _extraHolder);
            // extra is captured by value, so the click reads the JSON as it was when the button
            // was made.
            connect(button, &QPushButton::clicked, this, [extra] {
                detach(launchUrl(extraButtonUrl(extra, QApplication::applicationFilePath())));
            });
            _extraHolder->layout()->addWidget(button);
        }
    }

    const Content next = choose();
    // Nothing to swap when the content kind is unchanged and already built; the form has no
    // _content to check.
    if (next == _shown && (next == Content::form || _content))
        return;
    if (_content) {
        _stack->removeWidget(_content);
        // deleteLater lets the old content finish any event it is handling before it goes away.
        _content->deleteLater();
    }
    _shown = next;
    if (next == Content::form) {
        _stack->setCurrentWidget(_form);
        return;
    }
    _content = makeContent(next);
    _stack->addWidget(_content);
    _stack->setCurrentWidget(_content);
}

QCoro::Task<> Login::initAll()
{
    QPointer<Login> self(this);
    // The steps run one after another. If one throws, the rest are skipped: a failed permission
    // check leaves no hot key, no saved email and no version check.
    try {
        co_await _checkPermissions();
        if (!self)
            co_return;
        co_await _addHotkey();
        if (!self)
            co_return;
        _getSavedEmail();
        co_await _checkVersion();
    } catch (const std::exception &) {
        // A failing step ends the start-up work quietly; what it shows stays as it is.
    }
}

QCoro::Task<> Login::_checkPermissions()
{
    QPointer<Login> self(this);
    const bool granted = co_await hasAccessabilityPermission();
    console(QStringLiteral("access ") + (granted ? QStringLiteral("true") : QStringLiteral("false")));
    if (!self)
        co_return;
    // Written only while the screen exists. rebuild then turns the result into the permission gate
    // or the next content.
    _accessibilityGranted = granted;
    rebuild();
}

QCoro::Task<> Login::_addHotkey()
{
    _hotKeyId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The key outlives the screen; a press after the screen is gone does nothing.
    QPointer<Login> self(this);
    // The key works inside the app only. Its handler acts only once _signedIn is true.
    co_await platform().hotKeyManager().registerHotKey(
        {_hotKeyId, Qt::Key_H, Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier, HotKeyScope::inapp},
        [self]() -> QCoro::Task<> {
            if (self && self->_signedIn == true)
                self->goToHome();
            co_return;
        });
}

void Login::goToHome()
{
    Navigator &navigator = navigatorKey();
    // Replaces only while this screen is on top, so a press made from a later screen does not pull
    // the user back to home.
    if (navigator.current() == this)
        navigator.replace(makeHome(false));
}

void Login::_getSavedEmail()
{
    // Read from the "email" key that submit writes; with no saved value the field stays as it is.
    const auto email = platform().preferences().getString(QStringLiteral("email"));
    if (!email)
        return;
    _email->setText(*email);
    rebuild();
}

QCoro::Task<> Login::_checkVersion()
{
    QPointer<Login> self(this);
    // Outside the try, so a missing settings row throws on to initAll.
    const Json row = co_await readSettingsRow();
    try {
        // A missing or wrongly typed entry is logged. The domain values set before it stay set,
        // and the rest of the row still applies.
        const Json &variables = row.at("variables");
        console(QStringLiteral("variables ") + QString::fromStdString(variables.dump()));
        WebSettings &web = appContainer().read(webSettingsProvider);
        web.setWebDomain(stringAt(variables, "domain"));
        web.setWebDomainNoScheme(stringAt(variables, "domain_no_scheme"));
        const Json &samply = row.at("samply");
        setSamplyVariables(samply.at("active").get<bool>(), stringAt(samply, "loginUrl"), stringAt(samply, "apiUrl"));
    } catch (const std::exception &error) {
        console(what(error));
    }
    if (!self)
        co_return;
    const auto components = row.find("dynamic_components");
    // Anything but an object becomes an empty object, so the lookups in rebuild always work on an
    // object.
    _dynamicComponents = components != row.end() && components->is_object() ? *components : Json::object();
    rebuild();

    const auto version = row.find("version");
    // A matching version ends the check. A missing or different version shows the update gate only
    // when both download links are strings; with a missing intel_link the screen stays usable.
    if (version != row.end() && *version == Json(appVersion))
        co_return;
    const auto silicon = row.find("silicon_link");
    const auto intel = row.find("intel_link");
    if (silicon == row.end() || !silicon->is_string() || intel == row.end() || !intel->is_string())
        co_return;
    _siliconLink = QString::fromStdString(silicon->get<std::string>());
    _intelLink = QString::fromStdString(intel->get<std::string>());
    _updateRequired = true;
    rebuild();
}

QCoro::Task<> Login::_getInitials()
{
    QPointer<Login> self(this);
    BackendClient &backend = platform().backend();
    try {
        // A token handed to the screen becomes the session before the user lookup, so
        // getSupabaseUserSafe finds it.
        if (_signInToken)
            co_await backend.setSession(*_signInToken);
        const std::optional<BackendUser> user = co_await getSupabaseUserSafe();
        if (!self)
            co_return;
        if (!user) {
            _signedIn = false;
            rebuild();
            co_return;
        }
        co_await onboardingStep();
        if (!self)
            co_return;
        // Set before identify. If identify throws, the catch below sets it back to false, and the
        // form shows.
        _signedIn = true;
        co_await identify(*user);
        if (self)
            rebuild();
        co_return;
    } catch (const std::exception &error) {
        console(what(error));
    }
    if (!self)
        co_return;
    _signedIn = false;
    rebuild();
}

QCoro::Task<> Login::submit()
{
    // Saved before the attempt, so a failed sign-in still fills the email field next time.
    platform().preferences().setString(QStringLiteral("email"), _email->text());
    co_await _login();
}

QCoro::Task<> Login::_login()
{
    QPointer<Login> self(this);
    BackendClient &backend = platform().backend();
    const QString email = _email->text();
    const QString password = _password->text();
    bool failed = false;
    try {
        co_await backend.signInWithPassword(email, password);
        const BackendUser user = co_await backend.getUser();
        // The usage report runs detached, so a slow or failing report does not delay the sign-in.
        detach(_sendUsageSupa(user));
        co_await onboardingStep();
        if (!self)
            co_return;
        _signedIn = true;
        co_await identify(user);
    } catch (const std::exception &error) {
        console(what(error));
        failed = true;
    }
    if (!self)
        co_return;
    // Only a failure sets the message. rebuild runs either way, so a success can move on to
    // onboarding or home.
    if (failed)
        _errorText = loginMessageText(LoginMessage::error);
    rebuild();
}

} // namespace cadro
