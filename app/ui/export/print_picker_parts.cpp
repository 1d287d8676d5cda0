/*
 * Building blocks of the track picker: a coloured name chip that shortens its name in the middle
 * as it is squeezed, helpers for white text, fold arrows and header boxes, and a Shift check for
 * range selection. The chip keeps its full name apart from the text it shows, so its size hints
 * and tool tip are worked from the full name while the label shows the shortened one.
 */
#include "ui/export/print_picker_parts.h"

#include "flows/export/print_track_picker_state.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/text_label.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QToolButton>

#include <cmath>

namespace cadro {

namespace {

// What is left of a long name: its first and last letters around the ellipsis.
const QString shortestName = QStringLiteral("Abc\u2026xyz");

} // namespace

NameChip::NameChip(const QString &name, Argb color, QWidget *parent)
    : QLabel(name, parent)
    , _name(name)
{
    // Plain text, so a name holding markup is shown as typed.
    setTextFormat(Qt::PlainText);
    setObjectName(QStringLiteral("nameChip"));
    setCursor(Qt::PointingHandCursor);
    // Maximum lets the layout shrink the chip down to minimumSizeHint but never widen it past
    // sizeHint.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    const QColor fill = QColor::fromRgba(color);
    setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; padding: 3px 10px; font-size: 12px; }")
                      .arg(readableTextOn(fill).name(QColor::HexArgb), fill.name(QColor::HexArgb)));
}

QSize NameChip::sizeHint() const
{
    QSize hint = QLabel::sizeHint();
    // QLabel's hint follows the shown, possibly shortened text; the width gap to the full name is
    // added back. Example: shown 120 px, full 200 px, label hint 140 → 220.
    hint.rwidth() += fontMetrics().horizontalAdvance(_name) - fontMetrics().horizontalAdvance(text());
    return hint;
}

QSize NameChip::minimumSizeHint() const
{
    QSize hint = sizeHint();
    // Subtracts what the full name needs beyond the shortest form; a name narrower than that gives
    // nothing up. Continuing the example with the short form at 60 px: 220 − 140 = 80.
    hint.rwidth() -= std::max(0, fontMetrics().horizontalAdvance(_name) - fontMetrics().horizontalAdvance(shortestName));
    return hint;
}

void NameChip::mousePressEvent(QMouseEvent *event)
{
    // Accepted so the press stays with the chip and does not reach the row beneath.
    event->accept();
    emit pressed();
}

void NameChip::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // Shortened again at each resize to the room inside the margins; the tool tip appears only
    // when something was cut.
    const QString shown = fontMetrics().elidedText(_name, Qt::ElideMiddle, contentsRect().width());
    setText(shown);
    setToolTip(shown == _name ? QString() : plainToolTip(_name));
}

bool shiftHeld()
{
    // Read at the moment of the call, so it reflects the keys held during the click being handled.
    return QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
}

QLabel *pickerText(const QString &text, QWidget *parent, int size, bool bold)
{
    auto *label = plainLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: white; font-size: %1px; background: transparent;%2")
                             .arg(size)
                             .arg(bold ? QStringLiteral(" font-weight: 600;") : QString()));
    return label;
}

QToolButton *foldArrow(bool open, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("foldArrow"));
    showFolded(button, open);
    button->setIconSize(QSize(14, 14));
    button->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
    return button;
}

void showFolded(QToolButton *arrow, bool open)
{
    arrow->setIcon(appIcon(open ? AppIcon::chevronDown : AppIcon::chevronRight));
}

QWidget *headerBox(QWidget *parent, const char *name)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setFixedHeight(StickyHeadersListScreenState::headerHeight);
    // Needed for a plain QWidget to paint its style sheet's background.
    box->setAttribute(Qt::WA_StyledBackground);
    // The selector names this box alone, so its children keep their own backgrounds.
    box->setStyleSheet(QStringLiteral("#%1 { background: #2a2e34; border-radius: 6px; }").arg(QString::fromLatin1(name)));
    return box;
}

} // namespace cadro
