#pragma once

#include "core/import/instrument.h"

#include <QRect>

namespace cadro {

/** The gap between a row's two cards, where its arrow sits; the heading keeps it too. */
inline constexpr int trackArrowGap = 32;
/** The space below each row's cards. */
inline constexpr int trackRowGap = 8;
/** The height of an open row's waveforms. */
inline constexpr int trackWaveHeight = 40;
/** The last row, "Import more tracks". */
inline constexpr int trackFooterHeight = 96;

/** A track the recognition has not answered yet. */
inline bool isPendingTrack(const Instrument &track)
{
    return track.type == QLatin1String("pending");
}

/** A track of no known class: its card warns. */
inline bool isOthersTrack(const Instrument &track)
{
    return track.type == QLatin1String("others");
}

/** Where the parts of a row lie. */
struct TrackRowLayout
{
    QRect left, arrow, right;
    QRect play, fileName, expand;
    QRect warning, name, more;
    QRect leftWave, rightWave;
    QRect leftInfo, rightInfo;
};

TrackRowLayout layoutTrackRow(const QRect &row, const Instrument &track);
int trackRowHeight(const Instrument &track);

} // namespace cadro
