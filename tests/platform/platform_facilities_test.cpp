/*
 * Tests desktop facilities against real counterparts. QtFileDialogs is driven by polling for the
 * dialog it opens and answering it. HttpAnalyticsClient sends to the analytics_sim process, which
 * writes each request it receives to a file as one JSON line. DBusDesktopNotifier talks to a
 * private dbus-daemon on which the test registers its own notifications object. Each test checks
 * what the other side recorded.
 */
#include "platform/analytics_client.h"
#include "platform/desktop_notifier.h"
#include "platform/gui/qt_file_dialogs.h"

#include "support/fake_platform.h"
#include "support/standin_process.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace cadro;
using namespace cadro::test;

namespace {

QFileDialog *openFileDialog()
{
    // Returns the first visible QFileDialog among the top-level widgets, or null if none is open.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Answers the next file dialog once it is open; a dialog that never opens fails the wait.
void whenDialogOpens(std::function<void(QFileDialog *)> answer)
{
    // The dialog opens only inside the awaited call, after this function has returned, so a timer
    // keeps looking every 10 ms while run() spins the event loop. The timer has no parent and
    // deletes itself once it has answered.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        if (QFileDialog *dialog = openFileDialog()) {
            poll->stop();
            poll->deleteLater();
            answer(dialog);
        }
    });
    poll->start(10);
}

TEST(QtFileDialogsTest, PickFiles_GivesTheChosenFilesAndNothingWhenDismissed)
{
    TempFolder folder;
    QFile wav(folder.file("a.wav"));
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    wav.close();
    QtFileDialogs dialogs;

    whenDialogOpens([&](QFileDialog *dialog) {
        // The extensions given to pickFiles become a single filter, "*.wav *.aif".
        EXPECT_EQ(dialog->nameFilters().value(0), QStringLiteral("*.wav *.aif"));
        dialog->selectFile(folder.file("a.wav"));
        // QFileDialog overrides accept as protected. Calling it through QDialog is allowed, and
        // virtual dispatch still runs the file dialog's own accept.
        static_cast<QDialog *>(dialog)->accept();
    });
    const QStringList chosen = run(dialogs.pickFiles({QStringLiteral("Pick"), {"wav", "aif"}, folder.path(), {}, true}));
    EXPECT_EQ(chosen, QStringList{folder.file("a.wav")});

    whenDialogOpens([](QFileDialog *dialog) { dialog->reject(); });
    // A dismissed save dialog gives nullopt rather than an empty path.
    EXPECT_EQ(run(dialogs.saveFile({QStringLiteral("Save"), {"cadro"}, folder.path(), "preset.cadro", false})),
              std::nullopt);
}

TEST(HttpAnalyticsClientTest, IdentifyCaptureAndScreenReachTheService)
{
    TempFolder folder;
    const QString events = folder.file(QStringLiteral("events.jsonl"));
    StandinProcess sim(QStringLiteral("analytics_sim"), {QStringLiteral("--out"), events});
    HttpAnalyticsClient client;
    client.setup({sim.address(), QStringLiteral("key-1"), true, false, false, 1});
    // Read before identify, so it is the anonymous id the capture uses and the one identify must
    // link.
    const QString anonymous = client.distinctId();

    auto received = [&] {
        QFile f(events);
        return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
    };
    // One at a time, so the order in the file is the order sent.
    client.capture(QStringLiteral("import_drag"), Json{{"count", 2}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return received() == 1; }, 10000));
    client.identify(QStringLiteral("user-7"), Json{{"email", "demo@cadro.app"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return received() == 2; }, 10000));
    client.screen(QStringLiteral("Batch import"), Json{{"daw", "Pro Tools"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return received() == 3; }, 10000));

    QFile file(events);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);
    const Json capture = parseJson(lines[0])["body"];
    EXPECT_EQ(capture["event"], "import_drag");
    EXPECT_EQ(capture["distinct_id"], toStd(anonymous));
    EXPECT_EQ(capture["properties"]["count"], 2);
    const Json identify = parseJson(lines[1])["body"];
    EXPECT_EQ(identify["event"], "$identify");
    EXPECT_EQ(identify["distinct_id"], "user-7");
    // identify names the anonymous id it replaces and sends the person's properties under "$set".
    EXPECT_EQ(identify["properties"]["$anon_distinct_id"], toStd(anonymous));
    EXPECT_EQ(identify["$set"]["email"], "demo@cadro.app");
    const Json screen = parseJson(lines[2])["body"];
    EXPECT_EQ(screen["event"], "$screen");
    // The screen event after identify uses the identified id, so identify changes the id used for
    // later events.
    EXPECT_EQ(screen["distinct_id"], "user-7");
    EXPECT_EQ(screen["properties"]["$screen_name"], "Batch import");
    EXPECT_EQ(screen["properties"]["daw"], "Pro Tools");
}

