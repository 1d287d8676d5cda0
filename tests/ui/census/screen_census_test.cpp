// The screen census: every screen, dialog, tab, menu and page the app has, opened as the user
// opens it in the smallest window the app allows (its opening size too) and in a large one,
// each run through the picture checks; and every widget class of the app's screens seen on one
// of them. The pictures stay in the build folder, under census/.
#include "census_world.h"

#include "core/app_container.h"
#include "platform/platform.h"
#include "support/fake_process_runner.h"
#include "support/fake_window.h"
#include "support/import_files.h"
#include "support/screen_census.h"
#include "support/screen_fixture.h"
#include "support/test_support.h"
#include "ui/shell/start_up.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace cadro;
using namespace cadro::test;

namespace {

class ScreenCensusTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        processes->setDefaultResult({0, {}, {}});
        platform().setProcessRunner(processes);
        platform().setWindowManager(windowManager);
        givenNoCompanionPrograms();
        // The window as the program opens it: its screens fill it, and it is never made smaller.
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.setMinimumSize(mainWindowOptions().minimumSize);
        // Away from the screen's edges: what runs past the window is not held back by the screen.
        window.move(400, 200);
        window.show();
        // The import settings were confirmed on an earlier run: dropped files go straight to the list.
        givenImportSettingsConfirmed();
        QDir(QStringLiteral(CADRO_BUILD_DIR)).mkpath(QStringLiteral("census"));
    }
    void TearDown() override
    {
        ScreenFixture::TearDown();
        platform().setWindowManager(nullptr);
    }

    /** Opens `screen` in a window of `size` and says what the checks find there. */
    void take(const CensusScreen &screen, QSize size)
    {
        window.resize(size);
        QCoreApplication::processEvents();

        containers.push_back(std::make_unique<AppContainer>());
        CensusWorld world(window, *containers.back());
        screen.open(world);
        // Laid out, painted and settled: what a rebuild replaced is gone.
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        census.record();
        const QString where = QStringLiteral("%1 at %2x%3").arg(screen.name).arg(size.width()).arg(size.height());
        for (const QString &note : world.notes)
            faults << where + QStringLiteral(": did not open: ") + note;
        for (const QPointer<QMenu> &menu : world.menus) {
            if (!menu || !menu->isVisible())
                faults << where + QStringLiteral(": a menu closed by itself before it could be read");
        }
        if (window.size() != size)
            faults << where + QStringLiteral(": the window grows to %1x%2 to hold it").arg(window.width()).arg(window.height());
        for (const QString &fault : census.check(window))
            faults << where + QStringLiteral(": ") + fault;
        QString file = screen.name;
        file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
        savePicture(window, QStringLiteral(CADRO_BUILD_DIR "/census/%1-%2x%3.png").arg(file).arg(size.width()).arg(size.height()));
    }

    std::shared_ptr<FakeProcessRunner> processes = std::make_shared<FakeProcessRunner>();
    std::shared_ptr<FakeWindowManager> windowManager = std::make_shared<FakeWindowManager>(std::make_shared<QStringList>());
    ScopedPreferences preferences;
    // Every run's container stays until the test ends: a task of a closed screen may still hold one.
    std::vector<std::unique_ptr<AppContainer>> containers;
    QWidget window;
    ScreenCensus census;
    QStringList faults;
};

std::vector<CensusScreen> everyScreen()
{
    std::vector<CensusScreen> screens;
    for (auto part : {accountScreens, importScreens, settingsScreens, exportScreens}) {
        for (CensusScreen &screen : part())
            screens.push_back(std::move(screen));
    }
    return screens;
}

} // namespace

// The window opens at its smallest size, which is its opening size too; every widget class of
// the app's screens is on one of the screens the census opens.
TEST_F(ScreenCensusTest, EveryScreen_InTheSmallestWindow_IsReadable_AndEveryWidgetClassShowsOnOne)
{
    ASSERT_EQ(mainWindowOptions().size, mainWindowOptions().minimumSize);
    for (const CensusScreen &screen : everyScreen())
        take(screen, mainWindowOptions().minimumSize);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();

    QStringList unknownBases;
    const QSet<QString> classes = widgetClassesIn(QStringLiteral(CADRO_SOURCE_DIR "/app/ui"), &unknownBases);
    EXPECT_TRUE(unknownBases.isEmpty()) << "Bases the census cannot tell a widget from another class: "
                                        << unknownBases.join(QStringLiteral(", ")).toStdString();
    EXPECT_GT(classes.size(), 50);
    QStringList neverShown;
    for (const QString &name : classes) {
        if (!census.seen().contains(name))
            neverShown << name;
    }
    neverShown.sort();
    EXPECT_TRUE(neverShown.isEmpty()) << "Widget classes no screen of the census shows: "
                                      << neverShown.join(QStringLiteral(", ")).toStdString();
}

// A large window shows what stretches, and menus near its edges.
TEST_F(ScreenCensusTest, EveryScreen_InALargeWindow_IsReadable)
{
    for (const CensusScreen &screen : everyScreen())
        take(screen, QSize(1240, 980));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}
