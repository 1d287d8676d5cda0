#include "support/test_support.h"

#include "core/async.h"
#include "core/change_notifier.h"
#include "platform/platform.h"
#include "platform/preferences.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTest>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace cadro::test {

namespace {

// The ports below the kernel's ephemeral range that scripts/ports.sh chooses from too.
std::pair<int, int> reservablePorts()
{
    int firstEphemeral = 32768;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        bool ok = false;
        // The file holds the first and last ephemeral port: simplified collapses the tab and
        // trailing newline, and field 0 is the first port; a missing or unreadable file keeps
        // 32768.
        const int first = QString::fromLatin1(range.readAll()).simplified().section(QLatin1Char(' '), 0, 0).toInt(&ok);
        if (ok)
            firstEphemeral = first;
    }
    const int high = firstEphemeral - 1;
    // With a first ephemeral port of 32768 the range is 20767..32767; with 5000 it is 1024..4999,
    // since ports below 1024 are never chosen.
    return {std::max(1024, high - 12000), high};
}

// Locks held for the rest of the process: the same folder and files as scripts/ports.sh.
std::mutex heldLocksMutex;
// Lock descriptors are never closed, because closing one would drop its flock and let another
// process take the port.
std::vector<int> heldLocks;

// The probe server closes when it goes out of scope, so the port is free again for the caller.
bool canListenOn(quint16 port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, port);
}

} // namespace

quint16 freePort()
{
    const auto [low, high] = reservablePorts();
    const QString folder = QDir::temp().filePath(QStringLiteral("cadro-ports"));
    QDir().mkpath(folder);
    // A port whose lock another process holds, or that something already listens on, costs one of
    // 500 attempts.
    for (int attempt = 0; attempt < 500; ++attempt) {
        // bounded excludes its upper limit, hence high + 1.
        const auto port = quint16(QRandomGenerator::global()->bounded(low, high + 1));
        const QByteArray path = QFile::encodeName(QStringLiteral("%1/%2.lock").arg(folder).arg(port));
        // O_CLOEXEC keeps child processes from inheriting the descriptor and with it the lock.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && canListenOn(port)) {
            const std::lock_guard guard(heldLocksMutex);
            heldLocks.push_back(fd);
            return port;
        }
        ::close(fd);
    }
    throw std::runtime_error("no free port on 127.0.0.1 below the ephemeral range");
}

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    // qWaitFor processes events between checks and gives false when the timeout passes first.
    return QTest::qWaitFor(condition, int(timeout.count()));
}

void letAppTimePass(std::chrono::milliseconds duration)
{
    // A timer of the same length started later fires later: the app's earlier waits end first.
    run(delay(duration));
}

int notificationsOf(ChangeNotifier &notifier, const std::function<void()> &change)
{
    int count = 0;
    // The listener captures count by reference, so it is removed before count goes out of scope.
    const auto id = notifier.addListener([&] { ++count; });
    change();
    notifier.removeListener(id);
    return count;
}

TempFolder::TempFolder()
{
    // A temporary folder that cannot be made is reported at construction, not at first use.
    if (!_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

// _hadOld tells an unset variable from one set to an empty value, which qgetenv alone cannot.
ScopedEnvironmentVariable::ScopedEnvironmentVariable(const char *name, const QByteArray &value)
    : _name(name)
    , _old(qgetenv(name))
    , _hadOld(qEnvironmentVariableIsSet(name))
{
    qputenv(name, value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    if (_hadOld)
        qputenv(_name, _old);
    else
        qunsetenv(_name);
}

QString unwritableStorePath(const TempFolder &folder)
{
    const QString blocker = folder.file(QStringLiteral("not-a-folder"));
    QFile file(blocker);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot create " + blocker.toStdString());
    // The returned path lies under a regular file, so its folder cannot be created.
    return blocker + QStringLiteral("/preferences.ini");
}

// _folder is declared before _store, so the folder exists when the store is made in it; the store
// setPreferences gives back is kept.
ScopedPreferences::ScopedPreferences()
    : _store(std::make_shared<Preferences>(_folder.file(QStringLiteral("preferences.ini"))))
    , _previous(platform().setPreferences(_store))
{
}

ScopedPreferences::~ScopedPreferences()
{
    // This runs before the members are destroyed, so the old store is back before the temporary
    // one and its folder go.
    platform().setPreferences(std::move(_previous));
}

} // namespace cadro::test
