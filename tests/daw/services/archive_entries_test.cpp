/*
 * Checks readZipEntries, entryLeavingFolder and pathLeavingFolder. The entries come from real zip
 * output and from writeZip archives, and the tests cover the reason text returned for each kind of
 * entry that would land outside the unpacking folder. They also cover archives refused with
 * std::runtime_error, and symbolic links on disk after unpacking. readZipEntries feeds
 * entryLeavingFolder, while pathLeavingFolder inspects an unpacked folder directly; an empty
 * reason means nothing leaves.
 */
#include "daw/services/archive_entries.h"

#include "support/test_support.h"
#include "support/zip_writer.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// Runs the zip tool inside content with the given options, taking everything under it. A failure,
// or a run longer than 30 seconds, throws with zip's error output.
QByteArray zipOf(const TempFolder &folder, const QStringList &options)
{
    QProcess zip;
    zip.setWorkingDirectory(folder.file(QStringLiteral("content")));
    zip.start(QStringLiteral("zip"), options + QStringList{folder.file(QStringLiteral("out.zip")), QStringLiteral(".")});
    if (!zip.waitForFinished(30000) || zip.exitCode() != 0)
        throw std::runtime_error("zip failed: " + zip.readAllStandardError().toStdString());
    QFile archive(folder.file(QStringLiteral("out.zip")));
    archive.open(QIODevice::ReadOnly);
    const QByteArray bytes = archive.readAll();
    // Deleting out.zip after reading it matters because zip adds to an existing archive, so the
    // second option set would otherwise get the first one's entries as well.
    QFile::remove(folder.file(QStringLiteral("out.zip")));
    return bytes;
}

} // namespace

