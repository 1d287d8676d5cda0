#pragma once

// Pieces the Logic Pro scripts share.

#include <QString>

namespace cadro {

/** Brings Logic Pro up: un-minimised and in front. */
QString activateLogic();

/** `body` (indented by two tabs) inside System Events' tell block for the process "Logic Pro". */
QString inLogicProcess(const QString &body);

/**
 * Clicks the first "Clear/Recall Solo" button found among the main window's groups and sets
 * `soloCleared` to whether one was clicked. Needs `mainWindow`; two tabs deep.
 */
QString clearSoloSteps();

/** Every non-empty line of `text` moved `tabs` tabs to the right. */
QString indented(const QString &text, int tabs);

} // namespace cadro
