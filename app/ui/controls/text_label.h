#pragma once

#include <QLabel>

namespace cadro {

/**
 * A label that shows `text` as it stands. Names and messages that come from outside (sessions,
 * tracks, files, prints, projects, peers' errors) go through it: a QLabel left to guess would
 * draw `<h1>Mix` as a heading or load an `<img>`.
 */
QLabel *plainLabel(const QString &text = {}, QWidget *parent = nullptr);

/** A tool tip that shows `text` as it stands (Qt takes anything that looks like markup for it). */
QString plainToolTip(const QString &text);

/** A transparent label of white text at `opacity`, `sizePx` pixels high, bold or not: the dialogs' text. */
QLabel *whiteLabel(const QString &text, QWidget *parent, int sizePx = 13, double opacity = 0.85, bool bold = false);

} // namespace cadro
