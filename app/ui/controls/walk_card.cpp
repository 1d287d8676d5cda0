/*
 * Builds status cards and the small parts shown on them. walkCardLook maps a tone to a background,
 * border, chip text and chip fill. walkCard uses that look to make a WalkCardFrame styled through
 * its own object name, with a column layout and a head row that already holds a badge for the
 * tone; it returns all three so the caller can add the rest. walkCardChip and walkCardChevron give
 * optional head parts, and walkMark gives a small status icon. Colours reach the style sheets
 * through cssRgba.
 */
#include "ui/controls/walk_card.h"

#include "ui/controls/app_colors.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/spinner.h"
#include "ui/controls/text_label.h"
#include "ui/controls/tinted_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <utility>

namespace cadro {

QString cssRgba(const QColor &color, double opacity)
{
    // Multiplies the colour's own alpha by opacity: an opaque colour at 0.3 gives alpha 0.3, and a
    // colour already at 0.5 gives 0.15.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF() * opacity);
}

QLabel *cardText(const QString &value, int size, const QColor &color, QWidget *parent, bool bold)
{
    auto *label = plainLabel(value, parent);
    // Weight 600 when bold, 400 otherwise; the colour's alpha carries into the style.
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
                             .arg(cssRgba(color))
                             .arg(size)
                             .arg(bold ? 600 : 400));
    return label;
}

namespace {
constexpr int badgeSize = 28;
constexpr int badgeIconPixels = 14;
constexpr int markPixels = 14;

// Shared by both cardBadge overloads and the opening card's spinner badge; a radius of half the
// side makes a 28-point circle.
QLabel *badgeFrame(const QColor &fill, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("badge"));
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(badgeSize, badgeSize);
    label->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: %2px; font-size: 12px;")
                             .arg(cssRgba(fill))
                             .arg(badgeSize / 2));
    return label;
}
} // namespace

QLabel *cardBadge(const QString &value, const QColor &fill, QWidget *parent)
{
    QLabel *label = badgeFrame(fill, parent);
    // The text is set as plain text, so a value is never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(value);
    return label;
}

QLabel *cardBadge(AppIcon icon, const QColor &fill, QWidget *parent)
{
    QLabel *label = badgeFrame(fill, parent);
    label->setPixmap(tintedIcon(appIcon(icon), badgeIconPixels, Qt::white, label->devicePixelRatioF()));
    return label;
}

QLabel *walkMark(WalkMark mark, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("walkMark"));
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    label->setFixedWidth(markPixels);
    label->setAlignment(Qt::AlignCenter);
    // Any mark other than done and failed falls through to the faint circle, including a value
    // outside the enum.
    const auto [icon, color] = [mark]() -> std::pair<AppIcon, QColor> {
        switch (mark) {
        case WalkMark::done: return {AppIcon::check, completedMark};
        case WalkMark::failed: return {AppIcon::alertCircle, failureTextColor};
        case WalkMark::waiting: break;
        }
        return {AppIcon::circle, whiteAt(0.6)};
    }();
    label->setPixmap(tintedIcon(appIcon(icon), markPixels, color, label->devicePixelRatioF()));
    // The mark's enum value is stored on the label as an int property.
    label->setProperty("mark", int(mark));
    return label;
}

