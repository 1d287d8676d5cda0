#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace cadro {

/** A file that could not be written: which one (its real place) and why, in words for the user. */
class FileWriteError : public std::runtime_error
{
public:
    FileWriteError(const QString &message, QString path, QString reason);

    const QString &path() const { return _path; }
    const QString &reason() const { return _reason; }

private:
    QString _path;
    QString _reason;
};

/**
 * Why a save failed, in words for the user: "<file> could not be written (<reason>)" for a
 * FileWriteError, else the error's own text.
 */
QString saveFailureReason(const std::exception &error);

/** Where `path` leads once every link is followed; the absolute path when it is no link. */
QString realFilePath(const QString &path);

/**
 * A new content for a file, written beside the file it replaces and put in its place whole.
 * A link is followed: the new file goes into the real file's folder and replaces the real file,
 * and the link stays. Every write is checked, the content is on the disk before the rename,
 * and a failure throws FileWriteError and leaves the old file as it was.
 */
class FileReplacement
{
public:
    enum class Folder { mustExist, make };
    /** Opens the new file beside the real one; its folder is made when asked and missing. */
    explicit FileReplacement(const QString &path, Folder folder = Folder::mustExist);
    /** Removes the new file unless it was put in place. */
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    /** The file to be replaced, links followed. */
    const QString &target() const { return _target; }
    /** The new file while it is beside the target. */
    const QString &newPath() const { return _newPath; }

    void write(const QByteArray &bytes);
    /** Ends the writing without putting the file in place: others may read or write it now. */
    void close();
    /** Flushes the new file to the disk and renames it over the target. */
    void commit();

private:
    [[noreturn]] void fail(int error) const;
    [[noreturn]] void fail(const QString &reason) const;

    QString _target;
    QString _newPath;
    int _fd = -1;
    bool _committed = false;
};

/** `bytes` in place of the file at `path`, whole or not at all (see FileReplacement); its folder must exist. */
void replaceFile(const QString &path, const QByteArray &bytes);

/** Why a file operation failed, from its error number, in the user's words. */
QString fileErrorReason(int error);

} // namespace cadro
