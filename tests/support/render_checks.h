#pragma once

#include <QColor>
#include <QStringList>

#include <functional>

class QImage;
class QRect;
class QWidget;

namespace cadro::test {

/**
 * What a user could not read on `root` as it is shown, one line per fault, empty when all is well:
 * - a label's or button's text wider (or, wrapped, taller) than its rectangle, a character the
 *   widget's font has no glyph for (drawn as a box), or two visible widgets of one layout that overlap;
 * - text shortened with "…" although its widget could show it whole, or with no tool tip that
 *   shows it whole; a field that shows the end of its text, its start scrolled away;
 * - text running past the edge of a widget it sits in (which cuts it), or partly under a widget
 *   drawn after it; a drop-down's entry and arrow alike;
 * - a widget reaching outside the window, or a menu or window it opened lying outside it;
 * - text whose contrast against what is drawn behind it is under 4.5:1 (3:1 for large text), its
 *   colour taken from the palette or the style sheet (widgets that paint their own text are left out);
 * - a horizontal scroll bar, or a scroll bar left in the platform's look by the style sheets.
 * Widgets wholly under a later one (behind a dialog's barrier, a veil) are not meant to be read and
 * are left out of the text checks. `root` stands on the app colour where nothing else is drawn.
 */
QStringList unreadableParts(const QWidget &root);

/** The texts of the visible labels and buttons under `root` (plain, in creation order). */
QStringList shownTexts(const QWidget &root);

/**
 * The colour seen most often in `area` of `picture`, opaque (what is drawn behind words there);
 * the pixels `leftOut` picks count only when nothing else is there. Invalid when `area` lies
 * outside the picture.
 */
QColor mostSeenColour(const QImage &picture, const QRect &area, const std::function<bool(QRgb)> &leftOut = {});

} // namespace cadro::test
