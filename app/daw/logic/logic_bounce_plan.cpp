#include "daw/logic/logic_bounce_plan.h"

#include "core/format_suffix.h"
#include "core/logging.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <stdexcept>

namespace cadro {

std::vector<LogicFormatEntry> logicFormatEntries(const ExportDataModel &exportData)
{
    if (exportData.multipleAudioFormats.empty()) {
        auto own = std::make_shared<MultipleAudioFormatModel>(AudioFormatOptions{
            .audioFormat = exportData.audioFormat,
            .includeMp3 = exportData.includeMp3,
            .mp3Quality = exportData.mp3Quality,
            .normalize = exportData.normalize,
            .bitDepth = exportData.bitDepth,
            .sampleRate = exportData.sampleRate,
        });
        own->includeAudioTail = exportData.includeAudioTail;
        own->addToProject = exportData.addToProject;
        own->includeAutomations = exportData.includeAutomations;
        own->bypassEffects = exportData.bypassEffects;
        return {{own, QString()}};
    }

    std::vector<LogicFormatEntry> entries;
    for (std::size_t i = 0; i < exportData.multipleAudioFormats.size(); ++i) {
        const AudioFormatRef &set = exportData.multipleAudioFormats[i];
        if (i == 0 && !exportData.usePrefixSampleRate) {
            console(QStringLiteral("DEBUG: Skipping first format for prefix sample rate"));
            entries.push_back({set, QString()});
            continue;
        }
        entries.push_back({set, generateFormatSuffix(set->sampleRate, set->bitDepth)});
    }
    return entries;
}

ExportDataRef logicRunSettings(const ExportDataModel &exportData, const MultipleAudioFormatModel &optionSet)
{
    auto run = std::make_shared<ExportDataModel>(ExportDataOptions{
        .baseFileName = exportData.baseFileName,
        .audioFormat = optionSet.audioFormat,
        .method = exportData.method,
        .includeMp3 = optionSet.includeMp3,
        .mp3Quality = optionSet.mp3Quality,
        .normalize = optionSet.normalize,
        .bitDepth = optionSet.bitDepth,
        .sampleRate = optionSet.sampleRate,
    });
    run->includeAudioTail = optionSet.includeAudioTail;
    run->addToProject = optionSet.addToProject;
    run->bounceSecondCyclePass = optionSet.bounceSecondCyclePass;
    run->location = exportData.location;
    return run;
}

QString logicRunFileName(const QString &baseFileName, const PrintModel &print, const TrackList &runTracks,
                         const QString &suffix)
{
    QString name = baseFileName + print.name;
    if (runTracks.size() == 1)
        name += QLatin1Char('_') + runTracks.front()->name;
    if (!suffix.isEmpty())
        name += QLatin1Char('_') + suffix;
    return name;
}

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

QStringList destinationEntries(const ExportDataModel &run, const PrintModel &print)
{
    if (!run.location)
        throw std::runtime_error(("No bounce destination is set for print " + print.name).toStdString());
    const QString directory = run.location->customDirectory;
    const QFileInfo info(directory);
    if (!info.isDir() || !info.isReadable())
        throw std::runtime_error(("Cannot list the bounce destination " + directory).toStdString());
    QStringList entries;
    const QDir folder(directory);
    for (const QString &name : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        entries.append(folder.filePath(name));
    return entries;
}

} // namespace cadro
