#pragma once

#include <QColor>

namespace cadro {

/** The translucent fill of panels, selected tabs, buttons and dialog surfaces. */
inline const QColor overlayColor = QColor::fromRgbF(0, 0, 0, 0.2f);

/** The application's background colour. */
inline const QColor appColor = QColor::fromRgba(0xFF212429);
/** The accent: primary buttons, ticked boxes, selected round buttons. */
inline const QColor accentColor = QColor::fromRgba(0xFFFF4402);

/** White at the given opacity (0..1), the usual text and border colour. */
inline QColor whiteAt(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}
inline QColor blackAt(double opacity)
{
    return QColor::fromRgbF(0, 0, 0, float(opacity));
}

} // namespace cadro
