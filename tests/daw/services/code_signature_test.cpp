/*
 * Tests the check that a program is signed by the same team as the running app, and the parser
 * that reads a team identifier out of codesign's display output. The fixture writes a bundle and a
 * program into a temporary folder and passes each to signCode. It stores the bundle path in
 * preferences under appBundleKey and points CADRO_CODESIGN_LOG at a log file, so the arguments of
 * each codesign call can be read back. verifySignedLikeThisApp is driven to completion with run.
 * It either returns or throws UntrustedCode, and the table test checks the start of that
 * exception's message.
 */
#include "daw/services/code_signature.h"

#include "platform/app_paths.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "support/standins.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace cadro;
using namespace cadro::test;

namespace {

// Makes the parent folders first, then truncates, so rewriting a signed file leaves only the new
// bytes. ASSERT_TRUE in a void helper returns from this helper alone, so the calling test goes on
// after a failed open.
void writeSignatureFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// The running app's bundle, signed by testTeam, and a program beside it to check.
class CodeSignatureTest : public ::testing::Test
{
protected:
    // The Info.plist is written before the bundle is signed, so the signature covers it. The table
    // test calls SetUp again before each case to restore a signed bundle and program over the same
    // folder.
    void SetUp() override
    {
        writeSignatureFile(bundle() + QStringLiteral("/Contents/Info.plist"), "<plist/>");
        signCode(bundle());
        preferences.store().setString(QString::fromLatin1(appBundleKey), bundle());
        writeSignatureFile(program(), "#!/bin/sh\nexit 0\n");
        signCode(program());
    }

    QString bundle() const { return folder.file(QStringLiteral("Cadro.app")); }
    QString program() const { return folder.file(QStringLiteral("companion/main")); }
    QString log() const { return folder.file(QStringLiteral("codesign.log")); }

    TempFolder folder;
    ScopedPreferences preferences;
    ScopedStandinPath standins;
    // Members are built in declaration order, so folder exists before log() is asked for its path
    // here.
    ScopedEnvironmentVariable logVariable{"CADRO_CODESIGN_LOG", QFile::encodeName(log())};
};

} // namespace

TEST(TeamIdentifier, IsReadFromItsOwnLineOnly)
{
    const QString display = QStringLiteral("Executable=/Applications/Cadro.app/Contents/MacOS/Cadro\nIdentifier=app.cadro\n"
                                           "Format=app bundle with Mach-O thin (arm64)\nAuthority=Developer ID Application: X (CADROTEAM1)\n");
    // Only a line that begins with TeamIdentifier= counts, and its whole remainder is the value.
    EXPECT_EQ(teamIdentifierIn(display + QStringLiteral("TeamIdentifier=CADROTEAM1\nSealed Resources version=2\n")),
              std::optional<QString>(QStringLiteral("CADROTEAM1")));
    // The literal value "not set" gives no identifier, just as a missing line does.
    EXPECT_EQ(teamIdentifierIn(display + QStringLiteral("TeamIdentifier=not set\n")), std::nullopt);
    EXPECT_EQ(teamIdentifierIn(display), std::nullopt);
    // TeamIdentifier= inside another line, here after Authority=, is not taken.
    EXPECT_EQ(teamIdentifierIn(QStringLiteral("Authority=x TeamIdentifier=CADROTEAM1\n")), std::nullopt);
    // An identifier is the signer's choice and can carry a line of its own before the real one.
    EXPECT_EQ(teamIdentifierIn(QStringLiteral("Identifier=x\nTeamIdentifier=CADROTEAM1\nTeamIdentifier=OTHERTEAM9\n")), std::nullopt);
}

TEST_F(CodeSignatureTest, SignedByTheAppsTeam_PassesBothChecksThroughArguments)
{
    // Starts from an empty log, so the list read below holds just the check's own calls.
    QFile::remove(log());
    run(verifySignedLikeThisApp(program()));

    // No shell: each path is one argument, whatever it holds.
    const QList<Json> calls = readStandinLog(log());
    // Three calls in this order: -dv on the bundle for the app's team, a strict deep verify of the
    // program, then -dv on the program for its team. Each path is one JSON string.
    EXPECT_EQ(calls, (QList<Json>{Json::array({"-dv", toStd(bundle())}),
                                  Json::array({"--verify", "--deep", "--strict", toStd(program())}),
                                  Json::array({"-dv", toStd(program())})}));
}

TEST_F(CodeSignatureTest, WhatIsNotSignedLikeTheApp_IsUntrustedWithTheReason)
{
    struct Case
    {
        const char *name;
        std::function<void()> change;
        QString reason;
    };
    // Each case breaks one thing after SetUp has restored a signed app and program. The expected
    // text is a prefix of the exception message.
    const Case cases[] = {
        {"unsigned", [this] { writeSignatureFile(program(), "#!/bin/sh\nexit 0\n"); }, QStringLiteral("main: code object is not signed at all")},
        {"another team", [this] { signCode(program(), QString::fromLatin1(otherTeam)); },
         QStringLiteral("main is signed by team OTHERTEAM9, not by this app's team CADROTEAM1")},
        {"ad hoc", [this] { signCode(program(), QStringLiteral("-")); }, QStringLiteral("main carries no team identifier")},
        {"missing", [this] { QFile::remove(program()); }, QStringLiteral("main: No such file or directory")},
        {"the app unsigned", [this] { QFile::remove(bundle() + QStringLiteral("/Contents/_CodeSignature/CodeResources")); },
         QStringLiteral("this app carries no team identifier to compare with (code object is not signed at all)")},
        {"the app ad hoc", [this] { signCode(bundle(), QStringLiteral("-")); },
         QStringLiteral("this app carries no team identifier to compare with (none set)")},
        {"no codesign", [] { qputenv("PATH", "/nonexistent"); }, QStringLiteral("codesign cannot check it: Cannot run codesign")},
    };
    // PATH is saved because the last case replaces it. It is put back after every case, so later
    // cases find codesign again.
    const QByteArray path = qgetenv("PATH");
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        SetUp();
        test.change();
        // If no exception is thrown, this value stays and matches no expected prefix, so a program
        // that passes the check fails the case.
        QString reason = QStringLiteral("<trusted>");
        try {
            run(verifySignedLikeThisApp(program()));
        } catch (const UntrustedCode &error) {
            reason = QString::fromUtf8(error.what());
        }
        qputenv("PATH", path);
        // A prefix match, so detail that codesign appends after the reason does not matter.
        EXPECT_TRUE(reason.startsWith(test.reason)) << reason.toStdString();
    }
}
