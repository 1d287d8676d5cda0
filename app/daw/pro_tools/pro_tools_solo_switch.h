#pragma once

#include "daw/solo_record.h"

#include <QStringList>

#include <QCoro/QCoroTask>

namespace cadro {

class AppContainer;
class PtslClient;

/**
 * Switches the solo (or mute) buttons of Pro Tools tracks for a bounce and keeps the record of
 * the container: before switching on, the buttons are read and the tracks Cadro turns on are
 * recorded (a failed read counts every track as off before); once switched off, the tracks leave
 * the record. A refused switch goes to the caller; a frozen record refuses to switch on (Quitting).
 * `client` must be registered and outlive the task.
 */
QCoro::Task<> switchProToolsTracks(PtslClient &client, AppContainer &container, bool solo, bool on, QStringList names);

/**
 * Sets the recorded tracks' buttons back as they were, when the change's session is the one open
 * in Pro Tools; false when another (or none) is open. A refusal goes to the caller.
 */
QCoro::Task<bool> putBackProToolsChange(PtslClient &client, SoloChange change);

} // namespace cadro
