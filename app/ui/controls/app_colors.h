#pragma once

#include <QColor>

namespace cadro {

/** The translucent fill of panels, selected tabs, buttons and dialog surfaces. */
inline const QColor overlayColor = QColor::fromRgbF(0, 0, 0, 0.2f);

/** The application's background colour. */
inline const QColor appColor = QColor::fromRgba(0xFF212429);
/** The accent: tints, borders, ticked boxes, spinners, the drop line. */
inline const QColor accentColor = QColor::fromRgba(0xFFFF4402);
/**
 * The accent behind white words (primary buttons, chips, badges, the chosen round tab, a hovered
 * tile): a little deeper, so white reads on it at 4.65:1.
 */
inline const QColor accentFill = QColor::fromRgba(0xFFD93800);
/** `accentFill` while pressed: deeper still, never lighter, so the words stay readable. */
inline const QColor accentFillPressed = QColor::fromRgba(0xFFC23200);
/** The far end of the accent's gradient buttons, an amber as deep as `accentFill` for white words. */
inline const QColor accentGradientEnd = QColor::fromRgba(0xFFC74F00);
/** The accent as words on the dark panels and screens: a little lighter, 4.7:1 on the lightest of them. */
inline const QColor accentText = QColor::fromRgba(0xFFFF6A33);

/** Finished: the tints and borders of finished cards. */
inline const QColor completedGreen = QColor::fromRgb(0x4C, 0xAF, 0x50);
/** Finished behind white words and marks (chips, badges): 5.1:1. */
inline const QColor completedFill = QColor::fromRgba(0xFF2E7D32);
/** Finished as a mark or words on the dark screens and on any card's tint. */
inline const QColor completedMark = QColor::fromRgba(0xFF81C784);
/** Failed: the tints and borders of failed cards. */
inline const QColor failedRed = QColor::fromRgb(0xE5, 0x39, 0x35);
/** Failed behind white words (chips, badges, snack bars): 5.0:1. */
inline const QColor failedFill = QColor::fromRgba(0xFFD32F2F);
/** A failure's words on the dark screens: a red light enough to read there, also on a failed card's tint. */
inline const QColor failureTextColor = QColor::fromRgba(0xFFFF6B6B);
/** Uploading behind white words: 4.6:1. */
inline const QColor uploadingFill = QColor::fromRgba(0xFF1976D2);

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
