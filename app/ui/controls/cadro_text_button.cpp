/*
 * Draws a pill-shaped button in one of five looks and five sizes, with optional 12-point icons
 * before and after the label. dimensionsOf, labelFontSize and lookOf turn the enums into measures
 * and colours. sizeHint and paintEvent both use contentWidth, which caches the label's width until
 * the text, font or style changes. Changing an icon or the padding calls updateGeometry, so
 * layouts ask for the hint again, and update, so the button repaints.
 */
#include "ui/controls/cadro_text_button.h"

#include "ui/controls/app_colors.h"
#include "ui/controls/tinted_icon.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace cadro {

namespace {
constexpr int buttonRadius = 22;
constexpr int buttonIconPixels = 12;
constexpr int trailingGap = 5;
constexpr int horizontalInset = 12;
} // namespace

Dimensions dimensionsOf(Sizes size)
{
    switch (size) {
    case Sizes::sm:
        return {25, std::nullopt};
    case Sizes::md:
        return {35, std::nullopt};
    case Sizes::wide:
        return {35, 150};
    case Sizes::lg:
        return {40, 200};
    case Sizes::lgFit:
        return {40, std::nullopt};
    }
    // Reached only by a value outside the enum, such as a cast integer; it falls back to the md
    // box.
    return {35, std::nullopt};
}

int labelFontSize(Sizes size)
{
    switch (size) {
    case Sizes::sm:
        return 12;
    case Sizes::lg:
        return 16;
    // md, wide and lgFit all use 13.
    default:
        return 13;
    }
}

CadroTextButtonLook lookOf(CadroTextButtonVariant variant)
{
    // Only the three outlined looks reach the end of the switch; primary and danger return early
    // with a darker pressed fill.
    CadroTextButtonLook look;
    switch (variant) {
    // White on the deeper accent: on the accent itself it would read at 3.5:1 only.
    case CadroTextButtonVariant::primary:
        return {accentFill, Qt::transparent, 0, Qt::white, accentFillPressed};
    // The quiet looks keep their outline and label clearly readable on the panels' greys too.
    case CadroTextButtonVariant::secondary:
        look = {blackAt(0.1), whiteAt(0.22), 1, whiteAt(0.85), {}};
        break;
    case CadroTextButtonVariant::disabled:
        look = {QColor::fromRgba(0x755E5F5F), whiteAt(0.1), 1, whiteAt(0.7), {}};
        break;
    case CadroTextButtonVariant::danger:
        return {failedFill, Qt::transparent, 0, Qt::white, failedFill.darker(115)};
    case CadroTextButtonVariant::ghost:
        look = {appColor, whiteAt(0.22), 1, whiteAt(0.85), {}};
        break;
    }
    // The quiet fills light up when pressed; the ones behind white words deepen instead.
    look.pressedFill = look.fill.lighter(115);
    return look;
}

CadroTextButton::CadroTextButton(CadroTextButtonVariant variant, Sizes size, QString text, QWidget *parent)
    : QAbstractButton(parent)
    , _variant(variant)
    , _size(size)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    QFont label = font();
    // Pixel size, not point size, so the label matches the fixed pixel boxes of dimensionsOf on
    // every screen.
    label.setPixelSize(labelFontSize(size));
    setFont(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The disabled look has no action at all, whatever the caller connected.
    if (_variant == CadroTextButtonVariant::disabled) {
        setEnabled(false);
        setCursor(Qt::ArrowCursor);
    }
}

void CadroTextButton::setLeadingIcon(const QIcon &icon)
{
    _leadingIcon = icon;
    updateGeometry();
    update();
}

void CadroTextButton::setTrailingIcon(const QIcon &icon)
{
    _trailingIcon = icon;
    updateGeometry();
    update();
}

void CadroTextButton::setPadding(const QMargins &padding)
{
    _padding = padding;
    updateGeometry();
    update();
}

void CadroTextButton::changeEvent(QEvent *event)
{
    // A font or style change alters the text's advance, so the cached width is dropped.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        _textWidth.reset();
    QAbstractButton::changeEvent(event);
}

int CadroTextButton::contentWidth() const
{
    // Also remeasured when the text differs from the text last measured, since setText is not
    // overridden and cannot clear the cache itself.
    if (!_textWidth || _measuredText != text()) {
        _measuredText = text();
        _textWidth = fontMetrics().horizontalAdvance(_measuredText);
    }
    int width = *_textWidth;
    // The leading icon adds 12 + 4 and the trailing one 5 + 12; for a text 50 wide with both
    // icons, the content is 50 + 16 + 17 = 83.
    if (!_leadingIcon.isNull())
        width += buttonIconPixels + 4;
    if (!_trailingIcon.isNull())
        width += trailingGap + buttonIconPixels;
    return width;
}

QSize CadroTextButton::sizeHint() const
{
    const Dimensions box = dimensionsOf(_size);
    // Sizes with a fixed width ignore the content and the side padding; otherwise, for an md
    // button holding the 83-wide content above, the width is 83 + 24 = 107 and the height is 35.
    const int width = box.width.value_or(contentWidth() + 2 * horizontalInset + _padding.left() + _padding.right());
    return {width, box.height + _padding.top() + _padding.bottom()};
}

void CadroTextButton::paintEvent(QPaintEvent *)
{
    const CadroTextButtonLook look = lookOf(_variant);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Inset by half the stroke, for example 0.5 for a 1-point border, so the outline stays inside
    // the widget; looks with no border keep the full rectangle.
    const QRectF box = QRectF(rect()).adjusted(look.borderWidth / 2, look.borderWidth / 2, -look.borderWidth / 2,
                                               -look.borderWidth / 2);
    QPainterPath path;
    path.addRoundedRect(box, buttonRadius, buttonRadius);
    painter.fillPath(path, isDown() ? look.pressedFill : look.fill);
    if (look.borderWidth > 0) {
        painter.setPen(QPen(look.border, look.borderWidth));
        painter.drawPath(path);
    }

    const QRect inner = rect().marginsRemoved(_padding);
    // The content is centred in the padded area: x starts half the content width left of its
    // centre, and the icons and text follow from there.
    int x = inner.center().x() - contentWidth() / 2;
    const int iconTop = inner.center().y() - buttonIconPixels / 2;
    if (!_leadingIcon.isNull()) {
        painter.drawPixmap(QRect(x, iconTop, buttonIconPixels, buttonIconPixels), tintedIcon(_leadingIcon, buttonIconPixels, whiteAt(0.7), devicePixelRatioF()));
        x += buttonIconPixels + 4;
    }
    painter.setPen(look.label);
    painter.setFont(font());
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // The text is drawn left-aligned in a box exactly its own width, so it lines up with the icons
    // placed around it.
    painter.drawText(QRect(x, inner.top(), textWidth, inner.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    x += textWidth;
    if (!_trailingIcon.isNull())
        painter.drawPixmap(QRect(x + trailingGap, iconTop, buttonIconPixels, buttonIconPixels),
                           tintedIcon(_trailingIcon, buttonIconPixels, whiteAt(0.7), devicePixelRatioF()));
}

} // namespace cadro
