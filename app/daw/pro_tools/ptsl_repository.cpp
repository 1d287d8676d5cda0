/*
 * Gives the rest of the app its Pro Tools operations, each run after a fresh `connect()` on one
 * session adapter, and sorts them by failure rule. The two helpers below catch and log; the
 * remaining methods let every exception through. The importer holds its own copy of the adapter,
 * which shares the same client through its shared pointer, and import calls are passed to it
 * untouched.
 */
#include "daw/pro_tools/ptsl_repository.h"

#include "core/logging.h"
#include "link/ptsl_client.h"

#include <exception>

namespace cadro {

namespace {

/** The "logged" rule: registers and runs `command`; any failure is logged as it is. */
template<typename Command>
QCoro::Task<> loggingEveryFailure(PtslSessionAdapter session, Command command)
{
    // The registration sits inside the try, so a refused connect is logged just like a failed
    // command. Only std::exception and its subclasses are caught; anything else still reaches the
    // caller.
    try {
        co_await session.connect();
        co_await command(session);
    } catch (const std::exception &error) {
        qCWarning(lcRepositories).noquote() << error.what();
    }
}

/** The "command logged" rule: a failed registration is thrown; a failed command is logged after `prefix`. */
template<typename Command>
QCoro::Task<> loggingCommandFailure(PtslSessionAdapter session, QString prefix, Command command)
{
    // Unlike the helper above, the registration runs before the try. Its failure therefore
    // propagates and `command` never runs.
    co_await session.connect();
    try {
        co_await command(session);
    } catch (const std::exception &error) {
        qCWarning(lcRepositories).noquote() << prefix + QString::fromUtf8(error.what());
    }
}

} // namespace

// `_session` is declared before `_importer`, so it is built first from the client, and the
// importer then receives a copy that shares that client. Reordering those members would hand the
// importer an adapter that is not yet constructed.
PTSLRepository::PTSLRepository(std::shared_ptr<PtslClient> client)
    : _session(std::move(client))
    , _importer(_session)
{
}

// Static and stateless: it only converts a reply and needs no client or registration.
TrackList PTSLRepository::tracksFromReply(const Json &reply, bool selected, bool withParent)
{
    return PtslSessionAdapter::tracksFromReply(reply, selected, withParent);
}

QCoro::Task<> PTSLRepository::selectTracksList(QStringList trackNames)
{
    // `trackNames` is captured by copy, so the lambda owns its list for as long as the helper
    // awaits the command.
    co_await loggingEveryFailure(_session, [trackNames](PtslSessionAdapter &session) {
        return session.selectTracks(trackNames);
    });
}

QCoro::Task<> PTSLRepository::selectTracksString(QString trackName)
{
    co_await loggingEveryFailure(_session, [trackName](PtslSessionAdapter &session) {
        // A single name goes through the same list command, wrapped as a one-element list.
        return session.selectTracks(QStringList{trackName});
    });
}

QCoro::Task<> PTSLRepository::openSession(QString sessionPath)
{
    co_await loggingEveryFailure(_session, [sessionPath](PtslSessionAdapter &session) {
        return session.openSession(sessionPath);
    });
}

QCoro::Task<bool> PTSLRepository::selectAllClipsOnTrack(QString trackName)
{
    bool selected = false;
    // `selected` becomes true only if the command returns. It is captured by reference, which
    // holds because the lambda is called and awaited to completion before this coroutine resumes.
    co_await loggingCommandFailure(_session, QStringLiteral("Error selecting all clips on track: "),
                                   [trackName, &selected](PtslSessionAdapter &session) -> QCoro::Task<> {
                                       co_await session.selectAllClipsOnTrack(trackName);
                                       selected = true;
                                   });
    co_return selected;
}

QCoro::Task<> PTSLRepository::setOpenStateRoutingFolders(bool open)
{
    co_await loggingCommandFailure(_session, QStringLiteral("Error setting routing folder open state: "),
                                   [open](PtslSessionAdapter &session) { return session.setOpenStateRoutingFolders(open); });
}

QCoro::Task<TrackList> PTSLRepository::getSelectedTracks()
{
    TrackList tracks;
    // If the read or the reply conversion throws, `tracks` keeps its default-constructed empty
    // list, and that list is returned.
    co_await loggingCommandFailure(_session, QStringLiteral("Error getting selected tracks: "),
                                   [&tracks](PtslSessionAdapter &session) -> QCoro::Task<> {
                                       tracks = co_await session.selectedTracks();
                                   });
    co_return tracks;
}

QCoro::Task<TrackList> PTSLRepository::getIndivisualFoldersSelecet()
{
    // No catch from here through renameTargetTrack: a failed registration or command reaches the
    // caller unchanged.
    co_await _session.connect();
    co_return co_await _session.individualFoldersSelected();
}

QCoro::Task<TrackList> PTSLRepository::getAllTracks()
{
    co_await _session.connect();
    co_return co_await _session.allTracks();
}

QCoro::Task<Json> PTSLRepository::getSelectionTimeline()
{
    co_await _session.connect();
    co_return co_await _session.selectionTimeline();
}

QCoro::Task<> PTSLRepository::setTimelineToSelection(Json selection)
{
    co_await _session.connect();
    co_await _session.setTimelineToSelection(std::move(selection));
}

QCoro::Task<> PTSLRepository::closeSession()
{
    co_await _session.connect();
    co_await _session.closeSession();
}

QCoro::Task<> PTSLRepository::createMemoryLocation()
{
    co_await _session.connect();
    co_await _session.createMemoryLocation();
}

QCoro::Task<> PTSLRepository::selectMemoryLocation()
{
    co_await _session.connect();
    co_await _session.selectMemoryLocation();
}

QCoro::Task<> PTSLRepository::clearMemoryLocation()
{
    co_await _session.connect();
    co_await _session.clearMemoryLocation();
}

QCoro::Task<bool> PTSLRepository::renameTargetTrack(QString currentName, QString newName)
{
    co_await _session.connect();
    co_return co_await _session.renameTargetTrack(std::move(currentName), std::move(newName));
}

QCoro::Task<ImportAudioResponse> PTSLRepository::importAudioAdvanced(ImportAudioRequest request)
{
    // Hands the request to the importer without a connect of its own; which failures are thrown
    // and which are answered is the importer's rule.
    co_return co_await _importer.importAudioAdvanced(std::move(request));
}

} // namespace cadro
