// Leaving Cadro while Pro Tools holds a bounce: the print's tracks are soloed in the session
// then, and must not stay so, however Cadro goes.
#include "walk.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

using namespace std::chrono_literals;

namespace cadro::e2e {
namespace {

/** Each track of the stand-in's session with its solo and mute, "Kick: solo" or "Kick: -". */
QStringList soloAndMute(const World &world)
{
    QStringList tracks;
    for (const QJsonValue &track : world.ptslState().value(QStringLiteral("tracks")).toArray()) {
        const QJsonObject t = track.toObject();
        QStringList on;
        if (t.value(QStringLiteral("solo")).toBool())
            on << QStringLiteral("solo");
        if (t.value(QStringLiteral("mute")).toBool())
            on << QStringLiteral("mute");
        tracks << t.value(QStringLiteral("name")).toString() + QStringLiteral(": ") + (on.isEmpty() ? QStringLiteral("-") : on.join(QLatin1Char(' ')));
    }
    return tracks;
}

// This is the session while the bounce is held: Kick and Lead Vox are soloed and Drums is neither
// soloed nor muted. It is compared as a whole list, so the count and order of tracks must match as
// well.
const QStringList printSoloed{QStringLiteral("Kick: solo"), QStringLiteral("Lead Vox: solo"), QStringLiteral("Drums: -")};

class QuitMidBounce : public ::testing::Test
{
protected:
    // Pro Tools takes the bounce request and holds it: the print's tracks stay soloed meanwhile.
    World world{QDir::temp().filePath(QStringLiteral("cadro-e2e-quit-bounce-%1").arg(QCoreApplication::applicationPid())), 0.1,
                {QStringLiteral("--delay"), QStringLiteral("ExportMix=600000")}};
    // This holds the session as it was once the print was made and before the bounce began. Each
    // test checks the session against it at the end.
    QStringList before;

    // A failing test keeps its folder and prints the last 4000 characters of Cadro's log. A
    // passing test removes the folder.
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << "Cadro's log ends:\n" << world.cadroLog().right(4000).toStdString() << "\n";
        else
            QDir(world.folder()).removeRecursively();
    }

    /** Signs in, makes a print of Kick and Lead Vox and bounces it until Pro Tools holds the bounce. */
    void bounceUntilHeld()
    {
        world.startCadro();
        Walk walk(world);
        walk.signIn();
        walk.createPrint();
        // This must be taken before startBounce, because the bounce solos the print's tracks.
        before = soloAndMute(world);
        walk.startBounce();
        // The world's "--delay ExportMix=600000" option keeps the bounce request held, so the
        // soloed state lasts for the rest of the test.
        world.hook().waitUntil(
            [&] {
                for (const QJsonObject &request : world.ptslRequests()) {
                    if (request.value(QStringLiteral("command_name")).toString() == QLatin1String("ExportMix"))
                        return soloAndMute(world) == printSoloed;
                }
                return false;
            },
            QStringLiteral("Pro Tools to hold the bounce with the print soloed"), 180s);
    }
};

TEST_F(QuitMidBounce, AsksFirst_OnQuitPutsTheSoloBack)
{
    bounceUntilHeld();
    // This is an ASSERT, so the later comparisons with before mean "unsoloed again", not merely
    // "unchanged".
    ASSERT_EQ(before, QStringList({"Kick: -", "Lead Vox: -", "Drums: -"}));
    HookClient &hook = world.hook();

    hook.quit();
    const QJsonObject message = hook.waitFor(byName(QStringLiteral("quitQuestionMessage")));
    EXPECT_TRUE(message.value(QStringLiteral("text")).toString().startsWith(QStringLiteral("A bounce is running. Quit anyway?")))
        << message.value(QStringLiteral("text")).toString().toStdString();
    // An empty list from check() is taken as the question showing in full.
    EXPECT_EQ(hook.check(), QStringList()) << "the question reads whole";
    hook.click(byText(QStringLiteral("Keep running")));
    hook.waitGone(byName(QStringLiteral("quitQuestion")));
    // A non-empty routes() list is the sign that Cadro answered and is still running.
    EXPECT_FALSE(hook.routes().isEmpty()) << "Cadro still runs";
    EXPECT_EQ(soloAndMute(world), printSoloed) << "the bounce goes on";

    hook.quit();
    hook.waitFor(byName(QStringLiteral("quitQuestion")));
    hook.click(inside(byText(QStringLiteral("Quit")), QStringLiteral("quitQuestion")));
    // Choosing Quit must end Cadro with exit code 0, and only then is the session read again.
    EXPECT_EQ(world.waitForCadroEnd(), 0);
    EXPECT_EQ(soloAndMute(world), before);
}

TEST_F(QuitMidBounce, Terminated_PutsTheSoloBackWithoutAsking)
{
    bounceUntilHeld();
    // After SIGTERM the test expects 0 and the solo undone, with no question shown.
    EXPECT_EQ(world.signalCadro(SIGTERM), 0);
    EXPECT_EQ(soloAndMute(world), before);
}

TEST_F(QuitMidBounce, Killed_NextStartPutsTheSoloBackAndSaysSo)
{
    bounceUntilHeld();
    // For SIGKILL the test expects -1, not the 0 seen for SIGTERM. The ASSERT stops the test if
    // the solo was somehow undone anyway.
    EXPECT_EQ(world.signalCadro(SIGKILL), -1);
    ASSERT_EQ(soloAndMute(world), printSoloed) << "nothing could put the solo back";

    // Cadro starts again in the same world, so the same folder and session are used. The notice
    // must name the tracks and the session it unsoloed.
    world.startCadro();
    const QJsonObject message = world.hook().waitFor(byName(QStringLiteral("soloPutBackNoticeMessage")), 60s);
    const QString text = message.value(QStringLiteral("text")).toString();
    EXPECT_TRUE(text.contains(QStringLiteral("Kick and Lead Vox"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"Demo Song\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("put back"))) << text.toStdString();
    EXPECT_EQ(world.hook().check(), QStringList()) << "the notice reads whole";
    EXPECT_EQ(soloAndMute(world), before);
}

} // namespace
} // namespace cadro::e2e
