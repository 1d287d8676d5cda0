#include "platform/file_replacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cadro {

namespace {

// More links than this in a row is a loop.
constexpr int maxLinkDepth = 40;

void flushFolder(const QString &folder)
{
    // The rename lives in the folder: without this a power cut may still bring back the old file.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

FileWriteError::FileWriteError(const QString &message, QString path, QString reason)
    : std::runtime_error(message.toStdString())
    , _path(std::move(path))
    , _reason(std::move(reason))
{
}

QString saveFailureReason(const std::exception &error)
{
    if (const auto *write = dynamic_cast<const FileWriteError *>(&error))
        return QStringLiteral("%1 could not be written (%2)").arg(write->path(), write->reason());
    return QString::fromUtf8(error.what());
}

QString fileErrorReason(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("the disk is full");
    case EFBIG:
        return QStringLiteral("the file grew larger than the system allows");
    case EROFS:
        return QStringLiteral("the disk is read-only");
    case EACCES:
    case EPERM:
        return QStringLiteral("permission denied");
    case ELOOP:
        return QStringLiteral("its links lead round in a circle");
    case ENOENT:
        return QStringLiteral("its folder does not exist");
    case ENOTDIR:
        return QStringLiteral("part of its path is not a folder");
    default:
        return QString::fromLocal8Bit(std::strerror(error)).toLower();
    }
}

QString realFilePath(const QString &path)
{
    // One link at a time, so a link to a file that is not made yet still leads to its place.
    QFileInfo info(path);
    for (int depth = 0; depth < maxLinkDepth && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.absoluteFilePath();
}

FileReplacement::FileReplacement(const QString &path, Folder folder)
    : _target(realFilePath(path))
{
    if (QFileInfo(_target).isSymLink())
        fail(ELOOP);
    const QFileInfo target(_target);
    const QString where = target.absolutePath();
    if (folder == Folder::make && !QDir().mkpath(where))
        fail(QStringLiteral("its folder cannot be made"));
    struct stat old
    {
    };
    const bool existed = ::stat(QFile::encodeName(_target).constData(), &old) == 0;
    // Hidden and named after the target, so one left behind by a crash says whose it was.
    for (int attempt = 0; attempt < 100 && _fd < 0; ++attempt) {
        _newPath = QStringLiteral("%1/.%2.%3").arg(where, target.fileName(),
                                                    QString::number(QRandomGenerator::global()->generate(), 36));
        _fd = ::open(QFile::encodeName(_newPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (_fd < 0 && errno != EEXIST)
            fail(errno);
    }
    if (_fd < 0)
        fail(EEXIST);
    // The new file keeps who may read the old one.
    if (existed)
        ::fchmod(_fd, old.st_mode & 07777);
}

FileReplacement::~FileReplacement()
{
    if (_fd >= 0)
        ::close(_fd);
    if (!_committed && !_newPath.isEmpty())
        ::unlink(QFile::encodeName(_newPath).constData());
}

void FileReplacement::write(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(_fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        // A short write is followed by another, which says why the rest did not fit.
        data += written;
        left -= written;
    }
}

void FileReplacement::close()
{
    if (_fd < 0)
        return;
    const int fd = _fd;
    _fd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        fail(errno);
}

void FileReplacement::commit()
{
    if (_fd >= 0 && ::fsync(_fd) != 0)
        fail(errno);
    close();
    if (::rename(QFile::encodeName(_newPath).constData(), QFile::encodeName(_target).constData()) != 0)
        fail(errno);
    _committed = true;
    flushFolder(QFileInfo(_target).absolutePath());
}

void FileReplacement::fail(int error) const
{
    fail(fileErrorReason(error));
}

void FileReplacement::fail(const QString &reason) const
{
    throw FileWriteError(QStringLiteral("Could not write %1: %2").arg(_target, reason), _target, reason);
}

void replaceFile(const QString &path, const QByteArray &bytes)
{
    FileReplacement replacement(path);
    replacement.write(bytes);
    replacement.commit();
}

} // namespace cadro
