/*
 * Tests the companion key: 64 lowercase hex digits kept as a single header line in companion-key
 * inside the .cadro folder of a home, read when a valid user-only file exists and made otherwise.
 * The tests check the file's mode, owner and contents, that threads calling at once all end with
 * the one key on disk, that a file others could read or write is replaced and a folder others
 * could write in is narrowed, that anything other than a well-formed regular file is refused
 * unchanged, and sameKey and sudoInvoker. CompanionKeyAsRoot runs only as root, checking that a
 * key is made with another user's ownership while root's own ids come back unchanged, and that a
 * folder or file that is not the user's is refused.
 */
#include "platform/companion_key.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// The user "nobody" of Debian and macOS' alike is not needed: any unused ids do.
constexpr unsigned kOtherUser = 65534;

// lstat describes a symbolic link itself, not its target, which the link case below relies on; a
// missing path throws.
struct stat statOf(const QString &path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        throw std::runtime_error("no file " + path.toStdString());
    return info;
}

// Gives an empty array when the file cannot be opened.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Creates the parent folders first and sets permissions after writing, by default owner read and
// write only.
void writeFile(const QString &path, const QByteArray &content, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    file.write(content);
    file.close();
    file.setPermissions(permissions);
}

const QByteArray aKey = "X-Cadro-Token: 00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n";

} // namespace

TEST(CompanionKey, NoFile_MakesAUserOnlyFileHoldingTheKeyAsAHeaderLine)
{
    TempFolder home;
    const QString file = companionKeyFile(home.path());
    // The key lives at .cadro/companion-key under the given home.
    EXPECT_EQ(file, home.path() + "/.cadro/companion-key");

    const QByteArray key = readOrMakeCompanionKey(file);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(QString::fromLatin1(key)).hasMatch()) << key.toStdString();
    // The file is the key as one header line ending in a newline.
    EXPECT_EQ(contentOf(file), "X-Cadro-Token: " + key + "\n");
    const struct stat info = statOf(file);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_uid, ::geteuid());
    // The Cadro folder it had to make is the user's alone too; no scratch file is left beside the key.
    EXPECT_EQ(statOf(home.path() + "/.cadro").st_mode & 0777, 0700u);
    EXPECT_EQ(QDir(home.path() + "/.cadro").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"companion-key"});
    // Another install's key is another key.
    TempFolder other;
    EXPECT_NE(readOrMakeCompanionKey(companionKeyFile(other.path())), key);
}

