#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

#include <vector>

class QWidget;

namespace cadro::test {

/** A text a widget drew, with where it landed (in the widget's coordinates) and its font. */
struct PaintedText
{
    QString text;
    QRectF place;
    QFont font;
};

/**
 * What `widget` draws as text when it paints itself (children left out), in drawing order: for
 * screens that paint their rows themselves, where no label tells what is shown.
 */
std::vector<PaintedText> paintedTexts(QWidget &widget);

} // namespace cadro::test
