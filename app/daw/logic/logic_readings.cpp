/*
 * Turns what the Logic Pro reading scripts log into tracks, names, a sample rate and channel-strip
 * states, and decides which strips a bounce run must click. Each parser takes one log and keeps no
 * state; stripsToSwitch works on the strips mixerStripsFromLog returns, counting each name's known
 * states through stripStates.
 */
#include "daw/logic/logic_readings.h"

#include "core/logging.h"
#include "platform/apple_script.h"

#include <QSet>

#include <cmath>
#include <limits>

namespace cadro {

namespace {

// AppleScript's text for an absent value; an entry containing it is treated as having no name or
// no solo button.
const QString missingValue = QStringLiteral("missing value");

// Anything but "on", "1", "off" or "0" is unknown, and an unknown state leaves the strip
// unclicked.
std::optional<bool> buttonState(const QString &value)
{
    if (value == QLatin1String("on") || value == QLatin1String("1"))
        return true;
    if (value == QLatin1String("off") || value == QLatin1String("0"))
        return false;
    return std::nullopt;
}

} // namespace

TrackList tracksFromMixerRecords(const QList<MixerStripRecord> &records, const QStringList &exportableNames)
{
    const QString notFound = QLatin1String(mixerNotFound);
    TrackList tracks;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const MixerStripRecord &record = records[i];
        const QString solo = record.value(QStringLiteral("Solo"));
        // Only a record that has a Solo entry holding "Not Found" or "missing value" is skipped;
        // one with no Solo entry is kept. The id stays the record's position, so skipping the
        // second of three gives ids "1" and "3".
        if (record.contains(QStringLiteral("Solo")) && (solo == notFound || solo == missingValue))
            continue;
        const QString name = record.value(QStringLiteral("Track Name"));
        // A value the read could not take apart counts as one it could not find, never as a route.
        tracks.push_back(std::make_shared<TrackModel>(QString::number(i + 1), name, TrackType::audio, QString(),
                                                      record.value(QStringLiteral("Input"), notFound),
                                                      record.value(QStringLiteral("Output"), notFound), logicTrackColor,
                                                      false, QString(), exportableNames.contains(name)));
    }
    return tracks;
}

QStringList duplicateNames(const TrackList &tracks)
{
    QSet<QString> seen;
    QStringList duplicates;
    for (const TrackRef &track : tracks) {
        // Example: A, B, A, A, B gives A, B; the second check keeps the third A from being listed
        // again.
        if (seen.contains(track->name)) {
            if (!duplicates.contains(track->name))
                duplicates.append(track->name);
        } else {
            seen.insert(track->name);
        }
    }
    return duplicates;
}

QStringList trackViewNamesFromLog(const QString &log)
{
    // An error anywhere in the log discards the whole reading.
    if (log.contains(QLatin1String(systemEventsError)))
        return {};
    QStringList names = splitAppleScriptList(log.section(QLatin1Char('\n'), 0, 0));
    names.removeIf([](const QString &name) { return name.contains(missingValue); });
    return names;
}

int sampleRateFromLog(const QString &log)
{
    QString text = log;
    // Decimal commas are read as points, so "44,1 kHz" gives 44.1; any other text left over makes
    // the parse fail and the result 0.
    text.remove(QStringLiteral("kHz"));
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double kiloHertz = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(kiloHertz))
        return 0;
    // A hair above the product, so 11.025 kHz, stored a little below itself, still gives 11025.
    const double hertz = std::floor(kiloHertz * 1000 + 1e-6);
    if (hertz <= 0 || hertz > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(hertz);
}

TrackList selectedTracksFromLog(const QString &log)
{
    const QStringList lines = log.split(QLatin1Char('\n'));
    // A missing flags line or a flag past its end reads as "" and so as not selected; ids stay
    // header positions, skipped ones included.
    const QStringList names = lines.value(0).split(QStringLiteral(", "));
    const QStringList flags = lines.value(1).split(QStringLiteral(", "));
    TrackList tracks;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].contains(missingValue) || flags.value(i) != QLatin1String("true"))
            continue;
        tracks.push_back(std::make_shared<TrackModel>(QString::number(i + 1), names[i], TrackType::audio, QString(),
                                                      QString(), QString(), logicTrackColor, true));
    }
    return tracks;
}

QList<MixerStrip> mixerStripsFromLog(const QString &log)
{
    const QString prefix = QStringLiteral("Strip: ");
    QList<MixerStrip> strips;
    for (const QString &line : log.split(QLatin1Char('\n'))) {
        if (!line.startsWith(prefix))
            continue;
        // The two values come last, so a tab inside a name cannot shift them.
        QStringList parts = line.mid(prefix.size()).split(QLatin1Char('\t'));
        // Fewer than three parts means no name; example: "Strip: Bass\ton\t0" gives Bass, soloed,
        // not muted.
        if (parts.size() < 3)
            continue;
        const QString mute = parts.takeLast();
        const QString solo = parts.takeLast();
        strips.append({parts.join(QLatin1Char('\t')), buttonState(solo), buttonState(mute)});
    }
    return strips;
}

StripStates stripStates(const QList<MixerStrip> &strips, const QString &name, bool solo, bool wanted)
{
    StripStates states;
    for (const MixerStrip &strip : strips) {
        const std::optional<bool> state = solo ? strip.solo : strip.mute;
        // Only same-named strips with a known state count, each once either way.
        if (strip.name == name && state)
            (*state != wanted ? states.differ : states.agree) += 1;
    }
    return states;
}

QStringList stripsToSwitch(const QList<MixerStrip> &strips, const QStringList &runNames, bool solo)
{
    QStringList names;
    // Names are gathered once each in Mixer order, so several strips sharing a name give one
    // click.
    for (const MixerStrip &strip : strips) {
        if (!names.contains(strip.name))
            names.append(strip.name);
    }

    QStringList toSwitch;
    for (const QString &name : names) {
        const bool inRun = runNames.contains(name);
        // A mute run leaves the strips outside it as they are.
        if (!solo && !inRun)
            continue;
        // The wanted state is membership of the run: for a solo run, strips outside it must end
        // unsoloed. Example: solo run [Bass], Bass unsoloed, Drums soloed gives Bass and Drums.
        const auto [differ, agree] = stripStates(strips, name, solo, inRun);
        if (differ > 0 && agree > 0) {
            qCWarning(lcAutomations).noquote() << "Strips named" << name << "disagree on their" << (solo ? "solo" : "mute")
                                               << "state; they are left as they are";
            continue;
        }
        if (differ > 0)
            toSwitch.append(name);
    }
    // Run names with no strip are only warned about; they add nothing to the result.
    for (const QString &name : runNames) {
        if (!names.contains(name))
            qCWarning(lcAutomations).noquote() << "No Mixer strip is named" << name;
    }
    return toSwitch;
}

} // namespace cadro
