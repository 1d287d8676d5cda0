#include "platform/preferences.h"

#include "support/full_disk.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace cadro;

TEST(Preferences, ValuesSurviveASecondStoreOverTheSameFile)
{
    test::TempFolder folder;
    const QString file = folder.file("prefs.ini");
    {
        Preferences prefs(file);
        EXPECT_FALSE(prefs.getString("email").has_value());
        prefs.setString("email", "a@b.c");
        prefs.setBool("accessibility", true);
        prefs.setInt("count", 1LL << 40);
        prefs.setDouble("ratio", -0.25);
    }
    Preferences again(file);
    EXPECT_EQ(again.getString("email"), QString("a@b.c"));
    EXPECT_EQ(again.getBool("accessibility"), true);
    EXPECT_EQ(again.getInt("count"), 1LL << 40);
    EXPECT_EQ(again.getDouble("ratio"), -0.25);
    again.remove("email");
    EXPECT_FALSE(again.contains("email"));
}

TEST(Preferences, JsonTextKeepsItsCharacters)
{
    test::TempFolder folder;
    Preferences prefs(folder.file("prefs.ini"));
    const QString text = R"([{"id":"Gtr \"Lead\"","n":1.0}, ; # = ])";
    prefs.setString("classesConfigTest1", text);
    EXPECT_EQ(Preferences(folder.file("prefs.ini")).getString("classesConfigTest1"), text);
}

TEST(Preferences, StoreThatCannotBeWritten_FailsEachWriteAndRecoversOnceItCan)
{
    test::TempFolder folder;
    const QString path = test::unwritableStorePath(folder);
    const QString blocker = QFileInfo(path).path();
    Preferences prefs(path);

    const std::function<void()> writes[] = {
        [&] { prefs.setString("email", "a@b.c"); },
        [&] { prefs.setBool("accessibility", true); },
        [&] { prefs.setInt("count", 2); },
        [&] { prefs.setDouble("ratio", 0.5); },
    };
    for (const auto &write : writes) {
        try {
            write();
            ADD_FAILURE() << "a write to an unwritable store succeeded";
        } catch (const std::runtime_error &error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).endsWith(path + " cannot be written (its folder cannot be made)"))
                << error.what();
        }
    }
    // The run reads what the next start will find: nothing.
    EXPECT_FALSE(prefs.contains("email"));
    EXPECT_FALSE(prefs.getBool("accessibility").has_value());

    // Once the folder can be made, the same store writes again: one failure does not stick.
    ASSERT_TRUE(QFile::remove(blocker));
    ASSERT_TRUE(QDir().mkpath(blocker));
    prefs.setString("email", "x@y.z");
    EXPECT_EQ(Preferences(path).getString("email"), QString("x@y.z"));
    EXPECT_FALSE(Preferences(path).contains("accessibility"));
}

TEST(Preferences, FailedWrite_LeavesTheStoredValueInPlace)
{
    test::TempFolder folder;
    const QString inner = folder.file("inner");
    ASSERT_TRUE(QDir().mkpath(inner));
    const QString path = inner + "/prefs.ini";
    Preferences prefs(path);
    prefs.setString("presetName", "Mix A");

    // The folder goes away and a plain file takes its name.
    ASSERT_TRUE(QDir(inner).removeRecursively());
    QFile blocker(inner);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_THROW(prefs.setString("presetName", "Mix B"), std::runtime_error);
    EXPECT_EQ(prefs.getString("presetName"), QString("Mix A"));
}

