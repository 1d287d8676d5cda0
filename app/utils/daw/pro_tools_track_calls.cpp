/*
 * Wraps one PtslClient per ProToolsTrackCalls object behind a few track operations. Each method
 * connects the client anew before its command; the methods differ only in which failures they
 * swallow. Where the connect sits outside the try, a failed connect reaches the caller, while a
 * failed command is only logged as a warning and the method returns normally.
 */
#include "utils/daw/pro_tools_track_calls.h"

#include "utils/logging.h"

#include <exception>

namespace cadro {

namespace {

QStringList namesOf(const Json &reply)
{
    QStringList names;
    for (const Json &track : requireArray(reply, "track_list"))
        names.append(readString(track, "name"));
    return names;
}

} // namespace

QCoro::Task<QStringList> ProToolsTrackCalls::allTrackNames()
{
    co_await _client.connect();
    co_return namesOf(co_await _client.getAllTracks());
}

QCoro::Task<QStringList> ProToolsTrackCalls::selectedTrackNames()
{
    co_await _client.connect();
    try {
        co_return namesOf(co_await _client.getSelectedTracks());
    } catch (const std::exception &error) {
        qCWarning(lcDaw).noquote() << "Error getting selected tracks:" << error.what();
    }
    // Reached only after a caught failure of the read, so the caller gets an empty list.
    co_return QStringList();
}

QCoro::Task<> ProToolsTrackCalls::selectTrack(QString name)
{
    // Here the connect sits inside the try, so even a failed connect is only logged.
    try {
        co_await _client.connect();
        co_await _client.selectTracks({name});
    } catch (const std::exception &error) {
        qCWarning(lcDaw).noquote() << error.what();
    }
}

QCoro::Task<> ProToolsTrackCalls::selectAllClipsOnTrack(QString name)
{
    co_await _client.connect();
    try {
        co_await _client.selectAllClipsOnTrack(name);
    } catch (const std::exception &error) {
        qCWarning(lcDaw).noquote() << "Error selecting all clips on track:" << error.what();
    }
}

QCoro::Task<> ProToolsTrackCalls::setOpenStateRoutingFolders(bool open)
{
    co_await _client.connect();
    try {
        co_await _client.setOpenStateRoutingFolders(open);
    } catch (const std::exception &error) {
        qCWarning(lcDaw).noquote() << "Error setting routing folder open state:" << error.what();
    }
}

} // namespace cadro
