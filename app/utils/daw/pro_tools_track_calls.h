#pragma once

#include "cadro_link/ptsl_client.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

namespace cadro {

/**
 * The few Pro Tools track operations the window scripts need, each on a fresh registration of
 * its own client. Failures of the registration reach the caller; which failures of the command
 * are only written to the console is said per operation.
 */
class ProToolsTrackCalls
{
public:
    ProToolsTrackCalls() = default;

    /** The names of all tracks, in session order. Every failure reaches the caller. */
    QCoro::Task<QStringList> allTrackNames();
    /** The names of the selected tracks; a failed read (registration aside) gives none. */
    QCoro::Task<QStringList> selectedTrackNames();
    /** Selects the one track; every failure is only written to the console. */
    QCoro::Task<> selectTrack(QString name);
    QCoro::Task<> selectAllClipsOnTrack(QString name);
    QCoro::Task<> setOpenStateRoutingFolders(bool open);

private:
    PtslClient _client;
};

} // namespace cadro
