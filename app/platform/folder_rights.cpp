/*
 * Checks and prepares folders so that only this process's effective user controls them, giving the
 * user's words for any problem and "" when there is none. notOwnFolder is the shared check: it
 * uses lstat, so a link counts as a problem, and it fills the stat for its caller to read the mode
 * from. privateFolderProblem only reports. makePrivateFolder creates the folder and narrows read
 * or enter rights but refuses one others may write in. keepFolderToUser follows links, also
 * accepts root's folders, and throws ForeignFolder instead of returning text.
 */
#include "platform/folder_rights.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace cadro {

namespace {

// The folder itself, never what a link leads to; "" when it is a folder of this user's, else
// what it is.
QString notOwnFolder(const QString &path, struct stat &info)
{
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("%1: %2").arg(path, systemError(errno));
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("%1 is a symbolic link").arg(path);
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("%1 is not a folder").arg(path);
    if (info.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to another user").arg(path);
    return {};
}

QString modeText(mode_t mode)
{
    // Only the permission bits, in octal with a leading zero: a folder with st_mode 040755 gives
    // "0755".
    return QStringLiteral("0%1").arg(mode & 07777, 0, 8);
}

} // namespace

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString privateFolderProblem(const QString &path)
{
    struct stat info = {};
    // On success `info` holds the lstat result, which the mode test below reads.
    if (QString problem = notOwnFolder(path, info); !problem.isEmpty())
        return problem;
    // 077 covers every group and other bit, so 0750 or 0701 fail as well as 0755.
    if ((info.st_mode & 077) != 0)
        return QStringLiteral("%1 is open to others (mode %2)").arg(path, modeText(info.st_mode));
    return {};
}

QString makePrivateFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // The parents get the default rights and the result goes unchecked; only the last folder is
    // made 0700, and a missing parent shows up as the mkdir error below.
    QDir().mkpath(QFileInfo(path).path());
    // An existing path is not an error here: it goes through the same checks below, which reject a
    // file, a link or another user's folder.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("%1 cannot be made: %2").arg(path, systemError(errno));
    struct stat info = {};
    if (QString problem = notOwnFolder(path, info); !problem.isEmpty())
        return problem;
    // Tested before the chmod, so a folder others may write in is reported and left as it is, not
    // narrowed.
    if ((info.st_mode & 022) != 0)
        return QStringLiteral("others may write in %1 (mode %2)").arg(path, modeText(info.st_mode));
    // The chmod happens only when some group or other bit is set: 0755 becomes 0700, while 0700 is
    // left alone.
    if ((info.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0)
        return QStringLiteral("%1 cannot be closed to others: %2").arg(path, systemError(errno));
    return {};
}

void keepFolderToUser(const QString &path)
{
    // Through a link to the folder it leads to: that one's owner and rights are what count.
    struct stat info = {};
    // stat, unlike the lstat in notOwnFolder, follows a link, so the checks apply to the folder it
    // leads to.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        // A dangling link also gives ENOENT and is treated as no folder at all.
        if (errno == ENOENT)
            return;
        throw ForeignFolder(QStringLiteral("%1: %2").arg(path, systemError(errno)).toStdString());
    }
    if (!S_ISDIR(info.st_mode))
        throw ForeignFolder(QStringLiteral("%1 is not a folder").arg(path).toStdString());
    // A folder of root's is accepted as it is.
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        throw ForeignFolder(QStringLiteral("%1 belongs to another user of this computer").arg(path).toStdString());
    // When a group or other write bit is set, for example 0775, the owner's chmod with st_mode &
    // 07755 leaves 0755; a folder of root's cannot be narrowed this way and throws.
    if ((info.st_mode & 022) == 0)
        return;
    // Only its owner may take the others' writing away.
    if (info.st_uid != ::geteuid()
        || ::chmod(QFile::encodeName(path).constData(), info.st_mode & 07755) != 0)
        throw ForeignFolder(QStringLiteral("others may write in %1 and it cannot be closed to them").arg(path).toStdString());
}

} // namespace cadro
