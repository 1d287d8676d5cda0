#include "daw/logic/logic_bounce_plan.h"

#include "core/format_suffix.h"
#include "core/logging.h"

#include <QFileInfo>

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

QStringList destinationEntries(const ExportDataModel &run, const PrintModel &print)
{
    if (!run.location)
        throw std::runtime_error(("No bounce destination is set for print " + print.name).toStdString());
    const QString directory = run.location->customDirectory;
    const QFileInfo info(directory);
    if (!info.isDir() || !info.isReadable())
        throw std::runtime_error(("Cannot list the bounce destination " + directory).toStdString());
    return folderEntries(directory);
}

} // namespace cadro
