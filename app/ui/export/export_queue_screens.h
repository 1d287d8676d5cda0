#pragma once

#include "flows/export/export_queue_flow.h"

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

/**
 * The export queue's flow as the screens show it: the bounce page over the queue (`settings`, the
 * print settings a run starts from, stay open but hidden under it), the red snack bar of a session
 * that could not be queued, the queued DAW's session dialog and a fresh export workspace.
 */
ExportQueueFlow screenExportQueueFlow(AppContainer &ref, QPointer<QWidget> settings = nullptr);

} // namespace cadro