// A notification service of our own on a private bus.
class NotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList received;

public slots:
    // The slot name and signature make it callable as the interface's Notify method. A nonzero
    // replacesId is returned as the id, so the notification is updated. Otherwise the next number
    // from 1 is handed out, so the first show gets 1 and the first "b1" gets 2.
    uint Notify(const QString &app, uint replacesId, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &, int)
    {
        received << app + u'|' + summary + u'|' + body;
        replaced << replacesId;
        return replacesId != 0 ? replacesId : ++_lastId;
    }
    void CloseNotification(uint id) { closed << id; }

public:
    QList<uint> replaced;
    QList<uint> closed;

private:
    uint _lastId = 0;
};

TEST(DBusDesktopNotifierTest, ShowsThroughTheSessionBus)
{
    QProcess bus;
    // With --print-address=1 the daemon writes its bus address as one line on standard output.
    bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(bus.waitForStarted(5000)) << "needs dbus-daemon (Debian dbus)";
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus.canReadLine(); }, 5000));
    const QByteArray address = bus.readLine().trimmed();
    // The first use of the session bus in this process reads the variable.
    ScopedEnvironmentVariable session("DBUS_SESSION_BUS_ADDRESS", address);

    // A separately named connection for the service side, so it does not share the notifier's
    // session connection.
    QDBusConnection server = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("notifications"));
    ASSERT_TRUE(server.isConnected());
    NotificationService service;
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                      QDBusConnection::ExportAllSlots));

    DBusDesktopNotifier notifier;
    notifier.setup(QStringLiteral("Cadro"));
    run(notifier.show(QStringLiteral("Cadro! is"), QStringLiteral("Importing 4 tracks")));
    EXPECT_EQ(service.received, QStringList{"Cadro|Cadro! is|Importing 4 tracks"});

    // A notification known by id is shown once, then updated in place, then closed.
    run(notifier.show(QStringLiteral("b1"), QStringLiteral("Cadro! is bouncing"), QStringLiteral("Bouncing Mix")));
    run(notifier.show(QStringLiteral("b1"), QStringLiteral("Cadro! is bouncing"), QStringLiteral("Bouncing Mix (48k)")));
    run(notifier.close(QStringLiteral("b1")));
    run(notifier.close(QStringLiteral("b1")));
    EXPECT_EQ(service.received.last(), "Cadro|Cadro! is bouncing|Bouncing Mix (48k)");
    // The first show and the first "b1" show pass 0. The second "b1" passes back its id 2, so it
    // updates in place.
    EXPECT_EQ(service.replaced, (QList<uint>{0u, 0u, 2u}));
    // Only one close reaches the service: after the first close the notifier no longer sends one
    // for "b1".
    EXPECT_EQ(service.closed, QList<uint>{2u});
    // Dropped before the daemon is killed, so the named connection does not outlive its bus.
    QDBusConnection::disconnectFromBus(QStringLiteral("notifications"));
    bus.kill();
    bus.waitForFinished(5000);
}

TEST(DBusDesktopNotifierTest, NoBus_LogsAndGoesOn)
{
    // The path does not exist, so connecting to the session bus fails.
    ScopedEnvironmentVariable session("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    MessageCapture console;
    DBusDesktopNotifier notifier;
    run(notifier.show(QStringLiteral("Cadro! is"), QStringLiteral("Importing")));
    // "otification" matches the message whether it starts with an upper-case or a lower-case N.
    EXPECT_TRUE(console.contains(QStringLiteral("otification not shown"))) << console.lines().join("|").toStdString();
}

} // namespace

#include "platform_facilities_test.moc"
