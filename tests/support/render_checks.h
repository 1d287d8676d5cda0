#pragma once

#include <QStringList>

class QWidget;

namespace cadro::test {

/**
 * What a user could not read on `root` as it is shown, one line per fault, empty when all is well:
 * a label's or button's text wider (or, wrapped, taller) than its rectangle, a character the
 * widget's font has no glyph for (drawn as a box), or two visible widgets of one layout that overlap.
 */
QStringList unreadableParts(const QWidget &root);

/** The texts of the visible labels and buttons under `root` (plain, in creation order). */
QStringList shownTexts(const QWidget &root);

} // namespace cadro::test
