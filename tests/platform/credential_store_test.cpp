// The real credential store against a session bus of the test's own: with a Secret Service
// (gnome-keyring, unlocked for the test), with a bus that has none, and with no bus at all.

#include "platform/credential_store.h"

#include "support/log_capture.h"
#include "support/test_support.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace cadro;
using namespace cadro::test;

namespace {

// A session bus that starts nothing by itself: no service folders.
const char *const busConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=%1</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Stops a child process in two steps: it returns at once if the process is not running, otherwise
// asks it to terminate and waits up to 3 s, then kills it and waits another 3 s. The early return
// lets TearDown call it on a bus or keyring that was never started.
void endProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

// Each test owns a temporary folder, a bus process, a keyring process and the environment override
// for the bus address, all cleared again by TearDown.
class CredentialStoreTest : public ::testing::Test
{
protected:
    // It can run twice per test, once from the loop below and once from the framework; stopped
    // processes are skipped and resetting an empty pointer does nothing. Qt's cached default
    // connection is dropped first, so the next sessionBus() connects to the next bus, and the
    // keyring stops before the bus it is registered on.
    void TearDown() override
    {
        // The next test gets a bus of its own, not this one's closed connection.
        QDBusConnection::disconnectFromBus(QStringLiteral("qt_default_session_bus"));
        endProcess(keyring);
        endProcess(bus);
        address.reset();
    }

    // A bus of our own; its address goes into DBUS_SESSION_BUS_ADDRESS for the test.
    void startBus()
    {
        // The bus socket is placed in the test's temporary folder by substituting its path for %1
        // in the configuration.
        QFile config(folder.file(QStringLiteral("bus.conf")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QString::fromLatin1(busConfig).arg(folder.path()).toUtf8());
        config.close();
        // --print-address=1 writes the bus address to standard output, and --nofork keeps the
        // daemon as this QProcess's own child so endProcess can stop it.
        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--print-address=1"),
                   QStringLiteral("--nofork")});
        ASSERT_TRUE(bus.waitForStarted(5000)) << "dbus-daemon (Debian package dbus) is missing";
        // qWaitFor spins the event loop, which lets QProcess read the address line the daemon
        // prints.
        ASSERT_TRUE(QTest::qWaitFor([&] { return bus.canReadLine(); }, 5000));
        // trimmed() drops the trailing newline before the address becomes the session bus address.
        address = std::make_unique<ScopedEnvironmentVariable>("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());
    }

    // gnome-keyring's Secret Service, its login keyring unlocked with a password on standard input.
    void startKeyring()
    {
        // Copies the current environment, which includes the bus address set by startBus, so this
        // must run after startBus or the daemon would not find the test bus. The XDG folders keep
        // its keyrings and sockets inside the temporary folder.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.file(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
        keyring.setProcessEnvironment(environment);
        keyring.start(QStringLiteral("gnome-keyring-daemon"),
                      {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        ASSERT_TRUE(keyring.waitForStarted(5000)) << "gnome-keyring-daemon (Debian package gnome-keyring) is missing";
        // With --unlock the daemon reads the password from standard input; closing the write
        // channel ends that input.
        keyring.write("test-keyring-password");
        keyring.closeWriteChannel();
        QDBusConnectionInterface *names = QDBusConnection::sessionBus().interface();
        ASSERT_TRUE(names);
        // Ready only once the Secret Service name is owned on the test bus, checked for up to 10
        // s.
        ASSERT_TRUE(QTest::qWaitFor([&] { return names->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value(); },
                                    10000));
    }

    TempFolder folder;
    QProcess bus;
    QProcess keyring;
    std::unique_ptr<ScopedEnvironmentVariable> address;
};

TEST_F(CredentialStoreTest, SecretService_WrittenEntry_IsReadByTheNextRunAndRemoved)
{
    startBus();
    startKeyring();
    LogCapture log;

    // The write uses a temporary store and the read a second one, so the value can only come back
    // through the keyring and not from the first object.
    run(KeychainCredentialStore(QStringLiteral("Cadro test")).write(QStringLiteral("session"), QStringLiteral("tokens")));
    KeychainCredentialStore nextRun(QStringLiteral("Cadro test"));
    const std::optional<QString> read = run(nextRun.read(QStringLiteral("session")));
    run(nextRun.remove(QStringLiteral("session")));

    EXPECT_EQ(read, QStringLiteral("tokens"));
    // After remove, the same key reads as absent.
    EXPECT_EQ(run(nextRun.read(QStringLiteral("session"))), std::nullopt);
    EXPECT_FALSE(log.has(QString::fromLatin1(noSecretServiceText))) << log.dump();
}

TEST_F(CredentialStoreTest, NoSecretService_ReadsNothingRefusesWritesAndSaysSoOnce)
{
    // The same checks run against two setups: a bus whose Secret Service name is never registered,
    // and no bus at all.
    for (const bool withBus : {true, false}) {
        SCOPED_TRACE(withBus ? "a bus without a Secret Service" : "no session bus");
        std::unique_ptr<ScopedEnvironmentVariable> noBus;
        std::unique_ptr<ScopedEnvironmentVariable> runtime;
        if (withBus) {
            startBus();
        } else {
            // The address is set empty and the runtime folder points at the empty temporary
            // folder, so no session bus is found there either.
            noBus = std::make_unique<ScopedEnvironmentVariable>("DBUS_SESSION_BUS_ADDRESS", QByteArray());
            runtime = std::make_unique<ScopedEnvironmentVariable>("XDG_RUNTIME_DIR", folder.path().toUtf8());
        }
        LogCapture log;
        KeychainCredentialStore store(QStringLiteral("Cadro test"));

        EXPECT_EQ(run(store.read(QStringLiteral("session"))), std::nullopt);
        EXPECT_EQ(failureOf(store.write(QStringLiteral("session"), QStringLiteral("tokens"))),
                  QString::fromLatin1(noSecretServiceText));
        run(store.remove(QStringLiteral("session")));

        // Counted over read, write and remove together: the message appears exactly once, and no
        // line starts with the "Credential store" prefix.
        EXPECT_EQ(log.lines().count(QString::fromLatin1(noSecretServiceText)), 1) << log.dump();
        EXPECT_FALSE(log.hasPrefix(QStringLiteral("Credential store"))) << log.dump();
        // Stops this iteration's bus and drops its connection before the next setup.
        TearDown();
    }
}

} // namespace
