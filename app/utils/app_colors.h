#pragma once

#include <QColor>

namespace cadro {

/** The translucent fill of panels, selected tabs, buttons and dialog surfaces. */
inline const QColor overlayColor = QColor::fromRgbF(0, 0, 0, 0.2f);

} // namespace cadro
