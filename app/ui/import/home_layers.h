#pragma once

#include <QString>

#include <vector>

class QLabel;
class QWidget;

namespace cadro {

class HomeState;

/** A line of the home screen: centred, white at `opacity`, its text also its object name. */
QLabel *homeLabel(const QString &text, int pixelSize, double opacity, QWidget *parent, bool bold = false);

/**
 * The empty workspace's skeleton in `body`: placeholder rows of an imported and a processed box,
 * each row also put in `rows`, top to bottom.
 */
QWidget *buildHomeSkeleton(QWidget *body, std::vector<QWidget *> &rows);

/** Where the first `count` placeholder rows end, from the top of the skeleton. */
int placeholderRowsBottom(int count);

/** The badge at the top of `body` while dropped files are read; hidden at first. */
QWidget *buildReadingBadge(QWidget *body);

/** The card that asks to refresh the routing once the DAW's session has changed, over all of `screen`. */
QWidget *buildSessionChangedCover(QWidget *screen, HomeState &state);

} // namespace cadro
