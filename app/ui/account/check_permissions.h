#pragma once

#include "flows/account/permission_poll.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace cadro {

class AppContainer;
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
    explicit CheckPermissions(AppContainer &container, QWidget *parent = nullptr);

    bool accessibilityGranted() const { return _poll.accessibilityGranted; }
    bool automationGranted() const { return _poll.automationGranted; }
    /** Poll rounds finished so far. */
    int rounds() const { return _poll.rounds; }

private:
    void rebuild();

    AppContainer &_container;
    // Lives and ends with the gate.
    PermissionPoll _poll;
    QLabel *_accessibilityMark;
    QPushButton *_accessibilityOpen;
    QLabel *_automationMark;
    QPushButton *_automationOpen;
    CadroTextButton *_continue = nullptr;
    QWidget *_continueHolder;
};

} // namespace cadro
