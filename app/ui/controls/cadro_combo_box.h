#pragma once

#include <QComboBox>

namespace cadro {

/** The app's drop-down: a field of the app's look with its chevron inside. */
class CadroComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit CadroComboBox(QWidget *parent = nullptr);
};

} // namespace cadro
