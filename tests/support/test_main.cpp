#include "daw/services/companion_handshake.h"
#include "platform/platform.h"
#include "support/quiet_platform.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"
#include "ui/shell/start_up.h"

#include <QApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

/**
 * Gives every test a fresh quiet platform and the app's named screens (a test may replace one),
 * forgets what was found at the companion's port,
 * and fails a test that asked for a facility nobody installed, also where the ask sat in a
 * detached task that only logged the error.
 */
class StrictPlatformListener : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &) override
    {
        cadro::test::installQuietPlatform();
        cadro::registerRoutes(cadro::navigatorKey());
        // Who held the companion's port in the test before is nothing to this one.
        cadro::companionPortWatch().forget();
    }

    void OnTestEnd(const ::testing::TestInfo &) override
    {
        QStringList misses = cadro::platform().takeMisses();
        misses.removeDuplicates();
        if (!misses.isEmpty())
            ADD_FAILURE() << "Facilities nobody installed were asked for: " << misses.join(QStringLiteral(", ")).toStdString();
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Widget tests run without a display unless a test executable asks for one, on a screen
    // with room around the app's window: a menu or dialog that runs past the window is seen so,
    // rather than pushed back by the screen's edge.
    QTemporaryDir screenFolder;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const QString screen = screenFolder.filePath(QStringLiteral("screen.json"));
        QFile file(screen);
        if (file.open(QIODevice::WriteOnly)
            && file.write(R"({"screens": [{"name": "offscreen", "x": 0, "y": 0, "width": 2560, "height": 1600,)"
                          R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   > 0) {
            file.close();
            qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen).toLocal8Bit());
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    // Debug lines of our own categories only clutter failure output; QT_LOGGING_RULES can bring them back.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("cadro.*.debug=false"));
    QApplication app(argc, argv);
    // The program's colours, so that screens are read as the user sees them; its font, which
    // comes a turn of the event loop later, before any screen.
    cadro::applyTheme(QString());
    QCoreApplication::processEvents();
    // Programs the tests start read this store, never the user's own.
    QTemporaryDir preferencesFolder;
    qputenv("CADRO_PREFERENCES", preferencesFolder.filePath(QStringLiteral("preferences.ini")).toLocal8Bit());
    // What the programs the tests start look for by name (through the pgrep stand-in) is only
    // what this run started: each carries this mark, also one met on the way in replaced.
    qputenv("CADRO_WORLD", QStringLiteral("test-%1-%2")
                               .arg(QCoreApplication::applicationPid())
                               .arg(QUuid::createUuid().toString(QUuid::Id128))
                               .toLatin1());
    ::testing::InitGoogleTest(&argc, argv);

    // A listener that fails tests must come before the one that prints them.
    ::testing::TestEventListeners &listeners = ::testing::UnitTest::GetInstance()->listeners();
    ::testing::TestEventListener *printer = listeners.Release(listeners.default_result_printer());
    listeners.Append(new StrictPlatformListener);
    if (printer)
        listeners.Append(printer);

    const int result = RUN_ALL_TESTS();
    // Detached tasks of the last test may still wait on a network reply or a host lookup; tearing
    // down Qt's network threads and statics under them can crash after every test has passed, so
    // the run ends here, with its verdict, without unwinding anything.
    preferencesFolder.remove();
    screenFolder.remove();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(result);
}
