#pragma once

#include <QCheckBox>

#include <functional>

namespace cadro {

/**
 * The app's check box. It holds no state of its own: a tick asks `onChanged` with the new
 * value and the box keeps showing `value` until the caller passes another. Without an
 * action it is disabled.
 */
class CadroCheckbox : public QCheckBox
{
    Q_OBJECT
public:
    CadroCheckbox(bool value, std::function<void(bool)> onChanged, QWidget *parent = nullptr);

    void setValue(bool value);
    bool value() const { return isChecked(); }

protected:
    void nextCheckState() override;

private:
    std::function<void(bool)> _onChanged;
};

} // namespace cadro
