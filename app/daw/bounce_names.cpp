/*
 * Helpers for naming and checking bounce output. They reduce folder entries to bare base names,
 * turn a name into a usable file name, and pick a name no existing entry uses by adding a counter.
 * They also test whether a path resolves to a file inside a folder, list a folder's entries, and
 * record slots kept from the last run as print files.
 */
#include "daw/bounce_names.h"

#include "core/logging.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace cadro {

QString bouncedBaseName(const QString &entryPath)
{
    static const QRegularExpression extension(QStringLiteral("\\.[A-Za-z0-9_]+$"));
    // After the extension goes, one trailing dot and uppercase letter goes too, so
    // "/out/Mix.L.wav" and "/out/Mix.wav" both give "Mix".
    static const QRegularExpression channel(QStringLiteral("\\.[A-Z]$"));
    QString name = entryPath.section(QLatin1Char('/'), -1);
    name.remove(extension);
    name.remove(channel);
    return name;
}

QString bounceFileName(const QString &name)
{
    const QChar safe = QLatin1Char('-');
    QString fileName = name;
    for (QChar &c : fileName) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = safe;
    }
    // Leading dots become dashes, so the result never starts with a dot; for example "..Mix" gives
    // "--Mix".
    for (qsizetype i = 0; i < fileName.size() && fileName[i] == QLatin1Char('.'); ++i)
        fileName[i] = safe;
    return fileName;
}

QString freeBounceName(const QString &candidate, const QStringList &entryPaths)
{
    QSet<QString> taken;
    for (const QString &path : entryPaths)
        taken.insert(bouncedBaseName(path));
    const QString base = bounceFileName(candidate);
    QString name = base;
    // Names are compared with the base names of existing entries, case-sensitively. With
    // "Mix.L.wav" present, "Mix" is taken and the first free of "Mix_1", "Mix_2" and so on is
    // returned, with one console line per clash.
    for (int counter = 1; taken.contains(name); ++counter) {
        console(QStringLiteral("File already exists"));
        name = base + QLatin1Char('_') + QString::number(counter);
    }
    return name;
}

bool isInsideFolder(const QString &path, const QString &folder)
{
    const QFileInfo file(path);
    const QString canonicalFile = file.canonicalFilePath();
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    // Canonical paths resolve symbolic links and "..", and are empty for paths that do not exist.
    // So a missing path or folder gives false, and so does a directory.
    if (canonicalFile.isEmpty() || canonicalFolder.isEmpty() || !QFileInfo(canonicalFile).isFile())
        return false;
    // The trailing slash stops "/out2/x" from matching the folder "/out"; a root folder already
    // ends in one.
    const QString prefix = canonicalFolder.endsWith(QLatin1Char('/')) ? canonicalFolder : canonicalFolder + QLatin1Char('/');
    return canonicalFile.startsWith(prefix);
}

QStringList folderEntries(const QString &folder)
{
    QStringList entries;
    const QDir dir(folder);
    // Hidden and system entries are listed too; only "." and ".." are left out, and each entry
    // comes back as a path joined to the folder.
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        entries.append(dir.filePath(name));
    return entries;
}

bool keptFromLastRun(PrintModel &print, const QString &slot)
{
    const auto kept = print.keep.find(slot);
    if (kept == print.keep.end())
        return false;
    console(QStringLiteral("Kept from the last run, not bounced again: ") + kept->second);
    // Adds an entry for the slot with the kept path, so the print's files still list a slot that
    // was not bounced this time.
    print.files.push_back(PrintFile{slot, kept->second, {}, true, {}});
    return true;
}

} // namespace cadro
