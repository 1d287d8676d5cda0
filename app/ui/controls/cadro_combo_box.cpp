/*
 * A QComboBox given the shared field height and combo-box style sheet, chevron inside its box.
 */
#include "ui/controls/cadro_combo_box.h"

#include "ui/controls/cadro_style.h"

#include <QAbstractItemView>

namespace cadro {

CadroComboBox::CadroComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(cadroStyle::fieldHeight);
    setStyleSheet(cadroStyle::comboBox());
}

} // namespace cadro
