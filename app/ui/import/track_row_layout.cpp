// Where the parts of a track row lie: the two cards, their controls, waveforms and information lines.

#include "ui/import/track_row_layout.h"

#include <algorithm>

namespace cadro {

namespace {

// Pixel heights of the controls strip, the waveform band and the information line.
constexpr int stripHeight = 29;
constexpr int waveAreaHeight = 50;
constexpr int infoHeight = 18;

} // namespace

int trackRowHeight(const Instrument &track)
{
    // A card is 4 + 29 + 18 + 6 = 57 px tall. An open row whose track is not pending adds the
    // 50-px wave band, giving 107. The gap then makes the row 65 or 115 px.
    int card = 4 + stripHeight + infoHeight + 6;
    if (track.isopened && !isPendingTrack(track))
        card += waveAreaHeight;
    return card + trackRowGap;
}

TrackRowLayout layoutTrackRow(const QRect &row, const Instrument &track)
{
    TrackRowLayout l;
    // Splits the row into two equal cards with the arrow gap between them. A 600-px row gives
    // cards 284 px wide, with the arrow over x 284–315. Widths clamp at 0 on narrow rows.
    const int cardHeight = row.height() - trackRowGap;
    const int cardWidth = std::max(0, (row.width() - trackArrowGap) / 2);
    l.left = QRect(row.x(), row.y(), cardWidth, cardHeight);
    l.arrow = QRect(l.left.right() + 1, row.y(), trackArrowGap, stripHeight + 4);
    l.right = QRect(l.arrow.right() + 1, row.y(), cardWidth, cardHeight);

    const int stripTop = row.y() + 4;
    l.play = QRect(l.left.x() + 6, stripTop + 2, 24, 24);
    l.expand = QRect(l.left.right() - 30, stripTop + 2, 24, 24);
    l.fileName = QRect(l.play.right() + 6, stripTop, std::max(0, l.expand.left() - l.play.right() - 12), stripHeight);

    l.more = QRect(l.right.right() - 30, stripTop + 2, 24, 24);
    int nameLeft = l.right.x() + 10;
    // Only "others" tracks get the warning rect. For any other track it stays a null `QRect`,
    // which contains no point, so the tool tip test misses it.
    if (isOthersTrack(track)) {
        l.warning = QRect(l.right.x() + 6, stripTop + 2, 22, 24);
        nameLeft = l.warning.right() + 4;
    }
    l.name = QRect(nameLeft, stripTop, std::max(0, l.more.left() - nameLeft - 6), stripHeight);

    const int waveTop = stripTop + stripHeight;
    const bool waveShown = track.isopened && !isPendingTrack(track);
    // Closed or pending rows keep null wave rects. The view's seek test relies on that through
    // `isValid()`, and the info lines move up by the band's height.
    if (waveShown) {
        // The 40-px wave sits centred in the 50-px band, 5 px from its top.
        l.leftWave = QRect(l.left.x() + 8, waveTop + (waveAreaHeight - trackWaveHeight) / 2, l.left.width() - 16, trackWaveHeight);
        l.rightWave = QRect(l.right.x() + 8, l.leftWave.y(), l.right.width() - 16, trackWaveHeight);
    }
    const int infoTop = waveTop + (waveShown ? waveAreaHeight : 0);
    l.leftInfo = QRect(l.left.x() + 10, infoTop, l.left.width() - 20, infoHeight);
    l.rightInfo = QRect(l.right.x() + 10, infoTop, l.right.width() - 20, infoHeight);
    return l;
}

} // namespace cadro
