// LogicAutomations: reading the project's tracks, selection and sample rate.
#include "daw/logic/logic_automations.h"

#include "core/async.h"
#include "core/logging.h"
#include "daw/focus_cadro.h"
#include "daw/logic/logic_scripts.h"
#include "platform/apple_script.h"
#include "platform/platform.h"
#include "platform/process_runner.h"

#include <chrono>

using namespace std::chrono_literals;

namespace cadro {

namespace {

// Drops only the leading whitespace, so trailing characters of a name survive. It is used on the
// text after "Track Name:", where the split leaves the blank that followed the colon.
QString withoutLeadingSpace(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    return text.mid(start);
}

// pgrep -x matches the whole process name exactly and exits with 0 only when some process matches;
// any other exit code reads as not running.
QCoro::Task<bool> processRuns(QString name)
{
    const ProcessResult result = co_await platform().processRunner().run(
        commandRequest(QStringLiteral("pgrep"), {QStringLiteral("-x"), name}));
    co_return result.exitCode == 0;
}

QStringList namesOf(const TrackList &tracks)
{
    QStringList names;
    for (const TrackRef &track : tracks)
        names.append(track->name);
    return names;
}

} // namespace

QCoro::Task<ScriptResult> LogicAutomations::_run(QString script)
{
    co_return co_await AppleScriptRunner().run(std::move(script));
}

QCoro::Task<TrackList> LogicAutomations::getAllTracks()
{
    // Either process name counts as Logic Pro running; the second check runs only when the first
    // finds nothing.
    if (!co_await processRuns(QStringLiteral("Logic Pro")) && !co_await processRuns(QStringLiteral("Logic Pro Creator Studio")))
        co_return TrackList{};

    // The track view names are read before the Mixer is shown and resized, and are handed with the
    // Mixer records to tracksFromMixerRecords.
    const QStringList exportableNames = co_await getTracksNameFromTrackView();
    co_await showMixerAndAllTracks();
    // The pause gives the Mixer time to show every strip before it is read.
    co_await delay(1s);
    const ScriptResult read = co_await _run(mixerReadScript());
    // Focus goes back to Cadro before the read is checked, so this also happens when the read
    // failed.
    co_await focusCadro();
    if (read.log.contains(QLatin1String(systemEventsError)))
        co_return TrackList{};

    // The log's lines are joined by blanks, so a strip record split across lines still parses as
    // one piece.
    const TrackList tracks = tracksFromMixerRecords(parseTrackInfo(read.log.split(QLatin1Char('\n')).join(QLatin1Char(' '))),
                                                    exportableNames);
    const QStringList duplicates = duplicateNames(tracks);
    if (!duplicates.isEmpty()) {
        console(QStringLiteral("Duplicate track names found: ") + duplicates.join(QStringLiteral(", ")));
        // The dialog script is awaited, so the tracks come back only once it has ended.
        co_await _run(duplicateNamesDialogScript());
    }
    console(QStringLiteral("Tracks names: ") + namesOf(tracks).join(QStringLiteral(", ")));
    console(QStringLiteral("Exportable tracks names: ") + exportableNames.join(QStringLiteral(", ")));
    co_return tracks;
}

QList<MixerStripRecord> LogicAutomations::parseTrackInfo(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // For example, "Track Name: Kick, Solo: on,Track Name: Bass" splits into "", " Kick, Solo:
    // on," and " Bass". The first piece is the text before the first marker and is dropped; the
    // second gives name "Kick" with Solo "on", and its trailing empty part is skipped.
    QStringList pieces = trimmed.split(QStringLiteral("Track Name:"));
    pieces.removeFirst();

    QList<MixerStripRecord> records;
    for (const QString &piece : pieces) {
        const QStringList parts = piece.split(QLatin1Char(','));
        MixerStripRecord record;
        record.insert(QStringLiteral("Track Name"), withoutLeadingSpace(parts.first()));
        for (qsizetype i = 1; i < parts.size(); ++i) {
            if (parts[i].trimmed().isEmpty())
                continue;
            // Only a part with exactly one colon becomes a key and value. A part with no colon, or
            // a value that holds a colon itself, is dropped without notice.
            const QStringList keyValue = parts[i].split(QLatin1Char(':'));
            if (keyValue.size() == 2)
                record.insert(keyValue[0].trimmed(), keyValue[1].trimmed());
        }
        records.append(record);
    }
    return records;
}

QCoro::Task<> LogicAutomations::showMixerAndAllTracks()
{
    const ScriptResult result = co_await _run(showMixerAndAllTracksScript());
    console(result.log.trimmed());
}

QCoro::Task<QStringList> LogicAutomations::getTracksNameFromTrackView()
{
    const ScriptResult result = co_await _run(trackViewNamesScript());
    co_return trackViewNamesFromLog(result.log);
}

QCoro::Task<int> LogicAutomations::getDefaultSampleRate()
{
    const ScriptResult result = co_await _run(defaultSampleRateScript());
    const int rate = sampleRateFromLog(result.log);
    console(QStringLiteral("Default sample rate result: ") + QString::number(rate));
    // A reading of 0 from sampleRateFromLog falls back to 44100 Hz.
    co_return rate == 0 ? 44100 : rate;
}

QCoro::Task<TrackList> LogicAutomations::getSelectedTracks()
{
    const ScriptResult result = co_await _run(selectedTracksScript());
    co_return selectedTracksFromLog(result.log);
}

} // namespace cadro
