/*
 * Turns an export model into the inputs of each Logic Pro bounce run. logicFormatEntries lists the
 * formats with their file-name suffixes, logicRunSettings builds one run model per format,
 * logicRunFileName names that run's file, and destinationEntries lists the destination folder.
 * Only destinationEntries reads the disk, and it throws std::runtime_error instead of returning an
 * empty list.
 */
#include "daw/logic/logic_bounce_plan.h"

#include "core/format_suffix.h"
#include "core/logging.h"

#include <QFileInfo>

#include <stdexcept>

namespace cadro {

std::vector<LogicFormatEntry> logicFormatEntries(const ExportDataModel &exportData)
{
    if (exportData.multipleAudioFormats.empty()) {
        // The flag is cleared on a local copy, so the const export model keeps its own value.
        AudioFormatOptions own = exportData.formatOptions;
        // The model's own 2nd-cycle flag has no switch anywhere: a bounce of its own format leaves it off.
        own.bounceSecondCyclePass = false;
        return {{std::make_shared<MultipleAudioFormatModel>(own), QString()}};
    }

    std::vector<LogicFormatEntry> entries;
    for (std::size_t i = 0; i < exportData.multipleAudioFormats.size(); ++i) {
        const AudioFormatRef &set = exportData.multipleAudioFormats[i];
        // Take two sets, 48000/24 and 96000/24, with usePrefixSampleRate off: the first entry gets
        // suffix "" and the second gets generateFormatSuffix(96000, 24). With usePrefixSampleRate
        // on, both entries carry a suffix.
        if (i == 0 && !exportData.usePrefixSampleRate) {
            qCDebug(lcApp).noquote() << QStringLiteral("DEBUG: Skipping first format for prefix sample rate");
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
        .method = exportData.method,
        .formatOptions = optionSet.options(),
    });
    run->location = exportData.location;
    return run;
}

QString logicRunFileName(const QString &baseFileName, const PrintModel &print, const TrackList &runTracks,
                         const QString &suffix)
{
    // No separator is added between base and print name. Base "Mix_", print "Vox", one track
    // "Lead" and suffix "" give "Mix_Vox_Lead". With two or more tracks the track name is left
    // out.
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
