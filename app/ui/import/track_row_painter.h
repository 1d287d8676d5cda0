#pragma once

#include "core/import/instrument.h"
#include "ui/import/wave_forms_state.h"

#include <QRect>

class QPainter;

namespace cadro {

/** What a row's picture depends on besides its track. */
struct TrackRowPaintContext
{
    /** The names are cut to the window's width. */
    int windowWidth = 0;
    /** Where the followed preview plays, 0 to 100. */
    double playPosition = 0;
    const TrackInfoContext *info = nullptr;
};

/** Paints the row of `track` into `rect`: both cards, their controls, the waveforms and the information lines. */
void paintTrackRow(QPainter &painter, const QRect &rect, const Instrument &track, const TrackRowPaintContext &context);

} // namespace cadro
