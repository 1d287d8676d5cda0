/*
 * Gives a folder whose writes run out of room, by one of two means chosen at construction. If a 64
 * KiB tmpfs can be mounted on the folder, fill() appends 1 KiB blocks to a filler file until a
 * write fails, and free() deletes that file. Otherwise fill() lowers this process's RLIMIT_FSIZE
 * soft limit to 1024 bytes and ignores SIGXFSZ, and free() restores both. The destructor frees
 * before it detaches the mount.
 */
#include "support/full_disk.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <stdexcept>

#include <sys/mount.h>
#include <sys/resource.h>

namespace cadro::test {

namespace {

// Room enough for the lock files stores take beside their files, too little for a store.
constexpr rlim_t sizeLimit = 1024;

} // namespace

FullDisk::FullDisk(const TempFolder &folder)
    : _path(folder.file(QStringLiteral("full disk")))
{
    if (!QDir().mkpath(_path))
        throw std::runtime_error("cannot make " + _path.toStdString());
    // A failed mount, as for a process that may not mount, is not an error; it selects the file
    // size limit instead.
    _mounted = ::mount("tmpfs", QFile::encodeName(_path).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0777") == 0;
}

FullDisk::~FullDisk()
{
    free();
    if (_mounted)
        ::umount2(QFile::encodeName(_path).constData(), MNT_DETACH);
}

void FullDisk::fill()
{
    if (_mounted) {
        QFile filler(file(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::Append | QIODevice::Unbuffered))
            throw std::runtime_error("cannot fill " + _path.toStdString());
        const QByteArray block(1024, 'f');
        while (filler.write(block) > 0) {
        }
        return;
    }
    // A second fill() returns early, so _oldLimit keeps the limit from before the first call and
    // free() restores that one.
    if (_limited)
        return;
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    _oldLimit = limit.rlim_cur;
    limit.rlim_cur = sizeLimit;
    // Past the limit a write fails with an error instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error("cannot lower the file size limit");
    _limited = true;
}

void FullDisk::free()
{
    if (_mounted) {
        QFile::remove(file(QStringLiteral(".filler")));
        return;
    }
    if (!_limited)
        return;
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = _oldLimit;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_DFL);
    _limited = false;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace cadro::test
