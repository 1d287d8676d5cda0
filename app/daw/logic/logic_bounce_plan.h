#pragma once

// What a Logic Pro bounce takes from the export model before any script runs.

#include "core/export/export_data_model.h"
#include "core/export/multiple_audio_format_model.h"
#include "core/export/print_model.h"
#include "daw/bounce_names.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace cadro {

/** One audio format a print is bounced in, and the suffix its file names carry ("" for none). */
struct LogicFormatEntry
{
    AudioFormatRef optionSet;
    QString suffix;
};

/**
 * One entry per option set, each bouncing its own values; only the first set's file names go
 * without a suffix, unless `usePrefixSampleRate` is on. Without option sets, one entry with
 * the export model's own format and no suffix.
 */
std::vector<LogicFormatEntry> logicFormatEntries(const ExportDataModel &exportData);

/** The settings of one run: the option set's format and options, the model's name, mode and destination. */
ExportDataRef logicRunSettings(const ExportDataModel &exportData, const MultipleAudioFormatModel &optionSet);

/** Base name, print name, "_" and the track when the run bounces one track, "_" and the suffix. */
QString logicRunFileName(const QString &baseFileName, const PrintModel &print, const TrackList &runTracks,
                         const QString &suffix);

/** The entries of the destination folder; throws when there is none or it cannot be listed. */
QStringList destinationEntries(const ExportDataModel &run, const PrintModel &print);

} // namespace cadro
