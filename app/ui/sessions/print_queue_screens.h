#pragma once

#include <QCoro/QCoroTask>

#include <QPointer>
#include <QWidget>

namespace cadro {

class AppContainer;

/**
 * Pushes the bounce page over the whole export queue and stays busy until it is gone; when the
 * page cannot be pushed (not registered), busy comes down at once. `dialog`, a dialog the run
 * started from, stays open but hidden while the page shows: shown modal it would cover the page
 * and hold its input.
 */
QCoro::Task<> openBouncePage(AppContainer &ref, QPointer<QWidget> dialog = nullptr);

/** The red snack bar of a session that could not be queued (no open session), for 3 s. */
void showNoSessionToQueue();

} // namespace cadro
