#pragma once

#include "core/export/export_data_model.h"
#include "core/export/print_model.h"
#include "daw/pro_tools/ptsl_session_adapter.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace cadro {

class AppContainer;

/**
 * Bounces one print in every audio format the export data asks for, a file per format (and
 * per track for a print of individual tracks), each with its tracks soloed or muted.
 *
 * Failures: a file Pro Tools did not take on fails alone: the print's other files are still
 * bounced, and then FilesNotBounced is thrown. Any other step that fails ends the print with
 * its exception: no destination or no mix source (nothing is sent to bounce then), a
 * registration, a read, the notification. Before it is thrown, the user's timeline is put back
 * (when timeline recall is on) and the tracks of the file are released. Soloing, muting and
 * releasing tracks, and closing the notification after a failure, are only logged: they never
 * end a print nor hide the failure that did. The caller sees the print's paths of the files
 * bounced before the failure. What is soloed or muted stands in the container's solo record until
 * it is released; once a quit has frozen the record, the next file ends the print (Quitting).
 */
class PrintBouncer
{
public:
    /** `container` holds the live export model whose timeline recall the bounce follows. */
    PrintBouncer(PtslSessionAdapter session, AppContainer &container);

    /**
     * Appends each file Pro Tools accepted to the print's paths, and each file's outcome to its
     * files; a file of `print->keep` is not bounced again. While a file is bounced, the
     * platform's desktop notifications show one notification, under one id for the whole print.
     */
    QCoro::Task<> exportMix(ExportDataRef exportData, PrintRef print);

private:
    /** What every file of one format of a bounce shares. */
    struct BounceContext;
    using BounceContextRef = std::shared_ptr<const BounceContext>;

    /** Each answers whether it gave Pro Tools a file to bounce. */
    QCoro::Task<bool> _bounceGroup(PrintRef print, BounceContextRef context);
    QCoro::Task<bool> _bounceTracks(PrintRef print, BounceContextRef context);
    /** Solo or mute on, one file, release, also when the file fails. `slot` is the file's PrintFile::slot. */
    QCoro::Task<> _bounceFile(PrintRef print, BounceContextRef context, QStringList trackNames, QString fileName,
                              QString slot, QString offlineBounce, QString notificationBody);
    /** Solo (or mute) on or off; a failure is only logged, a quit handed on. */
    QCoro::Task<> _setSoloOrMute(bool solo, bool state, QStringList trackNames);
    bool _timelineRecall() const;

    PtslSessionAdapter _session;
    AppContainer &_container;
};

} // namespace cadro
