#pragma once

// The parts of a Pro Tools print bounce that follow from the export options alone.

#include "core/enumerations.h"
#include "core/export/export_data_model.h"
#include "core/json_fwd.h"

#include <QString>

#include <vector>

namespace cadro {

/** One audio format a print is bounced in. */
struct BounceFormat
{
    AudioFormat audioFormat;
    /** Decimal text, as "24". */
    QString bitDepth;
    /** Hz. */
    int sampleRate;
    /** "" or a format suffix such as "48k@24", put after the file name with "_". */
    QString suffix;
};

/**
 * One entry per option set, or the export options' own format when there is none. The
 * first set stands for the options' own format and carries no suffix unless
 * `usePrefixSampleRate` is on.
 */
std::vector<BounceFormat> bounceFormats(const ExportDataModel &exportData);

/** "EM_FD_SessionFolder" for the session's folder, "EM_FD_Directory" for a folder of the user's. */
QString bounceFileDestination(const ExportDataModel &exportData);

/**
 * The export settings PTSL is sent for one format, without "export_format". A bit depth or
 * sample rate Pro Tools has no name for is left out.
 */
Json bounceExportSettings(const ExportDataModel &exportData, const BounceFormat &format);

/** The mix source of the export route: one bus or output, or none. */
Json bounceMixSources(const ExportDataModel &exportData);

/** "EF_Mono" or the interleaved layout. */
QString bounceExportFormat(Channel channel);

} // namespace cadro
