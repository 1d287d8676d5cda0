#pragma once

#include "core/import/instrument.h"
#include "flows/import/wave_forms_state.h"

#include <QColor>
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

/**
 * The colours of a row. A marked row keeps the track's colour on its card and is told by an
 * outline around both cards and a light tint on the file's card; every word on either card reads
 * at 4.5:1 or more, marked or not, the sample-rate warning included.
 */
struct TrackRowColors
{
    QColor leftFill;
    QColor leftText;
    /** The sample rate that differs from the session's. */
    QColor warningText;
    QColor rightFill;
    QColor rightText;
    /** Invisible (alpha 0) while the row is not marked. */
    QColor markOutline;
};
TrackRowColors trackRowColors(const Instrument &track);

/** Paints the row of `track` into `rect`: both cards, their controls, the waveforms and the information lines. */
void paintTrackRow(QPainter &painter, const QRect &rect, const Instrument &track, const TrackRowPaintContext &context);

} // namespace cadro