TEST(Preferences, SeveralKeysAtOnce_AllLandOrNone)
{
    test::TempFolder folder;
    const QString inner = folder.file("inner");
    ASSERT_TRUE(QDir().mkpath(inner));
    const QString path = inner + "/prefs.ini";
    Preferences prefs(path);
    prefs.setString("presetName", "Mix A");
    prefs.setBool("isStereoMonoActive", true);

    prefs.setAll({{"presetName", QString("Mix B")}, {"trackHeight", qint64(3)}, {"isStereoMonoActive", std::nullopt}});
    {
        Preferences again(path);
        EXPECT_EQ(again.getString("presetName"), QString("Mix B"));
        EXPECT_EQ(again.getInt("trackHeight"), 3);
        EXPECT_FALSE(again.contains("isStereoMonoActive"));
    }

    // The folder goes away and a plain file takes its name: nothing of the batch stays.
    ASSERT_TRUE(QDir(inner).removeRecursively());
    QFile blocker(inner);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        prefs.setAll({{"presetName", QString("Mix C")}, {"trackHeight", qint64(4)}, {"presetName", QString("Mix D")},
                      {"isStereoMonoActive", true}});
        ADD_FAILURE() << "a batch to an unwritable store succeeded";
    } catch (const std::runtime_error &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(R"(Could not save the preference "presetName": )"))
            << error.what();
    }
    EXPECT_EQ(prefs.getString("presetName"), QString("Mix B"));
    EXPECT_EQ(prefs.getInt("trackHeight"), 3);
    EXPECT_FALSE(prefs.contains("isStereoMonoActive"));
}

// A store on a disk that is full, named directly or through a link from a folder with room: the
// write fails and says so, the file keeps every byte, the link stays a link, and once there is
// room again the same store writes through the link into the same file.
TEST(Preferences, FullDisk_FailsLoudlyAndKeepsTheFileDirectlyAndThroughALink)
{
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "through a link" : "directly");
        test::TempFolder folder;
        test::FullDisk disk(folder);
        const QString real = disk.file("prefs.ini");
        QString path = real;
        if (throughLink) {
            ASSERT_TRUE(QDir().mkpath(folder.file("home")));
            path = folder.file("home/prefs.ini");
            ASSERT_TRUE(QFile::link(real, path));
        }
        Preferences prefs(path);
        // About the size of a user's store with a dozen categories.
        prefs.setAll({{"classesConfigTest1", QString(14700, u'c')}, {"presetName", QString("Mix A")}});
        const QByteArray before = test::fileBytes(real);
        ASSERT_GT(before.size(), 14700);

        disk.fill();
        try {
            prefs.setAll({{"presetName", QString("Mix B")}, {"classesConfigTest1", QString(14800, u'd')}});
            ADD_FAILURE() << "a write to a full disk succeeded";
        } catch (const std::runtime_error &error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(real)) << error.what();
        }
        disk.free();
        const QByteArray after = test::fileBytes(real);
        EXPECT_TRUE(after == before) << "a write that failed left " << after.size() << " of " << before.size() << " bytes";
        EXPECT_EQ(QFileInfo(path).isSymLink(), throughLink);
        EXPECT_EQ(prefs.getString("presetName"), QString("Mix A"));
        EXPECT_EQ(Preferences(path).getString("presetName"), QString("Mix A"));
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"prefs.ini"}) << "nothing left aside";

        prefs.setString("presetName", "Mix C");
        EXPECT_EQ(QFileInfo(path).isSymLink(), throughLink);
        EXPECT_EQ(Preferences(real).getString("presetName"), QString("Mix C"));
        EXPECT_TRUE(Preferences(path).getString("classesConfigTest1") == QString(14700, u'c'));
    }
}

// The store rereads its file only when size or time changed; quick writes of values of one
// length land within one tick of the file system's clock. tmpfs (/dev/shm) keeps coarse times,
// so the writes there meet it at once.
TEST(Preferences, QuickWritesOfValuesOfOneLength_EachReadsBack)
{
    const auto folder = QDir("/dev/shm").exists() ? std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/cadro-preferences-XXXXXX"))
                                                  : std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(folder->isValid());
    Preferences prefs(folder->filePath("prefs.ini"));
    for (int i = 0; i < 200; ++i) {
        const qint64 port = 40000 + (i * 7919) % 10000;
        prefs.setInt("port", port);
        prefs.setInt("other", port + 1);
        ASSERT_EQ(prefs.getInt("port"), port) << "write " << i;
        ASSERT_EQ(prefs.getInt("other"), port + 1) << "write " << i;
    }
}
