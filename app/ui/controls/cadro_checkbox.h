#pragma once

#include <QCheckBox>

namespace cadro {

/**
 * The app's check box. It holds no state of its own: a tick emits `changeRequested` with the new
 * value and the box keeps showing `value` until the caller passes another. Until something
 * connects to `changeRequested` it is disabled, as a tick would change nothing.
 */
class CadroCheckbox : public QCheckBox
{
    Q_OBJECT
public:
    explicit CadroCheckbox(bool value, QWidget *parent = nullptr);

    void setValue(bool value);
    bool value() const { return isChecked(); }

signals:
    void changeRequested(bool value);

protected:
    void nextCheckState() override;
    void connectNotify(const QMetaMethod &signal) override;
};

} // namespace cadro
