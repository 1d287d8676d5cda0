// The ports the demo and the tests hand to servers that are told their port: under many
// parallel starts no two get the same one, and none lies in the kernel's ephemeral range.

#include "support/test_support.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace cadro;

namespace {

int firstEphemeralPort()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (!range.open(QIODevice::ReadOnly))
        return 32768;
    return QString::fromLatin1(range.readAll()).simplified().section(QLatin1Char(' '), 0, 0).toInt();
}

// A shell that takes two ports as the demo does and holds them until its input closes.
class DemoLikeStart
{
public:
    DemoLikeStart()
    {
        _shell.setWorkingDirectory(QStringLiteral(CADRO_SOURCE_DIR));
        _shell.start(QStringLiteral("bash"),
                     {QStringLiteral("-c"), QStringLiteral("set -euo pipefail; source scripts/ports.sh; reserve_port companion_port; "
                                                           "reserve_port manager_port; echo \"$companion_port $manager_port\"; "
                                                           "read -r _ || true")});
    }
    ~DemoLikeStart()
    {
        _shell.closeWriteChannel();
        if (!_shell.waitForFinished(5000)) {
            _shell.kill();
            _shell.waitForFinished();
        }
    }
    bool answered() { return _shell.canReadLine() || _shell.state() == QProcess::NotRunning; }
    QList<int> ports()
    {
        QList<int> out;
        for (const QString &word : QString::fromLatin1(_shell.readLine()).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            out << word.trimmed().toInt();
        return out;
    }

private:
    QProcess _shell;
};

} // namespace

TEST(Ports, ManyParallelStarts_NeverShareAPortAndStayBelowTheEphemeralRange)
{
    // Two ports each, as the demo takes: 200 choices in all.
    std::vector<std::unique_ptr<DemoLikeStart>> starts;
    for (int i = 0; i < 100; ++i)
        starts.push_back(std::make_unique<DemoLikeStart>());
    // The tests' own choice shares the locks with the demo's, while those are held.
    QList<int> ports;
    for (int i = 0; i < 20; ++i)
        ports << test::freePort();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::all_of(starts.begin(), starts.end(), [](const auto &start) { return start->answered(); });
    }, 50000));
    for (const auto &start : starts) {
        const QList<int> taken = start->ports();
        ASSERT_EQ(taken.size(), 2) << "a start found no ports";
        ports << taken;
    }

    const QSet<int> distinct(ports.begin(), ports.end());
    EXPECT_EQ(distinct.size(), ports.size());
    const int ephemeral = firstEphemeralPort();
    for (const int port : ports) {
        EXPECT_GE(port, 1024);
        EXPECT_LT(port, ephemeral);
    }
}
