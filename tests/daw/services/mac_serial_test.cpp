#include "daw/services/mac_serial.h"

#include "support/standins.h"
#include "support/test_support.h"

#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace cadro;

namespace {

class MacSerialTest : public ::testing::Test
{
protected:
    test::TempFolder logs;
    test::ScopedEnvironmentVariable ioregLog{"CADRO_IOREG_LOG", QFile::encodeName(logs.file("ioreg.log"))};
    test::ScopedEnvironmentVariable serial{"CADRO_IOREG_SERIAL", "C02ZK1Q8MD6M"};
    test::ScopedStandinPath standins;
};

} // namespace

TEST_F(MacSerialTest, RealBashAndAwkOverIoreg_GiveTheSerial)
{
    // One call with exactly these flags shows that the command line runs ioreg once, against the
    // platform expert device class only.
    EXPECT_EQ(test::run(getMacSerial()), "C02ZK1Q8MD6M");
    const QList<Json> calls = test::readStandinLog(logs.file("ioreg.log"));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0], Json({"-rd1", "-c", "IOPlatformExpertDevice"}));
}

TEST_F(MacSerialTest, FailingIoregAlone_GivesAnEmptySerialBecauseAwkEndsThePipeline)
{
    test::ScopedEnvironmentVariable failing("CADRO_IOREG_EXIT", "3");
    EXPECT_EQ(test::run(getMacSerial()), "");
}

TEST_F(MacSerialTest, CommandLineEndingNonZero_FailsWithItsStandardError)
{
    // bash and ioreg are there, awk is not: bash itself ends with 127.
    test::TempFolder bin;
    const QString bash = QStandardPaths::findExecutable("bash");
    ASSERT_FALSE(bash.isEmpty());
    ASSERT_TRUE(QFile::link(bash, bin.file("bash")));
    ASSERT_TRUE(QFile::link(test::standinDir() + "/ioreg", bin.file("ioreg")));
    test::ScopedEnvironmentVariable path("PATH", QFile::encodeName(bin.path()));

    const QString failure = test::failureOf(getMacSerial());
    // bash names itself by the path it was started from.
    EXPECT_TRUE(failure.startsWith("Failed to get Mac serial number: " + bin.file("bash") + ": line 1: ")) << failure.toStdString();
    EXPECT_TRUE(failure.endsWith("awk: command not found\n")) << failure.toStdString();
}
