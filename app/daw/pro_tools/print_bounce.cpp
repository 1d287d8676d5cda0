/*
 * Turns export options into the pieces of a Pro Tools print bounce: the formats to bounce, the
 * PTSL settings for one format, the mix source and the channel layout. Bit depth and sample rate
 * go through bitDepthCode and sampleRateCode. Any value they give no code for is left out of the
 * settings.
 */
#include "daw/pro_tools/print_bounce.h"

#include "core/format_suffix.h"
#include "link/session_format_codec.h"

#include <optional>

namespace cadro {

std::vector<BounceFormat> bounceFormats(const ExportDataModel &exportData)
{
    const AudioFormatOptions &f = exportData.formatOptions;
    const BounceFormat own{f.audioFormat, QString::number(f.bitDepth), f.sampleRate, {}};
    if (exportData.multipleAudioFormats.empty())
        return {own};

    std::vector<BounceFormat> formats;
    for (std::size_t i = 0; i < exportData.multipleAudioFormats.size(); ++i) {
        // With usePrefixSampleRate off, the first set is swapped for the options' own format,
        // which has no suffix. For example, three sets give the own format, then set 2 and set 3,
        // each with its suffix.
        if (i == 0 && !exportData.usePrefixSampleRate) {
            formats.push_back(own);
            continue;
        }
        const MultipleAudioFormatModel &set = *exportData.multipleAudioFormats[i];
        formats.push_back({set.audioFormat, QString::number(set.bitDepth), set.sampleRate,
                           generateFormatSuffix(set.sampleRate, set.bitDepth)});
    }
    return formats;
}

QString bounceFileDestination(const ExportDataModel &exportData)
{
    return exportData.location && exportData.location->isSessionFolder ? QStringLiteral("EM_FD_SessionFolder")
                                                                       : QStringLiteral("EM_FD_Directory");
}

Json bounceExportSettings(const ExportDataModel &exportData, const BounceFormat &format)
{
    Json settings;
    settings["file_destination"] = toStd(bounceFileDestination(exportData));
    if (exportData.location && !exportData.location->isSessionFolder) {
        // Pro Tools wants the folder without the startup volume's mount point.
        QString directory = exportData.location->customDirectory;
        // Every occurrence of the exact text is removed, and a slash is always appended.
        // "/Volumes/Macintosh HD/Out" becomes "/Out/".
        directory.remove(QStringLiteral("/Volumes/Macintosh HD"));
        settings["location_directory"] = toStd(directory + QLatin1Char('/'));
    }
    settings["import_after_bounce"] = exportData.formatOptions.includeMp3 ? "TB_True" : "TB_False";

    // A text that is no number reads as 0, which has no code either.
    if (const std::optional<QString> code = bitDepthCode(format.bitDepth.toInt()))
        settings["bit_depth"] = toStd(*code);

    settings["audio_format"] = format.audioFormat == AudioFormat::aiff ? "EM_AIFF" : "EM_WAV";

    if (const std::optional<QString> code = sampleRateCode(format.sampleRate))
        settings["sample_rate"] = toStd(*code);
    return settings;
}

Json bounceMixSources(const ExportDataModel &exportData)
{
    Json sources = Json::array();
    const RouteRef &route = exportData.routeOutput;
    // No route, or a route with no type, gives an empty array. A type other than "bus" or "out"
    // also gives an empty array.
    if (!route || !route->type)
        return sources;
    if (*route->type == QLatin1String("bus"))
        sources.push_back(Json{{"source_type", "Bus"}, {"name", toStd(route->getDisplayName())}});
    else if (*route->type == QLatin1String("out"))
        sources.push_back(Json{{"source_type", "Output"}, {"name", toStd(route->getDisplayName())}});
    return sources;
}

QString bounceExportFormat(Channel channel)
{
    return channel == Channel::mono ? QStringLiteral("EF_Mono") : QStringLiteral("EF_Interleaved");
}

} // namespace cadro
