#pragma once

#include <QColor>

namespace cadro {

/** The translucent fill of panels, selected tabs, buttons and dialog surfaces. */
inline const QColor overlayColor = QColor::fromRgbF(0, 0, 0, 0.2f);

/** The application's background colour. */
inline const QColor appColor = QColor::fromRgba(0xFF212429);
/** The accent: primary buttons, ticked boxes, selected round buttons. */
inline const QColor accentColor = QColor::fromRgba(0xFFFF4402);

/** A failure's words on the dark screens: a red light enough to read there. */
inline const QColor failureTextColor = QColor::fromRgba(0xFFFF6B6B);

/** White at the given opacity (0..1), the usual text and border colour. */
inline QColor whiteAt(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}
inline QColor blackAt(double opacity)
{
    return QColor::fromRgbF(0, 0, 0, float(opacity));
}

/** `color` laid over the opaque `behind`. */
QColor composedOver(const QColor &color, const QColor &behind);

/** The WCAG relative luminance of an opaque colour (0 black .. 1 white). */
double relativeLuminance(const QColor &color);

/** The WCAG contrast ratio of two opaque colours (1 .. 21). */
double contrastRatio(const QColor &a, const QColor &b);

/**
 * Text for a title on a fill of any colour (a category's, a track's): white or black,
 * whichever reads better on it.
 */
QColor readableTextOn(const QColor &fill);

} // namespace cadro
