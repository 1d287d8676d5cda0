// LogicAutomations: bouncing prints through Logic Pro's Bounce dialog.
#include "daw/logic/logic_automations.h"

#include "core/async.h"
#include "core/logging.h"
#include "daw/bounce_names.h"
#include "daw/logic/logic_bounce_plan.h"
#include "daw/logic/logic_scripts.h"
#include "daw/logic/logic_solo_switch.h"
#include "platform/apple_script.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "state/providers.h"

#include <chrono>
#include <exception>
#include <stdexcept>

using namespace std::chrono_literals;

namespace cadro {

namespace {

QStringList trackNames(const TrackList &tracks)
{
    QStringList names;
    for (const TrackRef &track : tracks)
        names.append(track->name);
    return names;
}

// Uses the largest unit that divides the limit exactly: 7200 gives "2 h", 120 gives "2 min", and
// 90 gives "90 s".
QString waitLimitText(qint64 seconds)
{
    if (seconds % 3600 == 0)
        return QStringLiteral("%1 h").arg(seconds / 3600);
    if (seconds % 60 == 0)
        return QStringLiteral("%1 min").arg(seconds / 60);
    return QStringLiteral("%1 s").arg(seconds);
}

} // namespace

QCoro::Task<> LogicAutomations::bounceMix(ExportDataRef exportData, PrintRef print)
{
    // Without the master, the format entries play no part: bounceWithoutMaster exports the whole
    // print once, and only when the print is selected.
    if (!exportData->includeMaster) {
        if (print->selected)
            co_await bounceWithoutMaster(exportData, print, print->tracks);
        co_return;
    }
    if (!print->selected)
        co_return;

    co_await delay(1s);
    const std::vector<LogicFormatEntry> entries = logicFormatEntries(*exportData);
    // A copy: the print's list may be replaced while the bounce waits.
    const TrackList tracks = print->tracks;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const LogicFormatEntry &entry = entries[i];
        // With individual tracks, each selected track gets its own run per entry. For example, two
        // entries and three selected tracks make six bounces.
        if (!print->format->individualTracks) {
            co_await bounceWithFormat(exportData, print, tracks, entry.optionSet, entry.suffix);
        } else {
            for (const TrackRef &track : tracks) {
                if (track->selected)
                    co_await bounceWithFormat(exportData, print, TrackList{track}, entry.optionSet, entry.suffix);
            }
        }
        // The pause comes only between entries, not after the last one.
        if (i + 1 < entries.size())
            co_await delay(1500ms);
    }
    co_await delay(1s);
}

QCoro::Task<> LogicAutomations::bounceWithFormat(ExportDataRef exportData, PrintRef print, TrackList tracks,
                                                 AudioFormatRef optionSet, QString suffix)
{
    TrackList runTracks;
    for (const TrackRef &track : tracks) {
        if (track->selected)
            runTracks.push_back(track);
    }
    // The print's flag picks solo buttons when set and mute buttons otherwise, both for the switch
    // and for switching back.
    const bool solo = print->isSetSoloExport;
    const ExportDataRef run = logicRunSettings(*exportData, *optionSet);
    const QString extension = run->formatOptions.audioFormat == AudioFormat::aiff ? QStringLiteral(".aif") : QStringLiteral(".wav");
    // The slot is the candidate name before freeBounceName picks a free one. A slot that
    // keptFromLastRun accepts skips the whole run, with no window scripts and no file entry added.
    const QString slot = bounceFileName(logicRunFileName(run->baseFileName, *print, runTracks, suffix)) + extension;
    if (keptFromLastRun(*print, slot))
        co_return;

    // The Mixer is shown and the selection cleared before the strip buttons are read, so the read
    // sees every strip.
    co_await showMixerAndAllTracks();
    co_await delay(300ms);
    co_await deselectAll();
    co_await delay(500ms);
    // Solo and mute buttons switch on every click, so only strips in the wrong state are
    // clicked, and exactly those are clicked back afterwards.
    const QStringList switched = co_await _stripsToSwitch(trackNames(runTracks), solo);
    if (!switched.isEmpty()) {
        // recorded lives only until the end of this block, so the record treats the switch as
        // under way just while the clicks run.
        const auto recorded = _recordSwitch(switched, trackNames(runTracks), solo);
        co_await _switchStrips(switched, solo);
    }
    co_await delay(800ms);

    // The failure is kept rather than left to unwind, because co_await cannot appear in a catch
    // handler, and the strips have to be switched back before the error goes on.
    std::exception_ptr failure;
    QString reason;
    QString triedName;
    QString path;
    try {
        co_await openBouncePcm(run);
        co_await delay(200ms);
        co_await setPcmParams(run, print);
        co_await delay(200ms);

        const QString candidate = logicRunFileName(run->baseFileName, *print, runTracks, suffix);
        // The destination's listing is read here, after the dialog is set, so the free name
        // reflects the files present right before the bounce.
        const QString fileName = freeBounceName(candidate, destinationEntries(*run, *print));
        triedName = fileName + extension;
        console(QStringLiteral("finalFileName: ") + fileName);
        co_await startBounce(run, fileName);
        co_await delay(2s);
        co_await checkIfBounceIsDone();
        co_await delay(800ms);
        // The path is only built after checkIfBounceIsDone returned without throwing.
        path = run->location->customDirectory + QLatin1Char('/') + fileName + extension;
    } catch (const std::exception &error) {
        failure = std::current_exception();
        reason = what(error);
    } catch (...) {
        failure = std::current_exception();
    }

    // This runs on success and on failure alike; switchBack itself does not throw on a
    // std::exception.
    co_await _switchBack(switched, solo);
    if (failure) {
        // A failed run still takes its slot, with the reason and the name it tried. The name stays
        // empty when the failure came before naming, and no path is added to the print.
        print->files.push_back(PrintFile{slot, {}, reason, false, triedName});
        std::rethrow_exception(failure);
    }
    print->files.push_back(PrintFile{slot, path, {}, false, {}});
    print->addPaths({path});
}

