#include "daw/pro_tools/print_bounce.h"

#include "core/format_suffix.h"

namespace cadro {

std::vector<BounceFormat> bounceFormats(const ExportDataModel &exportData)
{
    const AudioFormatOptions &f = exportData.formatOptions;
    const BounceFormat own{f.audioFormat, QString::number(f.bitDepth), f.sampleRate, {}};
    if (exportData.multipleAudioFormats.empty())
        return {own};

    std::vector<BounceFormat> formats;
    for (std::size_t i = 0; i < exportData.multipleAudioFormats.size(); ++i) {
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
        directory.remove(QStringLiteral("/Volumes/Macintosh HD"));
        settings["location_directory"] = toStd(directory + QLatin1Char('/'));
    }
    settings["import_after_bounce"] = exportData.formatOptions.includeMp3 ? "TB_True" : "TB_False";

    if (format.bitDepth == QLatin1String("16"))
        settings["bit_depth"] = "Bit16";
    else if (format.bitDepth == QLatin1String("24"))
        settings["bit_depth"] = "Bit24";
    else if (format.bitDepth == QLatin1String("32"))
        settings["bit_depth"] = "Bit32Float";

    settings["audio_format"] = format.audioFormat == AudioFormat::aiff ? "EM_AIFF" : "EM_WAV";

    switch (format.sampleRate) {
    case 44100:
    case 48000:
    case 88200:
    case 96000:
    case 176400:
    case 192000:
        settings["sample_rate"] = "SR_" + std::to_string(format.sampleRate);
        break;
    default:
        break;
    }
    return settings;
}

Json bounceMixSources(const ExportDataModel &exportData)
{
    Json sources = Json::array();
    const RouteRef &route = exportData.routeOutput;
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
