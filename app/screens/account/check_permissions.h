#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;

namespace cadro {

class CadroTextButton;

/**
 * Stands in front of the sign-in form while Accessibility is missing: polls both
 * permissions every second until both are granted, then lets "Continue" open a new
 * sign-in screen on top.
 */
class CheckPermissions : public QWidget
{
    Q_OBJECT
public:
    explicit CheckPermissions(QWidget *parent = nullptr);

    bool accessibilityGranted() const { return _accessibilityGranted; }
    bool automationGranted() const { return _automationGranted; }
    /** Poll rounds finished so far. */
    int rounds() const { return _rounds; }

private:
    QCoro::Task<> _checkForUpdates();
    void rebuild();

    bool _accessibilityGranted = false;
    bool _automationGranted = false;
    int _rounds = 0;
    QLabel *_accessibilityMark;
    QPushButton *_accessibilityOpen;
    QLabel *_automationMark;
    QPushButton *_automationOpen;
    CadroTextButton *_continue = nullptr;
    QWidget *_continueHolder;
};

} // namespace cadro
