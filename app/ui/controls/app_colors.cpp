/*
 * Implements the WCAG contrast arithmetic behind the colour constants: sRGB channels are
 * linearised and weighted into a relative luminance, and two luminances give a ratio from 1 to 21.
 * readableTextOn first composes a possibly translucent fill over the app background, then picks
 * white or black, whichever contrasts more.
 */
#include "ui/controls/app_colors.h"

#include <algorithm>
#include <cmath>

namespace cadro {

namespace {

double linear(double channel)
{
    // sRGB decoding: a straight line up to 0.04045 and the 2.4 power curve above it. For example,
    // 1.0 → 1.0 and 0.5 → about 0.214.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

QColor composedOver(const QColor &color, const QColor &behind)
{
    // Only the front colour's alpha is used. `behind` is treated as opaque, and the result is
    // opaque.
    const double a = color.alphaF();
    return QColor::fromRgbF(float(color.redF() * a + behind.redF() * (1 - a)), float(color.greenF() * a + behind.greenF() * (1 - a)),
                            float(color.blueF() * a + behind.blueF() * (1 - a)));
}

double relativeLuminance(const QColor &color)
{
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The lighter luminance over the darker, each plus 0.05: white on black gives 1.05 / 0.05 =
    // 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableTextOn(const QColor &fill)
{
    const QColor opaque = composedOver(fill, appColor);
    // Pure black and white: whichever is better reads at 4.58:1 or more on any opaque colour.
    const QColor dark(Qt::black);
    // A tie goes to white.
    return contrastRatio(Qt::white, opaque) >= contrastRatio(dark, opaque) ? QColor(Qt::white) : dark;
}

} // namespace cadro