QCoro::Task<QStringList> LogicAutomations::_stripsToSwitch(QStringList runNames, bool solo)
{
    co_return stripsToSwitch(co_await readMixerStrips(), runNames, solo);
}

QCoro::Task<> LogicAutomations::_switchBack(QStringList names, bool solo)
{
    // An empty list means nothing was clicked, so nothing is clicked back or released from the
    // record.
    if (names.isEmpty())
        co_return;
    // The bounce goes on whatever the click did; the record only lets go of what surely went back.
    bool back = false;
    try {
        back = (co_await _switchStrips(names, solo)).succeeded();
    } catch (const std::exception &error) {
        qCWarning(lcAutomations).noquote() << "Error: " + what(error);
    }
    // The record lets go only when the click script reports success; a failed or throwing click
    // leaves the switch recorded.
    if (back && _container)
        _container->read(soloRecordProvider).switchedBack(Daw::Logic, solo, names);
}

std::unique_ptr<SoloRecord::Switching> LogicAutomations::_recordSwitch(const QStringList &switched, const QStringList &runNames,
                                                                       bool solo)
{
    // Without a container nothing is recorded, and the null answer is merely held by the caller.
    if (!_container)
        return nullptr;
    SoloRecord &record = _container->read(soloRecordProvider);
    const SessionInfoNotifier &open = _container->read(sessionInfoProvider);
    // The session name is passed only while a session is open, and is an empty string otherwise.
    record.add(logicSoloChange(open.hasOpenSession() ? open.sessionName : QString(), switched, runNames, solo));
    return std::make_unique<SoloRecord::Switching>(record);
}

QCoro::Task<ScriptResult> LogicAutomations::_switchStrips(QStringList names, bool solo)
{
    co_return co_await _run(clickStripButtonsScript(names, stripButton(solo)));
}

QCoro::Task<> LogicAutomations::openBouncePcm(ExportDataRef run)
{
    co_await _run(openBouncePcmScript(*run));
}

QCoro::Task<> LogicAutomations::setPcmParams(ExportDataRef run, PrintRef print)
{
    co_await _run(setPcmParamsScript(*run, *print));
    if (run->formatOptions.includeMp3)
        co_await setMp3Parameters(run);
}

QCoro::Task<> LogicAutomations::setMp3Parameters(ExportDataRef run)
{
    co_await _run(setMp3ParametersScript(*run));
}

QCoro::Task<> LogicAutomations::startBounce(ExportDataRef run, QString fileName)
{
    co_await _run(startBounceScript(*run, fileName));
}

QCoro::Task<> LogicAutomations::checkIfBounceIsDone()
{
    // The limit from the preferences goes into the waiting script. The script writes the give-up
    // marker to its log when it stops waiting, and that marker becomes the exception here.
    const qint64 limit = logicBounceWaitLimit(platform().preferences());
    const ScriptResult result = co_await _run(checkIfBounceIsDoneScript(limit));
    if (result.log.contains(QLatin1String(bounceWaitGaveUp)))
        throw std::runtime_error(("Logic Pro's bounce did not end within " + waitLimitText(limit)
                                  + "; Cadro! stopped waiting for it.")
                                     .toStdString());
}

QCoro::Task<> LogicAutomations::unSoloTracks()
{
    console(QStringLiteral("unSoloTracks called"));
    co_await _run(unSoloTracksScript());
}

QCoro::Task<> LogicAutomations::deselectAll()
{
    co_await _run(deselectAllScript());
}

QCoro::Task<> LogicAutomations::selectTracks(TrackList tracks)
{
    co_await _run(selectTracksScript(trackNames(tracks)));
}

} // namespace cadro