void WalkCardFrame::mouseReleaseEvent(QMouseEvent *event)
{
    // The click fires on release only while the pointer is still inside, so a press dragged off
    // the card does not count.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

WalkCardLook walkCardLook(WalkCardTone tone)
{
    // Each look lists background, border, chip label and chip fill in that order.
    switch (tone) {
    case WalkCardTone::completed:
        return {cssRgba(completedGreen, 0.2), cssRgba(completedGreen), QStringLiteral("Completed"), completedFill};
    case WalkCardTone::opening:
        return {cssRgba(accentColor, 0.5), cssRgba(accentColor), QStringLiteral("Opening..."), accentFill};
    case WalkCardTone::active:
        return {cssRgba(accentColor, 0.3), cssRgba(accentColor), QStringLiteral("Active"), accentFill};
    case WalkCardTone::failed:
        return {cssRgba(failedRed, 0.2), cssRgba(failedRed), QStringLiteral("Failed"), failedFill};
    case WalkCardTone::waiting:
        break;
    }
    // Reached for waiting and for any value outside the enum: no border, no label and an invalid
    // fill, which walkCard and walkCardChip treat as none.
    return {cssRgba(blackAt(0.1)), QString(), QString(), QColor()};
}

WalkCard walkCard(int position, WalkCardTone tone, int cardState)
{
    const WalkCardLook look = walkCardLook(tone);
    auto *card = new WalkCardFrame;
    // The id selector below targets this name, so the style reaches only the card and not its
    // child labels.
    card->setObjectName(QStringLiteral("sessionCard%1").arg(position));
    card->setProperty("cardState", cardState);
    // A card without a border keeps the border's room, so its content lines up with the other cards'.
    const QString border = look.border.isEmpty() ? QStringLiteral("transparent") : look.border;
    card->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                            .arg(card->objectName(), look.background, border));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    switch (tone) {
    case WalkCardTone::completed:
        head->addWidget(cardBadge(AppIcon::check, look.chipFill, card));
        break;
    case WalkCardTone::opening: {
        // A white spinner on the accent's disc: the accent's own arc would fade into the card's tint.
        QLabel *badge = badgeFrame(look.chipFill, card);
        auto *inside = new QHBoxLayout(badge);
        inside->setContentsMargins(0, 0, 0, 0);
        auto *spinner = new Spinner(16, badge);
        spinner->setObjectName(QStringLiteral("cardSpinner"));
        spinner->setColors(Qt::white, whiteAt(0.3));
        inside->addWidget(spinner, 0, Qt::AlignCenter);
        head->addWidget(badge);
        break;
    }
    case WalkCardTone::active:
        // Active and waiting badges show a number counted from 1: position 0 shows 1.
        head->addWidget(cardBadge(QString::number(position + 1), look.chipFill, card));
        break;
    case WalkCardTone::failed:
        head->addWidget(cardBadge(QStringLiteral("!"), look.chipFill, card));
        break;
    case WalkCardTone::waiting:
        // The waiting look has no chip fill, so its badge takes a faint white.
        head->addWidget(cardBadge(QString::number(position + 1), whiteAt(0.24), card));
        break;
    }
    // The head is not yet added to the column; the caller places it and fills both.
    return {card, column, head};
}

namespace {
constexpr int chipHeight = 18;
} // namespace

QLabel *walkCardChevron(bool open, QWidget *parent)
{
    auto *arrow = new QLabel(parent);
    arrow->setObjectName(QStringLiteral("cardChevron"));
    arrow->setStyleSheet(QStringLiteral("background: transparent;"));
    // An open card shows the up chevron, a closed one the down chevron.
    arrow->setPixmap(tintedIcon(appIcon(open ? AppIcon::chevronUp : AppIcon::chevronDown), 14, whiteAt(0.7), arrow->devicePixelRatioF()));
    return arrow;
}

QLabel *walkCardChip(const WalkCardLook &look, QWidget *parent)
{
    // Waiting has an empty label and so gets no chip; callers receive null.
    if (look.label.isEmpty())
        return nullptr;
    QLabel *chip = cardText(look.label, 11, Qt::white, parent, true);
    chip->setObjectName(QStringLiteral("cardLabel"));
    // The chip's rules are added after cardText's style so its colour, size and weight stay. The
    // 9-point radius is half the 18-point height, which makes a pill.
    chip->setStyleSheet(chip->styleSheet()
                        + QStringLiteral("background: %1; border-radius: 9px; padding: 0 8px;").arg(cssRgba(look.chipFill)));
    // One size on every card, whatever the row around it: a chip stretched to a two-line head
    // would stand taller on one screen than on the other.
    chip->setAlignment(Qt::AlignCenter);
    chip->setFixedHeight(chipHeight);
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

} // namespace cadro
