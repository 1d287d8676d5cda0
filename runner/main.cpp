#include "app_delegate.h"
#include "guarded_application.h"
#include "main_window.h"
#include "quit_guard.h"
#include "quit_signals.h"

#include "platform/deep_link_source.h"
#include "platform/platform.h"
#include "flows/shell/quit_flow.h"
#include "ui/shell/quit_prompt.h"
#include "ui/shell/start_up.h"
#include "ui/shell/start_up_steps.h"
#include "build_options.h"
#include "core/app_container.h"
#include "core/async.h"
#if CADRO_TEST_HOOK
#include "test_hook.h"
#endif

#include <QDir>

int main(int argc, char **argv)
{
    using namespace cadro;
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Cadro"));
    QApplication::setOrganizationName(QStringLiteral("Cadro"));
    QApplication::setQuitOnLastWindowClosed(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());

    const QStringList links = AppDelegate::linksIn(QApplication::arguments().mid(1));
    if (AppDelegate::handOff(links))
        return 0;

    // The end-to-end test and the demo's tour shorten the fixed waits and drive the window.
    // The time limits on Pro Tools' calls and the scripts shrink alike, so a stalled peer shows soon.
    if (const double scale = qEnvironmentVariable("CADRO_TIME_SCALE").toDouble(); scale > 0) {
        setTimeScale(scale);
        setLimitScale(scale);
    }
#if CADRO_TEST_HOOK
    TestHook *hook = TestHook::startFromEnvironment(&app);
#endif

    Platform &facilities = platform();
    MainWindow window(facilities);
#if CADRO_TEST_HOOK
    if (hook)
        hook->takeOverBrowser(facilities);
#endif
    AppDelegate delegate(facilities.deepLinks());
    delegate.listen();
    for (const QString &link : links)
        facilities.deepLinks().deliver(link);

    const QString fonts = qEnvironmentVariable("CADRO_FONT_DIR", QApplication::applicationDirPath() + QStringLiteral("/fonts"));
    applyTheme(fonts);
    // The program's one container: everything below is handed it.
    AppContainer &container = appContainer();
    runApp(accountStartUpSteps(container), container);
    // Requests, calls, children and waits still running end before the loop does, while the
    // window and Qt's objects are still there to take their ends. Before that, a quit asks while
    // an import or a bounce runs, and the solo and mute a bounce switched are put back, within a
    // few seconds: a stalled DAW must not hold the quit.
    QuitSteps quitSteps;
    quitSteps.mustAsk = [&container] { return QuitFlow::question(container).has_value(); };
    quitSteps.ask = [&container] { return askBeforeQuit(container); };
    quitSteps.putBack = [&container] { return QuitFlow::putBackBeforeQuit(container, std::chrono::seconds(3)); };
    QuitGuard quitGuard(std::chrono::seconds(5), {}, quitSteps);
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &quitGuard, &QuitGuard::quitUnattended);
    return QApplication::exec();
}
