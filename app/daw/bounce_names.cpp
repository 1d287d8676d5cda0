#include "daw/bounce_names.h"

#include "core/logging.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

namespace cadro {

QString bouncedBaseName(const QString &entryPath)
{
    static const QRegularExpression extension(QStringLiteral("\\.[A-Za-z0-9_]+$"));
    static const QRegularExpression channel(QStringLiteral("\\.[A-Z]$"));
    QString name = entryPath.section(QLatin1Char('/'), -1);
    name.remove(extension);
    name.remove(channel);
    return name;
}

QString freeBounceName(const QString &candidate, const QStringList &entryPaths)
{
    QSet<QString> taken;
    for (const QString &path : entryPaths)
        taken.insert(bouncedBaseName(path));
    QString name = candidate;
    for (int counter = 1; taken.contains(name); ++counter) {
        console(QStringLiteral("File already exists"));
        name = candidate + QLatin1Char('_') + QString::number(counter);
    }
    return name;
}

QStringList folderEntries(const QString &folder)
{
    QStringList entries;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        entries.append(dir.filePath(name));
    return entries;
}

} // namespace cadro
