#pragma once

#include "ui/controls/app_colors.h"
#include "ui/controls/app_icons.h"

#include <QColor>
#include <QFrame>
#include <QString>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace cadro {

// The cards of the screens that walk a queue of sessions (batch import, bounce page).


/** `color` at `opacity` of its own alpha, as a style sheet's rgba(). */
QString cssRgba(const QColor &color, double opacity = 1.0);

/** A transparent label of `size` pixels in `color`, bold or not. */
QLabel *cardText(const QString &value, int size, const QColor &color, QWidget *parent, bool bold = false);

/** A round badge with a text (a number or a sign) on `fill`. */
QLabel *cardBadge(const QString &value, const QColor &fill, QWidget *parent);
/** A round badge with one of the app's icons, in white, on `fill`. */
QLabel *cardBadge(AppIcon icon, const QColor &fill, QWidget *parent);

/** The secondary words of a card (a count and a route, a step's description): readable on every card's tint. */
inline const QColor cardSecondaryText = whiteAt(0.75);

/** Where a step or a print stands, as the small mark at the start of its row shows it. */
enum class WalkMark { done, failed, waiting };

/** The mark of a step's or a print's row: a tick, a "!" in a circle or an empty circle, each in its colour. */
QLabel *walkMark(WalkMark mark, QWidget *parent);

/** A card a click anywhere on opens or closes: a release of the left button on it emits `clicked`. */
class WalkCardFrame : public QFrame
{
    Q_OBJECT
public:
    using QFrame::QFrame;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

/** Where a session of the walk stands, as its card shows it. */
enum class WalkCardTone { completed, opening, active, failed, waiting };

struct WalkCardLook
{
    QString background;
    QString border;
    QString label;
    /** The fill of the label's chip and of the badge, deep enough for white words. */
    QColor chipFill;
};

WalkCardLook walkCardLook(WalkCardTone tone);

/** A card's frame and the row at its head, which starts with the badge of its tone. */
struct WalkCard
{
    WalkCardFrame *frame;
    QVBoxLayout *column;
    QHBoxLayout *head;
};

/**
 * The card of the session at `position` ("sessionCard<position>", its screen's own state in the
 * "cardState" property): coloured by `tone`; the badge is a tick, a spinner, the position or a "!".
 */
WalkCard walkCard(int position, WalkCardTone tone, int cardState);

/** The arrow at a card's end: up while the card is open, down while it is closed. */
QLabel *walkCardChevron(bool open, QWidget *parent);

/** The label of a tone ("Completed", "Active"...) as a chip; null for a waiting card. */
QLabel *walkCardChip(const WalkCardLook &look, QWidget *parent);

} // namespace cadro
