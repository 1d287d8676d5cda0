#include "walk.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

using namespace std::chrono_literals;

namespace cadro::e2e {
namespace {

// The whole loop through the real program, over real sockets, against every stand-in.
TEST(Scenario, ProducerWalksTheWholeLoop)
{
    inWorld(QStringLiteral("walk"), {.ptslOptions = refuseSecondRunsFirstPrint()}, [](World &world, Walk &walk, HookClient &) {
        walk.signIn();
        walk.dropStems();
        walk.renameAndUndo();
        walk.setRouting();
        walk.importIntoProTools();
        expectImportLanded(world);
        walk.createPrint();
        walk.bounceAndUpload();
        expectExportLanded(world);
        // The events of the loop, before the second run sends its own.
        const QStringList labels = world.analyticsEventLabels();
        walk.bounceWithOnePrintRefused();
        expectOnlyTheGoodPrintLanded(world);

        // Every milestone's event arrives, once. The events Cadro sends on the user's steps follow
        // the walk's order; the screen views go out after a fixed wait of their own, so only their
        // arrival is Cadro's to keep. (A click on "Create custom print" while the session is still
        // read opens a fresh export workspace, which reports its screen again.)
        EXPECT_TRUE(arrivedOnce(labels, {QStringLiteral("exit onboarding"), QStringLiteral("import_drag"), QStringLiteral("import_button"),
                                         QStringLiteral("import_data"), QStringLiteral("export_data"), QStringLiteral("screen Bounce page")}));
        EXPECT_TRUE(labels.contains(QStringLiteral("screen Export Screen")));
        EXPECT_TRUE(happenedInOrder(labels, {QStringLiteral("exit onboarding"), QStringLiteral("import_drag"), QStringLiteral("import_button"),
                                             QStringLiteral("import_data"), QStringLiteral("export_data")}));

        // Every screen of the loop passes the screen tests' picture checks.
        EXPECT_TRUE(walk.faults().isEmpty()) << walk.faults().join(QLatin1Char('\n')).toStdString();

        // No secret reaches a log.
        const QString logs = world.allLogs();
        EXPECT_FALSE(logs.contains(QString::fromLatin1(World::password)));
        static const QRegularExpression bearer(QStringLiteral("Bearer [A-Za-z0-9._-]{8,}"));
        EXPECT_FALSE(bearer.match(logs).hasMatch()) << bearer.match(logs).captured().toStdString();
    });
}

// After a bounce, "Start new" and the onboarding's way to the export workspace open a clean one:
// the print settings that started the bounce belonged to the workspace the onboarding replaced,
// so they do not come back over the fresh one, and no run of no print starts from there.
TEST(Scenario, AfterABounce_OnboardingToExport_OpensACleanExportWorkspace)
{
    inWorld(QStringLiteral("onboarding"), [](World &, Walk &walk, HookClient &hook) {
        walk.signIn();
        walk.createPrint();
        walk.startBounce();
        hook.waitFor(with(byName(QStringLiteral("bounceStatus")), QStringLiteral("text"), QStringLiteral("Bounce completed")), 180s);
        hook.click(with(byText(QStringLiteral("Start new")), QStringLiteral("enabled"), true));
        hook.waitFor(byName(QStringLiteral("ExportMainView")), 60s);

        hook.click(byName(QStringLiteral("accountMenu")));
        hook.menu(QStringLiteral("Onboarding"));
        hook.click(byText(QStringLiteral("Let's go!")));
        hook.waitFor(byText(QStringLiteral("Launch Export")));
        hook.click(byText(QStringLiteral("Launch Export")));
        hook.click(byText(QStringLiteral("SKIP")));
        hook.waitGone(byName(QStringLiteral("Onboarding")), 60s);
        // The fresh workspace has read the open session: whatever the replaced screens left
        // would have shown by now.
        hook.waitFor(with(byName(QStringLiteral("sessionText")), QStringLiteral("contains"), QStringLiteral("Demo Song")), 60s);
        hook.waitFor(byName(QStringLiteral("ExportMainView")));

        EXPECT_TRUE(hook.find(byName(QStringLiteral("printSettingsDialog"))).isEmpty()) << hook.describeWindow().toStdString();
        EXPECT_TRUE(hook.state().value(QStringLiteral("dialogs")).toArray().isEmpty());
        EXPECT_TRUE(hook.find(byName(QStringLiteral("ExportedPrints"))).isEmpty());
    });
}

// Quitting while Pro Tools still holds a step of the import or the bounce (a request to its
// scripting service, or a script it does not finish): the program lets go of the work in flight
// before Qt's objects go, so it ends at once, with nothing said about it (no Qt warning at
// teardown, no sanitizer report in the sanitizer build), leaving no child of its own behind.
TEST(Scenario, QuitWithWorkInFlight_EndsCleanly)
{
    const auto prepareImport = [](Walk &walk) {
        walk.signIn();
        walk.dropStems();
        walk.setRouting();
    };
    const auto prepareBounce = [](Walk &walk) {
        walk.signIn();
        walk.createPrint();
    };
    struct Case
    {
        const char *what;
        std::function<void(Walk &)> prepare;
        std::function<void(Walk &)> start;
        /**
         * The request Pro Tools' scripting service holds, the script it does not finish, or
         * (neither) the companion server hangs.
         */
        const char *heldCommand = nullptr;
        const char *heldScript = nullptr;
    };
    const Case cases[] = {
        {"import, the import request", prepareImport, &Walk::startImport, "Import"},
        {"import, the colour palette's script", prepareImport, &Walk::startImport, nullptr, "Color Palette"},
        {"import, a routing script", prepareImport, &Walk::startImport, nullptr, "set trackName to"},
        {"import, the strip silence script", prepareImport, &Walk::startImport, nullptr, "click button \"Strip\""},
        {"import, the companion's requests", prepareImport, &Walk::startImport},
        {"bounce, the bounce request", prepareBounce, &Walk::startBounce, "ExportMix"},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = QDir::temp().filePath(QStringLiteral("cadro-e2e-quit-%1-%2").arg(QCoreApplication::applicationPid()).arg(++round));
        QStringList ptslOptions;
        if (c.heldCommand)
            ptslOptions << QStringLiteral("--delay") << QStringLiteral("%1=600000").arg(QLatin1String(c.heldCommand));
        World world(folder, 0.1, ptslOptions);
        world.startCadro();
        Walk walk(world);
        QString before;
        try {
            c.prepare(walk);
            const qsizetype scriptsBefore = world.osascriptScripts().size();
            const qsizetype logBefore = world.cadroLog().size();
            if (c.heldScript)
                world.holdScripts(QLatin1String(c.heldScript));
            else if (!c.heldCommand)
                world.holdCompanion();
            c.start(walk);
            const auto held = [&] {
                if (!c.heldScript && !c.heldCommand)
                    return world.cadroLog().mid(logBefore).contains(QStringLiteral(":%1/").arg(world.companionPort()));
                if (c.heldScript) {
                    const QStringList scripts = world.osascriptScripts().mid(scriptsBefore);
                    return std::any_of(scripts.begin(), scripts.end(),
                                       [&](const QString &script) { return script.contains(QLatin1String(c.heldScript)); });
                }
                const auto requests = world.ptslRequests();
                return std::any_of(requests.begin(), requests.end(), [&](const QJsonObject &request) {
                    return request.value(QStringLiteral("command_name")).toString() == QLatin1String(c.heldCommand);
                });
            };
            world.hook().waitUntil(held, QStringLiteral("Pro Tools to hold the step"), 180s);
            before = world.cadroLog();
        } catch (const std::exception &error) {
            ADD_FAILURE() << error.what() << "\nCadro's log ends:\n" << world.cadroLog().right(4000).toStdString();
            continue;
        }

        EXPECT_EQ(world.quitCadro(), 0);
        // The held script was ended with Cadro, not left running behind it.
        EXPECT_FALSE(world.programsMarked().contains(QStringLiteral("osascript")))
            << world.programsMarked().join(QStringLiteral(", ")).toStdString();
        const QString teardown = world.cadroLog().mid(before.size());
        static const QRegularExpression complaint(
            QStringLiteral("QObject::|QThread|QSocketNotifier|QProcess: Destroyed|QTimer|Sanitizer|runtime error:"));
        EXPECT_FALSE(complaint.match(teardown).hasMatch()) << "at quit:\n" << teardown.toStdString();
        if (!::testing::Test::HasFailure())
            QDir(world.folder()).removeRecursively();
    }
}

} // namespace
} // namespace cadro::e2e
