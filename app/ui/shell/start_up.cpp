#include "ui/shell/start_up.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/logging.h"
#include "platform/analytics_client.h"
#include "platform/backend_client.h"
#include "platform/desktop_notifier.h"
#include "platform/hot_key_manager.h"
#include "platform/log_interceptor.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/settings.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_style.h"
#include "ui/settings/settings_dialog.h"
#include "ui/shell/root_screen.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLocale>
#include <QPalette>
#include <QTimer>

namespace cadro {

WindowOptions mainWindowOptions()
{
    WindowOptions options;
    options.size = QSize(771, 823);
    options.minimumSize = QSize(771, 823);
    options.hiddenTitleBar = true;
    options.transparentBackground = true;
    options.skipTaskbar = false;
    return options;
}

namespace {

// After the first frames of the window's content.
constexpr int settingsWarmUpDelayMs = 300;

QCoro::Task<> prepareWindow(WindowManager &window)
{
    co_await window.waitUntilReadyToShow(mainWindowOptions());
    co_await window.show();
    co_await window.focus();
}

} // namespace

QCoro::Task<> startUp(StartUpSteps steps, AppContainer &container)
{
    Platform &facilities = platform();
    WindowManager &window = facilities.windowManager();
    window.ensureInitialized();

    co_await facilities.hotKeyManager().unregisterAll();

    // Peers come from the preference store's settings, so the demo and tests point them at stand-ins.
    const PeerSettings peers = PeerSettings::read(facilities.preferences());
    AnalyticsOptions analytics;
    analytics.host = peers.analyticsHost;
    analytics.projectKey = peers.analyticsKey;
    analytics.debug = true;
    analytics.captureApplicationLifecycleEvents = false;
    analytics.sessionReplay = false;
    analytics.flushAt = 1;
    facilities.analytics().setup(analytics);

    BackendClient &backend = facilities.backend();
    backend.setup(peers.backendUrl, peers.backendAnonKey);
    detach(backend.restoreSession());

    detach(steps.runUpdater());

    facilities.desktopNotifier().setup(QStringLiteral("Cadro"));

    detach(prepareWindow(window));

    Preferences &preferences = facilities.preferences();
    const bool accessibilityChecked = preferences.getBool(QStringLiteral("accessibility")).value_or(false);

    co_await steps.requestAutomationPermissions();
    co_await steps.requestAssistiveAccess();

    if (!accessibilityChecked) {
        co_await steps.checkAccessibilityPermissions();
        // Unsaved, the check only runs again at the next start; the app itself must still come up.
        try {
            preferences.setBool(QStringLiteral("accessibility"), true);
        } catch (const std::exception &error) {
            qCWarning(lcApp).noquote() << QString::fromUtf8(error.what());
        }
    }

    window.setContent(new RootScreen(std::move(steps), container));
    // The settings window's first build (fonts, styles) held the loop for up to 160 ms, and it
    // opens by itself at the first drop: it is built once ahead, unseen, once the window is up.
    // The container lives for the whole run.
    AppContainer *shared = &container;
    QTimer::singleShot(settingsWarmUpDelayMs, qApp, [shared] { warmSettingsWindow(*shared); });
}

void runApp(StartUpSteps steps, AppContainer &container)
{
    installConsoleHandler();
    detach(startUp(std::move(steps), container));
}

namespace {

// The cuts the screens use; the family has eighteen, and each costs a parse at start.
const QStringList usedPoppinsCuts{QStringLiteral("Poppins_400Regular.ttf"), QStringLiteral("Poppins_500Medium.ttf"),
                                  QStringLiteral("Poppins_600SemiBold.ttf"), QStringLiteral("Poppins_700Bold.ttf")};

void applyFont(const QString &fontFolder)
{
    QString family;
    const QDir folder(fontFolder);
    for (const QString &file : usedPoppinsCuts) {
        if (!folder.exists(file))
            continue;
        const int id = QFontDatabase::addApplicationFont(folder.filePath(file));
        // The regular cut names the family; the others may carry their weight in theirs.
        if (id >= 0 && (family.isEmpty() || file.contains(QStringLiteral("400Regular."))))
            family = QFontDatabase::applicationFontFamilies(id).value(0);
    }
    QFont font = QApplication::font();
    if (!family.isEmpty())
        font.setFamily(family);
    else
        font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);
}

} // namespace

void applyTheme(const QString &fontFolder)
{
    QApplication::setPalette(appPalette(QApplication::palette()));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // Fonts cost tens of milliseconds (the font configuration's set-up, a parse per file) that
    // the first frame, the window in the app colour, does not need: the screens come once
    // the start-up's awaited steps are done, after the event loop has started.
    QTimer::singleShot(0, qApp, [fontFolder] { applyFont(fontFolder); });
}

} // namespace cadro
