#pragma once

#include "flows/shell/quit_flow.h"

#include <QCoro/QCoroTask>

namespace cadro {

class AppContainer;

/**
 * The quit's question ("quitQuestion": "Keep running" or "Quit") and its notice after a start
 * ("soloPutBackNotice") as the app's dialogs.
 */
QuitPresenter quitPresenter();

/** Asks before a quit while an import or a bounce runs, the window shown for it (see QuitFlow::mayQuit). */
QCoro::Task<bool> askBeforeQuit(AppContainer &container);

} // namespace cadro
