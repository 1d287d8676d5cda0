// The Pro Tools link module is found relative to the program that loads it, wherever the program
// and the module were copied to, and never from where this build put it.

#include "link/ptsl_channel.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <optional>

using namespace cadro::test;

namespace {

struct Layout
{
    const char *name;
    /** Where the program goes, relative to the temporary folder. */
    QString program;
    /** Where the module goes; none for a program without it. */
    std::optional<QString> module;
    /** A link to the program elsewhere, which is what is started. */
    std::optional<QString> link;
};

bool copyInto(const QString &from, const QString &to)
{
    return QDir().mkpath(QFileInfo(to).path()) && QFile::copy(from, to)
           && QFile::setPermissions(to, QFile::permissions(from));
}

TEST(PtslModule, IsFoundBesideOrUnderTheProgramWhereverBothAreCopied)
{
    const QString module = QString::fromLatin1(cadro::ptslChannelModuleName);
    const Layout layouts[] = {
        {"installed: bin/ and lib/cadro/", QStringLiteral("bin/probe"), QStringLiteral("lib/cadro/") + module, std::nullopt},
        {"beside the program", QStringLiteral("tools/probe"), QStringLiteral("tools/") + module, std::nullopt},
        {"started through a link", QStringLiteral("opt/bin/probe"), QStringLiteral("opt/lib/cadro/") + module,
         QStringLiteral("links/probe")},
        {"without the module", QStringLiteral("bin/probe"), std::nullopt, std::nullopt},
    };
    for (const Layout &layout : layouts) {
        SCOPED_TRACE(layout.name);
        TempFolder folder;
        ASSERT_TRUE(copyInto(QStringLiteral(CADRO_TEST_PTSL_PROBE), folder.file(layout.program)));
        if (layout.module)
            ASSERT_TRUE(copyInto(QStringLiteral(CADRO_TEST_PTSL_MODULE), folder.file(*layout.module)));
        QString started = folder.file(layout.program);
        if (layout.link) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(folder.file(*layout.link)).path()));
            ASSERT_TRUE(QFile::link(started, folder.file(*layout.link)));
            started = folder.file(*layout.link);
        }

        QProcess probe;
        probe.start(started, {});
        ASSERT_TRUE(probe.waitForFinished(30000));
        const QString loaded = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
        const QString error = QString::fromUtf8(probe.readAllStandardError());
        if (layout.module) {
            EXPECT_EQ(probe.exitCode(), 0) << error.toStdString();
            EXPECT_EQ(QFileInfo(loaded).canonicalFilePath(), QFileInfo(folder.file(*layout.module)).canonicalFilePath())
                << loaded.toStdString();
        } else {
            EXPECT_EQ(probe.exitCode(), 1) << loaded.toStdString();
            EXPECT_TRUE(error.contains(module)) << error.toStdString();
        }
    }
}

} // namespace