// Archives as zip writes them, with links kept (-y), also in zip64 form, and a link stored deflated.
TEST(ArchiveEntries, ReadsNamesAndLinkTargetsOfRealArchives)
{
    TempFolder folder;
    const QString content = folder.file(QStringLiteral("content"));
    QDir().mkpath(content + QStringLiteral("/Contents/MacOS"));
    QFile file(content + QStringLiteral("/Contents/MacOS/CManager"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    // The target is "Contents/", then 300 copies of "./", then "MacOS": 9 + 600 + 5 = 614 bytes,
    // and it still resolves inside the folder.
    const QByteArray longTarget = QByteArray("Contents/").repeated(1) + QByteArray("./").repeated(300) + "MacOS";
    ASSERT_TRUE(QFile::link(QStringLiteral("Contents/MacOS/CManager"), content + QStringLiteral("/current")));
    ASSERT_TRUE(QFile::link(QString::fromUtf8(longTarget), content + QStringLiteral("/long")));

    for (const QStringList &options : {QStringList{QStringLiteral("-qry")}, QStringList{QStringLiteral("-qry"), QStringLiteral("-fz")}}) {
        SCOPED_TRACE(options.join(QLatin1Char(' ')).toStdString());
        std::map<QByteArray, ArchiveEntry> byName;
        for (const ArchiveEntry &entry : readZipEntries(zipOf(folder, options)))
            byName[entry.name] = entry;
        // Five entries: the folders Contents/ and Contents/MacOS/, the script, and the two links.
        ASSERT_EQ(byName.size(), 5u);
        EXPECT_FALSE(byName["Contents/"].symlink);
        EXPECT_FALSE(byName["Contents/MacOS/CManager"].symlink);
        EXPECT_TRUE(byName["current"].symlink);
        EXPECT_EQ(byName["current"].linkTarget, "Contents/MacOS/CManager");
        EXPECT_EQ(byName["long"].linkTarget, longTarget);
        // Neither link leads out, the 614-byte one included.
        EXPECT_EQ(entryLeavingFolder(readZipEntries(zipOf(folder, options))), QString());
    }

    // A single link "lib" whose 614-byte target must come back whole after inflating.
    const std::vector<ArchiveEntry> deflated = readZipEntries(writeZip({ZipItem{"lib", longTarget, true, false, true}}));
    ASSERT_EQ(deflated.size(), 1u);
    EXPECT_EQ(deflated[0].linkTarget, longTarget);
}

TEST(ArchiveEntries, EntriesThatCouldWriteOutsideTheFolder_AreNamed)
{
    struct Case
    {
        const char *name;
        QList<ZipItem> items;
        QString reason; // empty: nothing leaves
    };
    // Names are compared after dropping "./" and ignoring case, so "./main" and "MAIN" both clash
    // with "main", and "Lib" covers "lib/x". In the bundle case, "../MacOS" taken from
    // Contents/Frameworks resolves to Contents/MacOS, which is still inside.
    const Case cases[] = {
        {"a bundle with links inside it",
         {{"CManager.app/Contents/MacOS/CManager", "x", false, true},
          {"CManager.app/Contents/Frameworks/Current", "../MacOS", true},
          {"./top", "CManager.app/./Contents/MacOS/../MacOS/CManager", true}},
         {}},
        {"absolute", {{"main", "x"}, {"/etc/cron.d/x", "x"}}, QStringLiteral("an entry with an absolute path: /etc/cron.d/x")},
        {"absolute the Windows way", {{"C:\\Windows\\x", "x"}}, QStringLiteral("an entry with an absolute path: C:\\Windows\\x")},
        {"climbing", {{"a/../../x", "x"}}, QStringLiteral("an entry that climbs out with \"..\": a/../../x")},
        {"climbing with backslashes", {{"a\\..\\..\\x", "x"}}, QStringLiteral("an entry that climbs out with \"..\": a\\..\\..\\x")},
        {"a link to an absolute path", {{"lib", "/usr/lib", true}}, QStringLiteral("a link that leads out of the folder: lib -> /usr/lib")},
        {"a link climbing out", {{"a/b/lib", "../../../x", true}}, QStringLiteral("a link that leads out of the folder: a/b/lib -> ../../../x")},
        {"a link climbing out on the way", {{"lib", "../folder/x", true}},
         QStringLiteral("a link that leads out of the folder: lib -> ../folder/x")},
        {"a link without a target", {{"lib", "", true}}, QStringLiteral("a link without a target: lib")},
        // The link itself stays inside; what follows it would be written wherever it points.
        {"an entry beneath a link", {{"lib", ".", true}, {"lib/x", "x"}}, QStringLiteral("an entry beneath a link: lib/x")},
        {"beneath a link named in another case", {{"Lib", ".", true}, {"lib/x", "x"}}, QStringLiteral("an entry beneath a link: lib/x")},
        {"a name used twice", {{"main", "x"}, {"./main", "y"}}, QStringLiteral("an entry named twice: ./main")},
        {"a name used twice in another case", {{"main", "x"}, {"MAIN", "y"}}, QStringLiteral("an entry named twice: MAIN")},
        {"a NUL in a name", {{QByteArray("main\0x", 6), "x"}}, QStringLiteral("an entry with a NUL in its name: ") + QString::fromUtf8(QByteArray("main\0x", 6))},
    };
    // Each case builds its archive with writeZip and compares the first reason found with the
    // expected one.
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(entryLeavingFolder(readZipEntries(writeZip(test.items))), test.reason);
    }
}

TEST(ArchiveEntries, BrokenArchives_AreRefused)
{
    const QByteArray good = writeZip({{"main", "#!/bin/sh\n", false, true}, {"lib", "main", true}});
    QByteArray renamed = good;
    // The local header names the first entry "mair", the central directory "main".
    renamed[30 + 3] = 'r';
    QByteArray manyEntries = good;
    // The zip end record is 22 bytes long and is taken here as the archive's last bytes. Its bytes
    // 8 and 10 start the two entry counts, which are raised far past the two entries present.
    manyEntries[good.size() - 22 + 10] = char(0xFF);
    manyEntries[good.size() - 22 + 8] = char(0xFF);
    QByteArray misplaced = good;
    // Byte 16 of the end record starts the central directory's offset, so changing it points the
    // directory elsewhere.
    misplaced[good.size() - 22 + 16] = char(0x7F);
    const QList<std::pair<const char *, QByteArray>> cases{
        {"empty", QByteArray()},
        {"not an archive", QByteArray("not a zip archive").repeated(10)},
        {"cut short", good.left(good.size() - 30)},
        {"names differ", renamed},
        {"more entries than fit", manyEntries},
        {"a central directory in the wrong place", misplaced},
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(readZipEntries(bytes), std::runtime_error);
    }
    // The unaltered archive still reads as two entries, so each refusal comes from that case's own
    // change.
    EXPECT_EQ(readZipEntries(good).size(), 2u);
}

TEST(ArchiveEntries, UnpackedLinksThatLeadOutOrNowhere_AreNamed)
{
    TempFolder folder;
    const QString root = folder.file(QStringLiteral("unpacked"));
    QDir().mkpath(root + QStringLiteral("/Contents/MacOS"));
    QFile(root + QStringLiteral("/Contents/MacOS/main")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(QStringLiteral("Contents/MacOS/main"), root + QStringLiteral("/inside")));
    // A relative link to a file inside the folder passes.
    EXPECT_EQ(pathLeavingFolder(root), QString());

    // An absolute link to the temp folder that holds root leads out; the reason shows its target
    // as a canonical path.
    ASSERT_TRUE(QFile::link(folder.path(), root + QStringLiteral("/Contents/out")));
    EXPECT_EQ(pathLeavingFolder(root), QStringLiteral("a link that leads out of the folder: Contents/out -> ") + QFileInfo(folder.path()).canonicalFilePath());
    // Removed so the next check sees only the link without a target.
    QFile::remove(root + QStringLiteral("/Contents/out"));

    // Nothing named "missing" exists, so this link resolves to nothing.
    ASSERT_TRUE(QFile::link(QStringLiteral("missing"), root + QStringLiteral("/nowhere")));
    EXPECT_EQ(pathLeavingFolder(root), QStringLiteral("a link that leads nowhere: nowhere"));
}
