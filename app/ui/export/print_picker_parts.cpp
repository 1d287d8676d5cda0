#include "ui/export/print_picker_parts.h"

#include "ui/controls/text_label.h"
#include "state/print_track_picker_state.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QToolButton>

#include <cmath>

namespace cadro {

namespace {

double luminance(const QColor &colour)
{
    const auto channel = [](double value) { return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// Black or white, whichever reads better on the chip: equal contrast with both lies at 0.179.
QString textOn(const QColor &fill)
{
    return luminance(fill) > 0.179 ? QStringLiteral("black") : QStringLiteral("white");
}

// What is left of a long name: its first and last letters around the ellipsis.
const QString shortestName = QStringLiteral("Abc\u2026xyz");

} // namespace

NameChip::NameChip(const QString &name, Argb color, std::function<void()> onPress, QWidget *parent)
    : QLabel(name, parent)
    , _name(name)
    , _onPress(std::move(onPress))
{
    setTextFormat(Qt::PlainText);
    setObjectName(QStringLiteral("nameChip"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    const QColor fill = QColor::fromRgba(color);
    setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; padding: 3px 10px; font-size: 12px; }")
                      .arg(textOn(fill), fill.name(QColor::HexArgb)));
}

QSize NameChip::sizeHint() const
{
    QSize hint = QLabel::sizeHint();
    hint.rwidth() += fontMetrics().horizontalAdvance(_name) - fontMetrics().horizontalAdvance(text());
    return hint;
}

QSize NameChip::minimumSizeHint() const
{
    QSize hint = sizeHint();
    hint.rwidth() -= std::max(0, fontMetrics().horizontalAdvance(_name) - fontMetrics().horizontalAdvance(shortestName));
    return hint;
}

void NameChip::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (_onPress)
        _onPress();
}

void NameChip::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    const QString shown = fontMetrics().elidedText(_name, Qt::ElideMiddle, contentsRect().width());
    setText(shown);
    setToolTip(shown == _name ? QString() : plainToolTip(_name));
}

bool shiftHeld()
{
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

QToolButton *foldArrow(bool open, QWidget *parent, std::function<void()> onTap)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("foldArrow"));
    showFolded(button, open);
    button->setStyleSheet(QStringLiteral("QToolButton { color: white; background: transparent; border: none; font-size: 14px; }"));
    QObject::connect(button, &QToolButton::clicked, button, [onTap] { onTap(); });
    return button;
}

void showFolded(QToolButton *arrow, bool open)
{
    arrow->setText(open ? QStringLiteral("\u25BE") : QStringLiteral("\u25B8"));
}

QWidget *headerBox(QWidget *parent, const char *name)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setFixedHeight(StickyHeadersListScreenState::headerHeight);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#%1 { background: #2a2e34; border-radius: 6px; }").arg(QString::fromLatin1(name)));
    return box;
}

} // namespace cadro
