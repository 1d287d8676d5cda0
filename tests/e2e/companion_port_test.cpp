// Another user's program holds the companion's port (127.0.0.1 and ::1) before Cadro starts:
// Cadro's own server cannot start, the import screen says why, and a drop's recognition waits
// without sending that program anything keyed: no key, and no proof it could take elsewhere.
#include "walk.h"

#include "support/port_squatter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace cadro::e2e {
namespace {

TEST(CompanionPort, AnotherProgramHoldsIt_CadroSaysSoAndSendsItNothingKeyed)
{
    World world(QDir::temp().filePath(QStringLiteral("cadro-e2e-port-%1").arg(QCoreApplication::applicationPid())));
    test::PortSquatter squatter(world.companionPort());
    const QString taken = QStringLiteral("Another program is using the companion's port %1").arg(world.companionPort());
    world.startCadro();
    HookClient &hook = world.hook();
    try {
        hook.waitFor(byName(QStringLiteral("passwordField")), 60s);
        hook.type(byName(QStringLiteral("passwordField")), QString::fromLatin1(World::password));
        hook.click(byName(QStringLiteral("loginButton")));
        hook.click(byText(QStringLiteral("Let's go!")));
        hook.click(byText(QStringLiteral("Launch Import")));
        hook.click(byText(QStringLiteral("SKIP")));
        hook.waitFor(with(byName(QStringLiteral("companionPortTakenLine")), QStringLiteral("contains"), taken), 60s);
        EXPECT_TRUE(hook.find(byText(QStringLiteral("Import audio files"))).isEmpty()) << "no import offered to another program";

        // The drop's recognition finds no companion of Cadro's, and the track list's line says why.
        hook.drop(world.stems(), byName(QStringLiteral("homeBody")));
        hook.click(inside(byText(QStringLiteral("Confirm")), QStringLiteral("settingsDialog")));
        hook.waitFor(with(byName(QStringLiteral("progressLine")), QStringLiteral("contains"), taken), 60s);
        hook.screenshot(world.path(QStringLiteral("port-taken.png")));
        EXPECT_TRUE(world.cadroLog().contains(taken + QStringLiteral(": it did not show it holds the key; Cadro sends it nothing")))
            << world.cadroLog().right(3000).toStdString();
    } catch (const std::exception &error) {
        ADD_FAILURE() << error.what() << "\nCadro's log ends:\n" << world.cadroLog().right(4000).toStdString();
    }
    EXPECT_EQ(world.quitCadro(), 0);

    // One challenge, holding a nonce of Cadro's, and nothing else: no key, no proof.
    const QByteArray received = squatter.received();
    QFile keyFile(world.path(QStringLiteral("home/.cadro/companion-key")));
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
    const QByteArray key = keyFile.readAll().trimmed().split(' ').last();
    EXPECT_FALSE(key.isEmpty() || received.contains(key));
    EXPECT_FALSE(received.toLower().contains("x-cadro")) << received.toStdString();
    const QList<QByteArray> requests = received.split('\n');
    int lines = 0;
    for (const QByteArray &line : requests) {
        if (!line.contains(" HTTP/1."))
            continue;
        ++lines;
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^GET /challenge\\?nonce=[0-9a-f]{64} HTTP/1\\.1\\r$")).match(QString::fromLatin1(line)).hasMatch())
            << line.toStdString();
    }
    EXPECT_EQ(lines, 1) << received.toStdString();
    if (!::testing::Test::HasFailure())
        QDir(world.folder()).removeRecursively();
}

} // namespace
} // namespace cadro::e2e
