#pragma once

#include <QStringList>

class QWidget;

namespace cadro::test {

/**
 * Where `root` draws a kind of control otherwise than the app's shared one, one line per
 * fault, empty when all match: a drop-down that is not the app's, a tab row not of the app's
 * look (or with a line drawn across it), a dialog action ("Cancel", "Confirm", "Save"...) that is not the
 * app's pill button in a dialog button row, or buttons of one such row of different sizes.
 */
QStringList mismatchedControls(const QWidget &root);

} // namespace cadro::test
