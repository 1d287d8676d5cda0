#pragma once

#include <QByteArray>
#include <QString>

namespace cadro::test {

class TempFolder;

/**
 * A folder on a disk that fills up when asked. Where this process may mount, it is a small
 * tmpfs of its own, filled to the last page, so writes there fail with "no space left" while
 * other folders take theirs. Elsewhere it is an ordinary folder, and filling it lowers this
 * process's file size limit: from then on no file anywhere can grow past a few kilobytes,
 * which fails a larger write part-way as a full disk does. Everything is undone at the end
 * of the scope.
 */
class FullDisk
{
public:
    explicit FullDisk(const TempFolder &folder);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    QString path() const { return _path; }
    QString file(const QString &name) const { return _path + QLatin1Char('/') + name; }
    /** Whether it is a real disk that fills up, or the file size limit stands in for one. */
    bool isTmpfs() const { return _mounted; }

    /** From now on nothing larger than a lock file can be written. */
    void fill();
    /** Gives the room back. */
    void free();

private:
    QString _path;
    bool _mounted = false;
    bool _limited = false;
    unsigned long long _oldLimit = 0;
};

/** The whole content of a file; empty when it cannot be read. */
QByteArray fileBytes(const QString &path);

} // namespace cadro::test
