// Bounce file names made of print and track names, which come from shared sessions.
#include "daw/bounce_names.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace cadro;

// Each case pairs a name as it could come from a shared session with the expected file name: '/',
// '\\', ':', NUL, newline and tab become '-', leading dots become dashes and inner dots stay, so
// "../../y" gives "---..-y".
TEST(BounceNames, BounceFileName_PathPartsBecomeDashes_OrdinaryNamesStay)
{
    const struct
    {
        QString name;
        QString fileName;
    } cases[] = {
        {"Mix", "Mix"},
        {"Song_Mix_Kick_48k@24", "Song_Mix_Kick_48k@24"},
        {"Kick & Snare (v2.1) – Café", "Kick & Snare (v2.1) – Café"},
        {"Mix.v2..final", "Mix.v2..final"},
        {"Mix_..-..-y", "Mix_..-..-y"},
        {"a/b", "a-b"},
        {"a\\b", "a-b"},
        {"a:b", "a-b"},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b\nc\td"), "a-b-c-d"},
        {"/etc/passwd", "-etc-passwd"},
        {".", "-"},
        {"..", "--"},
        {"../x", "---x"},
        {"../../y", "---..-y"},
        {".hidden", "-hidden"},
        {"Mix_../../y", "Mix_..-..-y"},
    };
    // The raw name goes into the failure message, so a failing case can be told from the others.
    for (const auto &c : cases)
        EXPECT_EQ(bounceFileName(c.name), c.fileName) << c.name.toStdString();
    // The counter goes after the safe name.
    EXPECT_EQ(freeBounceName(QStringLiteral("a/b"), {QStringLiteral("/out/a-b.wav")}), QStringLiteral("a-b_1"));
}

// Builds a real tree so links and ".." resolve on disk; only an existing file below the folder
// counts, not the folder itself, a subfolder, a missing path, or the sibling "outer" that shares
// the prefix "out".
TEST(BounceNames, IsInsideFolder_FollowsLinksAndDotDots)
{
    test::TempFolder root;
    QDir().mkpath(root.file("out/sub"));
    QDir().mkpath(root.file("outer"));
    for (const char *name : {"out/Mix.wav", "out/sub/Deep.wav", "outer/Mix.wav", "secret.txt"}) {
        QFile file(root.file(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A file link inside out that points to secret.txt outside it; it must count as outside.
    ASSERT_TRUE(QFile::link(root.file("secret.txt"), root.file("out/Link.wav")));
    // A link to the folder itself, which counts as inside both within the path and as the folder.
    ASSERT_TRUE(QFile::link(root.file("out"), root.file("outLink")));
    const QString out = root.file("out");
    const struct
    {
        QString path;
        QString folder;
        bool inside;
    } cases[] = {
        {root.file("out/Mix.wav"), out, true},
        {root.file("out/sub/Deep.wav"), out, true},
        {root.file("out/Mix.wav"), out + "/", true},
        {root.file("outLink/Mix.wav"), out, true},
        {root.file("out/Mix.wav"), root.file("outLink"), true},
        {root.file("out/../secret.txt"), out, false},
        {root.file("out/sub/../../secret.txt"), out, false},
        {root.file("out/Link.wav"), out, false},
        {root.file("out/Missing.wav"), out, false},
        {out, out, false},
        {root.file("out/sub"), out, false},
        {root.file("out/Mix.wav"), root.file("missing"), false},
        {root.file("outer/Mix.wav"), out, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isInsideFolder(c.path, c.folder), c.inside) << c.path.toStdString() << " in " << c.folder.toStdString();
}
