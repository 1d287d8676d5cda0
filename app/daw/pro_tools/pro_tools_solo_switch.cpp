/*
 * Switches the solo or mute buttons of Pro Tools tracks through the PTSL client and keeps the
 * container's SoloRecord in step, so the switch can be undone later. Switching on reads the
 * buttons first, records only the named tracks that were off, and sets the buttons while a
 * SoloRecord::Switching object is alive. Switching off sets the buttons first and then tells the
 * record. putBackProToolsChange restores a recorded change only when that session is still the
 * open one, comparing paths when a path was recorded and names otherwise.
 */
#include "daw/pro_tools/pro_tools_solo_switch.h"

#include "core/app_container.h"
#include "core/json.h"
#include "core/logging.h"
#include "link/ptsl_client.h"
#include "state/providers.h"

#include <QDir>

namespace cadro {

namespace {

/** The tracks whose button is on, by name, as Pro Tools lists them. */
QStringList tracksOn(const Json &reply, bool solo)
{
    QStringList on;
    // A reply that is not an object holding a "track_list" array gives an empty list, which the
    // caller reads as every track being off.
    const auto list = reply.is_object() ? reply.find("track_list") : reply.end();
    if (!reply.is_object() || list == reply.end() || !list->is_array())
        return on;
    for (const Json &track : *list) {
        if (!track.is_object())
            continue;
        const Json attributes = readObject(track, "track_attributes");
        if (readBool(attributes, solo ? "is_soloed" : "is_muted"))
            on.append(readString(track, "name"));
    }
    return on;
}

QCoro::Task<> setButtons(PtslClient &client, bool solo, bool on, QStringList names)
{
    if (solo)
        co_await client.setTrackSoloState(on, names);
    else
        co_await client.setTrackMuteState(on, names);
}

} // namespace

QCoro::Task<> switchProToolsTracks(PtslClient &client, AppContainer &container, bool solo, bool on, QStringList names)
{
    SoloRecord &record = container.read(soloRecordProvider);
    const SessionInfoNotifier &open = container.read(sessionInfoProvider);
    const QString session = open.hasOpenSession() ? open.sessionName : QString();
    // Switching off needs no read: the record is told which names went off after the buttons are
    // set.
    if (!on) {
        co_await setButtons(client, solo, false, names);
        record.switchedBack(Daw::ProTools, solo, names);
        co_return;
    }

    // Runs before anything is read or switched, so a refusal leaves Pro Tools untouched.
    record.refuseWhenFrozen();
    QStringList wereOn;
    // When the read fails, wereOn stays empty and every named track is recorded as turned on by
    // Cadro.
    try {
        wereOn = tracksOn(co_await client.getAllTracks(), solo);
    } catch (const std::exception &error) {
        qCWarning(lcRepositories).noquote() << "Cannot read the tracks' solo and mute before the bounce:" << QString::fromUtf8(error.what());
    }
    SoloChange change;
    change.daw = Daw::ProTools;
    change.session = session;
    change.sessionPath = open.hasOpenSession() ? open.sessionPath : QString();
    change.solo = solo;
    for (const QString &name : names) {
        // A button already on is no switch of Cadro's.
        if (!wereOn.contains(name))
            change.tracks.push_back({name, false});
    }
    // When every name was already on, for example names {A, B} with A and B both soloed, nothing
    // is added to the record.
    if (!change.tracks.empty())
        record.add(std::move(change));
    // The object lives until the coroutine ends, so it spans the await of setButtons below.
    const SoloRecord::Switching switching(record);
    co_await setButtons(client, solo, true, names);
}

QCoro::Task<bool> putBackProToolsChange(PtslClient &client, SoloChange change)
{
    co_await client.connect();
    const Json info = co_await client.getSessionInfo();
    const QString name = readString(info, "session_name");
    const QString path = readString(info, "session_path");
    // A recorded path wins over a recorded name. With neither recorded, the check is false.
    const bool same = !change.sessionPath.isEmpty() ? QDir::cleanPath(path) == QDir::cleanPath(change.sessionPath)
                                                    : !change.session.isEmpty() && name == change.session;
    if (!same) {
        qCInfo(lcRepositories).noquote() << "Pro Tools has" << (path.isEmpty() ? name : path) << "open, not"
                                         << (change.sessionPath.isEmpty() ? change.session : change.sessionPath);
        co_return false;
    }
    QStringList wereOff;
    QStringList wereOn;
    // A track whose button was on before is switched back on, and the rest are switched off. The
    // off call comes first.
    for (const SwitchedTrack &track : change.tracks)
        (track.was ? wereOn : wereOff).append(track.name);
    if (!wereOff.isEmpty())
        co_await setButtons(client, change.solo, false, wereOff);
    if (!wereOn.isEmpty())
        co_await setButtons(client, change.solo, true, wereOn);
    co_return true;
}

} // namespace cadro
