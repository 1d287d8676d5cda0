#pragma once

#include "core/import/instrument.h"
#include "flows/import/wave_forms_state.h"

#include <QFont>
#include <QRect>

class QPainter;

namespace cadro {

/** What a row's picture depends on besides its track. */
struct TrackRowPaintContext
{
    /** The file name's box follows the window's width. */
    int windowWidth = 0;
    /** Where the followed preview plays, 0 to 100. */
    double playPosition = 0;
    const TrackInfoContext *info = nullptr;
};

/**
 * The file name and the track's name as the row shows them, each in its area: whole, or shortened
 * in the middle, which keeps the start and the end where names of one session differ most.
 */
struct TrackRowNames
{
    QString fileName;
    QRect fileNameArea;
    QString name;   // empty for a silent track, which has no right card
    QRect nameArea;
};
TrackRowNames trackRowNames(const QRect &rect, const Instrument &track, const QFont &base, int windowWidth);
QFont trackFileNameFont(const QFont &base);
QFont trackNameFont(const QFont &base);

/** Paints the row of `track` into `rect`: both cards, their controls, the waveforms and the information lines. */
void paintTrackRow(QPainter &painter, const QRect &rect, const Instrument &track, const TrackRowPaintContext &context);

} // namespace cadro
