#include "ui/export/print_picker_parts.h"

#include "ui/controls/text_label.h"
#include "ui/export/print_track_picker_state.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QToolButton>

namespace cadro {

NameChip::NameChip(const QString &name, Argb color, std::function<void()> onPress, QWidget *parent)
    : QLabel(name, parent)
    , _onPress(std::move(onPress))
{
    setTextFormat(Qt::PlainText);
    setObjectName(QStringLiteral("nameChip"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    const QColor fill = QColor::fromRgba(color);
    setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; padding: 3px 10px; font-size: 12px; }")
                      .arg(fill.lightnessF() > 0.6 ? QStringLiteral("black") : QStringLiteral("white"), fill.name(QColor::HexArgb)));
}

void NameChip::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (_onPress)
        _onPress();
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
