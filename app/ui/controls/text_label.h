#pragma once

#include <QLabel>

namespace cadro {

/** A transparent label of white text at `opacity`, `sizePx` pixels high, bold or not: the dialogs' text. */
QLabel *whiteLabel(const QString &text, QWidget *parent, int sizePx = 13, double opacity = 0.85, bool bold = false);

} // namespace cadro
