#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

#include <functional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace cadro {

// The cards of the screens that walk a queue of sessions (batch import, bounce page).

inline const QColor completedGreen = QColor::fromRgb(0x4C, 0xAF, 0x50);
inline const QColor failedRed = QColor::fromRgb(0xE5, 0x39, 0x35);

/** `color` at `opacity` of its own alpha, as a style sheet's rgba(). */
QString cssRgba(const QColor &color, double opacity = 1.0);

/** A transparent label of `size` pixels in `color`, bold or not. */
QLabel *cardText(const QString &value, int size, const QColor &color, QWidget *parent, bool bold = false);

/** A round badge with a text (a number or a sign) on `fill`. */
QLabel *cardBadge(const QString &value, const QColor &fill, QWidget *parent);

/** A card a click anywhere on opens or closes. */
class WalkCardFrame : public QFrame
{
public:
    std::function<void()> onClicked;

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
    QColor labelColor;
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
 * "cardState" property): coloured by `tone`, a click runs `onClicked`; the badge is a tick, a
 * spinner, the position or a "!".
 */
WalkCard walkCard(int position, WalkCardTone tone, int cardState, std::function<void()> onClicked);

/** The label of a tone ("Completed", "Active"...) as a chip; null for a waiting card. */
/** The arrow at a card's end: up while the card is open, down while it is closed. */
QLabel *walkCardChevron(bool open, QWidget *parent);

QLabel *walkCardChip(const WalkCardLook &look, QWidget *parent);

} // namespace cadro
