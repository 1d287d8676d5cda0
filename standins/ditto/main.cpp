// Stand-in for macOS `ditto`: records its arguments and takes `ditto -xk <zip> <folder>/`,
// unpacking the archive into the folder with `unzip`. See the README's "Stand-ins".

#include "standin_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    const QStringList args = standin::arguments(argc, argv);
    standin::appendLogLine("CADRO_DITTO_LOG", standin::toJson(args));
    if (args.size() != 3 || args.at(0) != QLatin1String("-xk")) {
        standin::write(stderr, QStringLiteral("usage: ditto -xk <archive> <folder>\n"));
        return 1;
    }
    QDir().mkpath(args.at(2));
    QProcess unzip;
    unzip.setProcessChannelMode(QProcess::ForwardedChannels);
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-o"), QStringLiteral("-q"), args.at(1), QStringLiteral("-d"), args.at(2)});
    if (!unzip.waitForStarted() || !unzip.waitForFinished(-1)) {
        standin::write(stderr, QStringLiteral("ditto: cannot run unzip\n"));
        return 1;
    }
    return unzip.exitStatus() == QProcess::NormalExit ? unzip.exitCode() : 1;
}
