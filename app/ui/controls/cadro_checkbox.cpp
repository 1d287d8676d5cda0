/*
 * Shows a check box whose tick is only a request: a click emits changeRequested with the opposite
 * of the shown state, and the shown state changes only through setValue. The box starts disabled
 * and enables itself once connectNotify sees a connection to changeRequested.
 */
#include "ui/controls/cadro_checkbox.h"

#include "ui/controls/app_colors.h"
#include "ui/controls/ui_resources.h"

#include <QMetaMethod>

namespace cadro {

CadroCheckbox::CadroCheckbox(bool value, QWidget *parent)
    : QCheckBox(parent)
{
    ensureUiResources();
    setChecked(value);
    // Stays disabled until connectNotify sees a connection; meanwhile the indicator:disabled rule
    // dims its border.
    setEnabled(false);
    setCursor(Qt::PointingHandCursor);
    // Both %1 slots take the accent, so a checked box is one solid square with the tick image on
    // it.
    setStyleSheet(QStringLiteral(
        "QCheckBox { spacing: 0px; padding: 4px; border-radius: 4px; }"
        "QCheckBox:hover, QCheckBox:pressed { background: rgba(255, 255, 255, 26); }"
        "QCheckBox::indicator { width: 16px; height: 16px; border-radius: 4px;"
        "  border: 2px solid rgba(255, 255, 255, 178); background: transparent; }"
        "QCheckBox::indicator:checked { border: 2px solid %1; background: %1;"
        "  image: url(:/cadro/icons/check.svg); }"
        "QCheckBox::indicator:disabled { border-color: rgba(255, 255, 255, 97); }")
                      .arg(accentColor.name()));
}

void CadroCheckbox::setValue(bool value)
{
    setChecked(value);
}

// Overridden so that QCheckBox does not toggle the state itself on a click.
void CadroCheckbox::nextCheckState()
{
    // The caller decides what is shown; a click only reports the wish.
    emit changeRequested(!isChecked());
}

void CadroCheckbox::connectNotify(const QMetaMethod &signal)
{
    if (signal == QMetaMethod::fromSignal(&CadroCheckbox::changeRequested))
        setEnabled(true);
    QCheckBox::connectNotify(signal);
}

} // namespace cadro
