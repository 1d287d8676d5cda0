#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QMargins>

#include <optional>

namespace cadro {

/** Declared in this order; `danger` is there for completeness, no screen uses it. */
enum class CadroTextButtonVariant { primary, secondary, disabled, danger, ghost };

/** Declared in this order; `wide` and `lgFit` are there for completeness, no screen uses them. */
enum class Sizes { sm, md, wide, lg, lgFit };

/** The box of one size; no width means the width follows the content. */
struct Dimensions
{
    int height = 0;
    std::optional<int> width;
};

Dimensions dimensionsOf(Sizes size);
int labelFontSize(Sizes size);

struct CadroTextButtonLook
{
    QColor fill;
    QColor border; ///< transparent when there is none
    double borderWidth = 0;
    QColor label;
    QColor pressedFill;
};

CadroTextButtonLook lookOf(CadroTextButtonVariant variant);

/**
 * The app's text button: fixed looks and sizes, rounded with radius 22. A click (or Space while
 * it has the focus) emits `clicked`; the disabled look is a disabled button and emits nothing.
 */
class CadroTextButton : public QAbstractButton
{
    Q_OBJECT
public:
    CadroTextButton(CadroTextButtonVariant variant, Sizes size, QString text, QWidget *parent = nullptr);

    void setLeadingIcon(const QIcon &icon);
    void setTrailingIcon(const QIcon &icon);
    void setPadding(const QMargins &padding);

    CadroTextButtonVariant variant() const { return _variant; }
    /** The colour it paints its text in. */
    QColor labelColor() const { return lookOf(_variant).label; }
    Sizes buttonSize() const { return _size; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int contentWidth() const;

    CadroTextButtonVariant _variant;
    Sizes _size;
    QIcon _leadingIcon;
    QIcon _trailingIcon;
    QMargins _padding;
    /** The label's width for `_measuredText`: layouts ask for the hint far more often than it changes. */
    mutable std::optional<int> _textWidth;
    mutable QString _measuredText;
};

} // namespace cadro
