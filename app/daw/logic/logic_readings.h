#pragma once

// What the Logic Pro reading scripts log, turned into records.

#include "core/export/track_model.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace cadro {

/** One channel strip of the Mixer read: up to "Track Name", "Solo", "Input" and "Output". */
using MixerStripRecord = QMap<QString, QString>;

/** Where the Mixer could not tell, as its read script writes it. */
inline constexpr auto mixerNotFound = "Not Found";

/** The colour every Logic Pro track is given here: opaque blue. */
inline constexpr Argb logicTrackColor = 0xFF2196F3;

/** System Events' failure text, the mark of a script that could not reach Logic Pro's window. */
inline constexpr auto systemEventsError = "execution error: System Events got an error:";

/**
 * The Mixer's strips as tracks, in Mixer order: a strip without a solo button is left out but
 * still counts for the ids of those after it; a lost input or output is "Not Found".
 * `isExportable` tells whether the exact name is among `exportableNames`.
 */
TrackList tracksFromMixerRecords(const QList<MixerStripRecord> &records, const QStringList &exportableNames);

/** Names met a second time, each once, in the order they were met again. */
QStringList duplicateNames(const TrackList &tracks);

/** The track-list names logged on the first line, without the headers that have no name field. */
QStringList trackViewNamesFromLog(const QString &log);

/** The rate in Hz the Audio settings show, or 0 when the log is not exactly one readable rate. */
int sampleRateFromLog(const QString &log);

/** The selected tracks from the names line and the flags line, with ids by header position. */
TrackList selectedTracksFromLog(const QString &log);

/** One channel strip's solo and mute buttons; nothing where the strip has no such button or value. */
struct MixerStrip
{
    QString name;
    std::optional<bool> solo;
    std::optional<bool> mute;

    bool operator==(const MixerStrip &) const = default;
};

/** The strips the solo-and-mute read logged, in Mixer order. */
QList<MixerStrip> mixerStripsFromLog(const QString &log);

/**
 * Of the strips named `name` whose solo (or mute) state is known: how many stand otherwise than
 * `wanted`, and how many as it.
 */
struct StripStates
{
    int differ = 0;
    int agree = 0;
};
StripStates stripStates(const QList<MixerStrip> &strips, const QString &name, bool solo, bool wanted);

/**
 * The names whose strips must be clicked for a run: for a solo run its tracks soloed and no
 * other strip, for a mute run its tracks muted. A strip whose state is unknown is left alone,
 * and so is a name whose strips disagree (a click by name would flip them all).
 */
QStringList stripsToSwitch(const QList<MixerStrip> &strips, const QStringList &runNames, bool solo);

} // namespace cadro
