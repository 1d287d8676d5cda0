#include "platform/preferences.h"

#include "platform/file_replacement.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>

#include <chrono>
#include <stdexcept>
#include <vector>

namespace cadro {

namespace {

// Another program's write of the same store is a matter of milliseconds.
constexpr std::chrono::milliseconds lockWait{5000};

bool sameValue(const QVariant &a, const QVariant &b)
{
    // What was set keeps its kind in memory; read back from the text it is text.
    return a.metaType() == b.metaType() ? a == b : a.toString() == b.toString();
}

/** Whether the INI file at `path` holds exactly these keys with these values. */
bool holdsExactly(const QString &path, const std::vector<std::pair<QString, QVariant>> &expected)
{
    const QSettings read(path, QSettings::IniFormat);
    if (read.status() != QSettings::NoError || read.allKeys().size() != qsizetype(expected.size()))
        return false;
    for (const auto &[key, value] : expected) {
        if (!read.contains(key) || !sameValue(read.value(key), value))
            return false;
    }
    return true;
}

/** Puts the file with the changes in place of `file`; the caller holds the store's lock. */
void writeWhole(const QString &file, const Preferences::Changes &changes)
{
    const QString target = realFilePath(file);
    QByteArray old;
    // Size and time read now, as the store last saw them: a file info fetches them only when
    // asked, which after the rename would be the new file's.
    const QFileInfo before(target);
    const bool existed = before.exists();
    const qint64 sizeBefore = existed ? before.size() : -1;
    const qint64 timeBefore = existed ? before.lastModified().toMSecsSinceEpoch() : 0;
    if (existed) {
        QFile current(target);
        if (!current.open(QIODevice::ReadOnly))
            throw FileWriteError(QString(), target, QStringLiteral("it cannot be read"));
        old = current.readAll();
    }

    // The store lays out the text: it edits a copy of the file beside it, which is then read
    // back byte for byte, since its writer may report success for a copy it cut short.
    QByteArray text;
    std::vector<std::pair<QString, QVariant>> expected;
    {
        FileReplacement scratch(file, FileReplacement::Folder::make);
        scratch.write(old);
        scratch.close();
        {
            QSettings copy(scratch.newPath(), QSettings::IniFormat);
            for (const auto &[key, value] : changes) {
                if (value)
                    copy.setValue(key, *value);
                else
                    copy.remove(key);
            }
            copy.sync();
            if (copy.status() != QSettings::NoError)
                throw FileWriteError(QString(), target, QStringLiteral("the disk is full or may not be written"));
            for (const QString &key : copy.allKeys())
                expected.emplace_back(key, copy.value(key));
        }
        QFile written(scratch.newPath());
        if (!written.open(QIODevice::ReadOnly))
            throw FileWriteError(QString(), target, QStringLiteral("the disk is full or may not be written"));
        text = written.readAll();
    }

    FileReplacement next(file, FileReplacement::Folder::make);
    next.write(text);
    next.close();
    // Read under a name the store has never seen, so it parses the disk and not its memory.
    if (!holdsExactly(next.newPath(), expected))
        throw FileWriteError(QString(), target, QStringLiteral("the disk did not keep all of it"));
    next.commit();

    // The store rereads a file only when its size or time differs from what it read last; a
    // new file of the same size within the same millisecond would go unseen.
    const QFileInfo after(target);
    if (existed && after.size() == sizeBefore && after.lastModified().toMSecsSinceEpoch() == timeBefore) {
        QFile touched(target);
        if (touched.open(QIODevice::ReadWrite))
            touched.setFileTime(QDateTime::fromMSecsSinceEpoch(timeBefore + 1), QFileDevice::FileModificationTime);
    }
}

} // namespace

Preferences::Preferences()
{
    reopen();
}

Preferences::Preferences(const QString &filePath)
    : _filePath(filePath)
{
    reopen();
}

Preferences::~Preferences() = default;

std::shared_ptr<Preferences> openPreferenceStore()
{
    const QString file = qEnvironmentVariable("CADRO_PREFERENCES");
    return file.isEmpty() ? std::make_shared<Preferences>() : std::make_shared<Preferences>(file);
}

std::optional<QString> Preferences::getString(const QString &key) const
{
    if (!_settings->contains(key))
        return std::nullopt;
    return _settings->value(key).toString();
}

std::optional<bool> Preferences::getBool(const QString &key) const
{
    if (!_settings->contains(key))
        return std::nullopt;
    return _settings->value(key).toBool();
}

std::optional<qint64> Preferences::getInt(const QString &key) const
{
    if (!_settings->contains(key))
        return std::nullopt;
    bool ok = false;
    const qint64 v = _settings->value(key).toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

std::optional<double> Preferences::getDouble(const QString &key) const
{
    if (!_settings->contains(key))
        return std::nullopt;
    bool ok = false;
    const double v = _settings->value(key).toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

void Preferences::setString(const QString &key, const QString &value)
{
    write(key, value);
}

void Preferences::setBool(const QString &key, bool value)
{
    write(key, value);
}

void Preferences::setInt(const QString &key, qint64 value)
{
    write(key, value);
}

void Preferences::setDouble(const QString &key, double value)
{
    write(key, value);
}

bool Preferences::contains(const QString &key) const
{
    return _settings->contains(key);
}

QString Preferences::filePath() const
{
    return _settings->fileName();
}

void Preferences::remove(const QString &key)
{
    write(key, std::nullopt);
}

void Preferences::write(const QString &key, const std::optional<QVariant> &value)
{
    setAll({{key, value}});
}

void Preferences::setAll(const Changes &changes)
{
    if (changes.empty())
        return;
    const QString file = _settings->fileName();
    // The whole file is written anew and renamed into place, never rewritten where it lies: the
    // store's own writer follows a link to its file and, when that disk is full, puts an empty
    // file in place of the old one and reports success.
    try {
        if (!QDir().mkpath(QFileInfo(file).absolutePath()))
            throw FileWriteError(QString(), realFilePath(file), QStringLiteral("its folder cannot be made"));
        // The lock the store's own writer takes, so another program writing the same store waits.
        QLockFile lock(file + QStringLiteral(".lock"));
        if (!lock.tryLock(int(lockWait.count())))
            throw FileWriteError(QString(), realFilePath(file),
                                 lock.error() == QLockFile::LockFailedError ? QStringLiteral("another program keeps it locked")
                                                                            : QStringLiteral("the disk is full or may not be written"));
        writeWhole(file, changes);
    } catch (const FileWriteError &error) {
        // Named after the first key: the one a write key by key would have stopped at.
        throw FileWriteError(QStringLiteral("Could not save the preference \"%1\": %2 cannot be written (%3)")
                                 .arg(changes.front().first, error.path(), error.reason()),
                             error.path(), error.reason());
    }
    reopen();
}

void Preferences::reopen()
{
    _settings = _filePath.isEmpty() ? std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                                  QStringLiteral("Cadro"), QStringLiteral("Cadro"))
                                    : std::make_unique<QSettings>(_filePath, QSettings::IniFormat);
}

} // namespace cadro
