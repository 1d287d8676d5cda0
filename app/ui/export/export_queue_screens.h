#pragma once

#include "flows/export/export_queue_flow.h"

#include <QPointer>
#include <QWidget>

namespace cadro {

class AppContainer;

/**
 * The export queue's flow as the screens show it: the bounce page over the queue (`settings`, the
 * print settings a run starts from, stay open but hidden under it), the red snack bar of a session
 * that could not be queued, the queued DAW's session dialog and a fresh export workspace.
 */
ExportQueueFlow screenExportQueueFlow(AppContainer &ref, QPointer<QWidget> settings = nullptr);

} // namespace cadro