TEST(CompanionKey, FileOfAnotherParty_IsReadAndKeptAsItIs)
{
    TempFolder home;
    const QString file = companionKeyFile(home.path());
    // The companion, or an earlier run, made it; the Cadro folder already holds a version.
    QDir().mkpath(home.path() + "/.cadro/3.17.0");
    writeFile(file, aKey);
    // The inode proves the file is neither rewritten in place nor replaced.
    const ino_t inode = statOf(file).st_ino;

    EXPECT_EQ(readOrMakeCompanionKey(file), "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    EXPECT_EQ(readOrMakeCompanionKey(file), readOrMakeCompanionKey(file));
    EXPECT_EQ(contentOf(file), aKey);
    EXPECT_EQ(statOf(file).st_ino, inode);
}

TEST(CompanionKey, ManyMakersAtOnce_AllEndWithTheOneKeyOnDisk)
{
    // Twenty rounds make it likelier that two threads both find no file at once.
    for (int round = 0; round < 20; ++round) {
        TempFolder home;
        const QString file = companionKeyFile(home.path());
        constexpr int makers = 8;
        std::vector<QByteArray> keys(makers);
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < makers; ++i) {
            threads.emplace_back([&, i] {
                // Each thread counts itself in and spins until all eight have started, so the
                // calls overlap as closely as possible.
                ++ready;
                while (ready < makers) {
                }
                keys[std::size_t(i)] = readOrMakeCompanionKey(file);
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        const QByteArray onDisk = contentOf(file);
        for (const QByteArray &key : keys)
            ASSERT_EQ("X-Cadro-Token: " + key + "\n", onDisk) << "round " << round;
    }
}

// Others may have read the key in a file open to them (left so by an older version, or changed
// by hand): narrowing it would keep a key they know, so a new key replaces it.
TEST(CompanionKey, FileOthersCouldReadOrWrite_IsReplacedByANewKey)
{
    // Each group or other read or write bit alone, and group plus other read together, must
    // trigger replacement.
    const QFile::Permissions opened[] = {QFile::ReadGroup | QFile::ReadOther, QFile::ReadGroup, QFile::ReadOther, QFile::WriteGroup,
                                         QFile::WriteOther};
    for (const QFile::Permissions open : opened) {
        SCOPED_TRACE(int(open));
        TempFolder home;
        const QString file = companionKeyFile(home.path());
        writeFile(file, aKey, QFile::ReadOwner | QFile::WriteOwner | open);

        const QByteArray key = readOrMakeCompanionKey(file);

        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(QString::fromLatin1(key)).hasMatch()) << key.toStdString();
        // The old key goes even though its line was well formed.
        EXPECT_NE("X-Cadro-Token: " + key + "\n", aKey);
        EXPECT_EQ(contentOf(file), "X-Cadro-Token: " + key + "\n");
        EXPECT_EQ(statOf(file).st_mode & 0777, 0600u);
        // The replaced file passes the checks, so a second call reads it rather than replacing it
        // again.
        EXPECT_EQ(readOrMakeCompanionKey(file), key);
        EXPECT_EQ(QDir(home.path() + "/.cadro").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"companion-key"});
    }
}

// Cadro and the companion may find the open file at the same moment: one replaces it, and all
// of them read the one new key.
TEST(CompanionKey, ManyReadersOfAFileOthersCouldRead_AllEndWithTheOneNewKey)
{
    for (int round = 0; round < 20; ++round) {
        TempFolder home;
        const QString file = companionKeyFile(home.path());
        writeFile(file, aKey, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        constexpr int readers = 8;
        std::vector<QByteArray> keys(readers);
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < readers; ++i) {
            threads.emplace_back([&, i] {
                ++ready;
                while (ready < readers) {
                }
                keys[std::size_t(i)] = readOrMakeCompanionKey(file);
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        const QByteArray onDisk = contentOf(file);
        // The open file was replaced, and every reader got the one replacement, neither the old
        // key nor a second new key.
        ASSERT_NE(onDisk, aKey) << "round " << round;
        for (const QByteArray &key : keys)
            ASSERT_EQ("X-Cadro-Token: " + key + "\n", onDisk) << "round " << round;
        ASSERT_EQ(statOf(file).st_mode & 0777, 0600u);
    }
}

// The folder of the key and of the companion's programs: one others may write in is narrowed
// before the key is read or made there.
TEST(CompanionKey, CadroFolderOthersCanWriteIn_IsNarrowed)
{
    // Each mode lets group or others write; afterwards the folder is mode & 0755, so 0777, 0775
    // and 0757 all become 0755, keeping read and search rights.
    for (const mode_t mode : {0777u, 0775u, 0757u}) {
        SCOPED_TRACE(mode);
        TempFolder home;
        const QString folder = home.path() + "/.cadro";
        ASSERT_TRUE(QDir().mkdir(folder));
        ::chmod(QFile::encodeName(folder).constData(), mode);
        writeFile(companionKeyFile(home.path()), aKey);

        // The key in the narrowed folder is still read, not replaced.
        EXPECT_EQ(readOrMakeCompanionKey(companionKeyFile(home.path())), "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
        EXPECT_EQ(statOf(folder).st_mode & 0777, mode & 0755);
    }
}

TEST(CompanionKey, WhatIsNoKeyFile_FailsNamingItAndStaysAsItWas)
{
    struct Case
    {
        const char *name;
        std::function<void(const QString &file, const QString &scratch)> lay;
        const char *message;
    };
    // Each case lays something at the key's path that is not a valid key file, with the reason the
    // error must name; the last five must be refused for content alone.
    const Case cases[] = {
        {"a link to another file", [](const QString &file, const QString &scratch) {
             writeFile(scratch + "/target", aKey);
             QDir().mkpath(QFileInfo(file).path());
             // The link points at a valid key in another folder, so following it would have found
             // a key.
             QFile::link(scratch + "/target", file);
         }, "is a symbolic link"},
        {"a folder", [](const QString &file, const QString &) { QDir().mkpath(file); }, "is not a regular file"},
        {"a pipe nobody writes to", [](const QString &file, const QString &) {
             // Opening a FIFO for reading blocks until a writer appears, so this case hangs unless
             // its type is refused before any such open.
             QDir().mkpath(QFileInfo(file).path());
             ::mkfifo(QFile::encodeName(file).constData(), 0600);
         }, "is not a regular file"},
        {"no key line", [](const QString &file, const QString &) { writeFile(file, "hello\n"); }, "holds no key"},
        {"a short key", [](const QString &file, const QString &) { writeFile(file, "X-Cadro-Token: 0011\n"); }, "holds no key"},
        {"a key that is no hex", [](const QString &file, const QString &) {
             writeFile(file, "X-Cadro-Token: zz112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n");
         }, "holds no key"},
        {"a second header", [](const QString &file, const QString &) { writeFile(file, aKey + "Host: example.com\n"); }, "holds no key"},
        {"empty", [](const QString &file, const QString &) { writeFile(file, ""); }, "holds no key"},
    };
    for (const Case &c : cases) {
        TempFolder home;
        TempFolder scratch;
        const QString file = companionKeyFile(home.path());
        c.lay(file, scratch.path());
        // Inode and mode before and after must match: a refused path is neither replaced nor
        // re-permissioned.
        const struct stat before = statOf(file);
        try {
            readOrMakeCompanionKey(file);
            ADD_FAILURE() << c.name << ": read as a key";
        } catch (const std::runtime_error &error) {
            const QString message = QString::fromUtf8(error.what());
            EXPECT_TRUE(message.contains(file) && message.contains(QLatin1String(c.message))) << c.name << ": " << error.what();
        }
        const struct stat after = statOf(file);
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
        // For the link, the file it points at must also be untouched.
        if (S_ISLNK(after.st_mode))
            EXPECT_EQ(contentOf(scratch.path() + "/target"), aKey) << c.name;
    }
}

TEST(CompanionKey, SameKey_OnlyTheWholeKeyMatches)
{
    const QByteArray key = "00112233445566778899aabbccddeeff";
    EXPECT_TRUE(sameKey(key, key));
    // Empty, one digit short, one digit long, and one differing digit at the start or end all
    // fail.
    for (const QByteArray &given : {QByteArray(), QByteArray("00112233445566778899aabbccddeef"), key + "0",
                                    QByteArray("10112233445566778899aabbccddeeff"), QByteArray("00112233445566778899aabbccddeefe")})
        EXPECT_FALSE(sameKey(given, key)) << given.toStdString();
    // No key expected is never matched, not even by nothing.
    EXPECT_FALSE(sameKey(QByteArray(), QByteArray()));
}

TEST(CompanionKey, SudoInvoker_OnlyARootRunThatSudoStartedForAnotherUser)
{
    struct Case
    {
        const char *uid;
        const char *gid;
        unsigned effectiveUid;
        std::optional<std::pair<unsigned, unsigned>> invoker;
    };
    // An invoker comes only with effective uid 0 and both ids numeric; spaces around are allowed,
    // so " 1000 " reads as 1000, while an empty, non-numeric or negative id, or uid 0, gives none.
    const Case cases[] = {
        {"501", "20", 0, std::pair{501u, 20u}},
        {" 1000 ", "1000", 0, std::pair{1000u, 1000u}},
        {"501", "20", 501, std::nullopt}, // sudo -u to a user: that user's own file
        {"", "", 0, std::nullopt},        // root itself
        {"0", "0", 0, std::nullopt},      // root through sudo
        {"501", "", 0, std::nullopt},
        {"abc", "20", 0, std::nullopt},
        {"-1", "20", 0, std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<FileOwner> invoker = sudoInvoker(QString::fromLatin1(c.uid), QString::fromLatin1(c.gid), c.effectiveUid);
        ASSERT_EQ(invoker.has_value(), c.invoker.has_value()) << c.uid << "/" << c.gid << " as " << c.effectiveUid;
        if (invoker) {
            EXPECT_EQ(invoker->uid, c.invoker->first);
            EXPECT_EQ(invoker->gid, c.invoker->second);
        }
    }
    // homeOfUser gives the password-database home of a uid, and empty for a uid the system does
    // not know.
    EXPECT_EQ(homeOfUser(::getuid()), QFile::decodeName(::getpwuid(::getuid())->pw_dir));
    EXPECT_TRUE(homeOfUser(4000000000u).isEmpty());
}

// Root through sudo: the key file of the user who asked, made with that user's rights alone.
class CompanionKeyAsRoot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Acting as another user needs root, so other runs skip.
        if (::geteuid() != 0)
            GTEST_SKIP() << "switching to another user needs root";
        ::chmod(QFile::encodeName(folder.path()).constData(), 0755);
        // A root folder of 0700 (some chroots) keeps every other user out of the test's files.
        for (QString dir = folder.path(); !dir.isEmpty(); dir = parentOf(dir)) {
            struct stat info = {};
            // Every folder up to the root must let others search it, or the other user could not
            // reach the test files at all.
            if (::stat(QFile::encodeName(dir).constData(), &info) == 0 && (info.st_mode & S_IXOTH) == 0)
                GTEST_SKIP() << "another user cannot pass through " << dir.toStdString();
        }
    }

    static QString parentOf(const QString &dir)
    {
        // Empty at the root ends the walk in SetUp.
        if (dir == QStringLiteral("/"))
            return {};
        return QFileInfo(dir).path();
    }

    /** A home that belongs to the other user. */
    QString givenOthersHome()
    {
        const QString home = folder.file(QStringLiteral("home"));
        QDir().mkpath(home);
        // The home belongs to the other user, so the key must be made with that user's ids.
        if (::chown(QFile::encodeName(home).constData(), kOtherUser, kOtherUser) != 0)
            throw std::runtime_error("cannot chown");
        return home;
    }

    static std::vector<gid_t> groups()
    {
        // A size of 0 returns only the count; the second call fills the list, which is compared
        // before and after to check the supplementary groups are put back.
        std::vector<gid_t> list(std::size_t(::getgroups(0, nullptr)));
        ::getgroups(int(list.size()), list.data());
        return list;
    }

    TempFolder folder;
};

TEST_F(CompanionKeyAsRoot, NoFile_IsMadeAsTheUserAndRootStaysRoot)
{
    const QString file = companionKeyFile(givenOthersHome());
    const std::vector<gid_t> groupsBefore = groups();
    const gid_t gidBefore = ::getegid();

    const QByteArray key = readOrMakeCompanionKeyAs(file, {kOtherUser, kOtherUser});
    EXPECT_FALSE(key.isEmpty());
    // Both the key file and the folder made for it belong to the other user.
    for (const QString &path : {file, QFileInfo(file).path()}) {
        const struct stat info = statOf(path);
        EXPECT_EQ(info.st_uid, kOtherUser) << path.toStdString();
        EXPECT_EQ(info.st_gid, kOtherUser) << path.toStdString();
    }
    EXPECT_EQ(statOf(file).st_mode & 0777, 0600u);
    // Effective uid, gid and supplementary groups are all as before the call.
    EXPECT_EQ(::geteuid(), 0u);
    EXPECT_EQ(::getegid(), gidBefore);
    EXPECT_EQ(groups(), groupsBefore);
    // The user's own programs read the same key.
    EXPECT_EQ(readOrMakeCompanionKeyAs(file, {kOtherUser, kOtherUser}), key);
}

// A Cadro folder of another user: whatever is in it may be theirs, the key included. No key is
// read or made there, and the message names the folder.
TEST_F(CompanionKeyAsRoot, CadroFolderOfAnotherUser_IsRefused)
{
    // Once with only the folder and once with a key in it; either way the call must refuse before
    // reading or making a key.
    for (const bool withKey : {false, true}) {
        SCOPED_TRACE(withKey ? "holding a key" : "empty");
        TempFolder home;
        const QString folder = home.path() + "/.cadro";
        if (withKey)
            writeFile(companionKeyFile(home.path()), aKey);
        else
            ASSERT_TRUE(QDir().mkdir(folder));
        // The test runs as root, so this folder belongs to a user other than the caller.
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kOtherUser, kOtherUser), 0);
        try {
            readOrMakeCompanionKey(companionKeyFile(home.path()));
            ADD_FAILURE() << "read a key in another user's folder";
        } catch (const std::runtime_error &error) {
            EXPECT_EQ(QString::fromUtf8(error.what()),
                      "Companion key file " + companionKeyFile(home.path()) + ": " + folder + " belongs to another user of this computer");
        }
        // No key was made in the empty folder, and an existing key was left in place.
        EXPECT_EQ(QFile::exists(companionKeyFile(home.path())), withKey);
        EXPECT_EQ(statOf(folder).st_uid, kOtherUser);
    }
}

TEST_F(CompanionKeyAsRoot, FileOnlyRootCouldReach_IsNotReadForTheUser)
{
    // A link in the user's home to a key root keeps for itself.
    const QString home = givenOthersHome();
    const QString rootsOwn = folder.file(QStringLiteral("root-only/companion-key"));
    writeFile(rootsOwn, aKey);
    ::chmod(QFile::encodeName(QFileInfo(rootsOwn).path()).constData(), 0700);
    QDir().mkpath(home + "/.cadro");
    ::chown(QFile::encodeName(home + "/.cadro").constData(), kOtherUser, kOtherUser);
    // The user's folder holds a link to root's 0700 folder, behind which a well-formed key sits.
    ASSERT_TRUE(QFile::link(QFileInfo(rootsOwn).path(), home + "/.cadro/linked"));

    // The call must fail rather than read root's key through the link.
    EXPECT_ANY_THROW(readOrMakeCompanionKeyAs(home + "/.cadro/linked/companion-key", {kOtherUser, kOtherUser}));
    // A file root left in the user's folder is not the user's key either.
    writeFile(companionKeyFile(home), aKey);
    // A root-owned file in the user's own folder is refused too.
    EXPECT_ANY_THROW(readOrMakeCompanionKeyAs(companionKeyFile(home), {kOtherUser, kOtherUser}));
    // Root is still root after the failures, and root's file is unchanged.
    EXPECT_EQ(::geteuid(), 0u);
    EXPECT_EQ(contentOf(rootsOwn), aKey);
}
