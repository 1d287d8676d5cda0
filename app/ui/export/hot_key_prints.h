#pragma once

#include "daw/hot_key_print_flow.h"

#include <QPointer>

class QWidget;

namespace cadro {

class AppContainer;

// The print hot keys as the export workspace presses them: each starts the hot-key print flow,
// which asks for a session over `screen` while no DAW runs.

QCoro::Task<> createCustomPrintFromShortcut(QPointer<QWidget> screen, AppContainer &ref, bool isSetSoloExport = true);
QCoro::Task<> createCustomPrintFromShortcutLogic(QPointer<QWidget> screen, AppContainer &ref, bool isSetSoloExport = true);
QCoro::Task<> createCustomPrintFromShortcutMultipleFiles(QPointer<QWidget> screen, AppContainer &ref);
QCoro::Task<> createCustomPrintFromShortcutMultipleFilesLogic(QPointer<QWidget> screen, AppContainer &ref);

} // namespace cadro
