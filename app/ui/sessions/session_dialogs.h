#pragma once

#include "core/json.h"
#include "state/overlay_panels.h"

#include <QCoro/QCoroTask>

#include <functional>

class QWidget;

namespace cadro {

class AppContainer;

/** The five session and project dialogs. */
enum class SessionDialogKind
{
    /** Both DAWs run, or the caller lets the user pick either. */
    all,
    proTools,
    logicPro,
    /** No DAW runs. */
    none,
    /** The next session after an export session was queued in Pro Tools; it can print the queue. */
    proToolsBatch,
};

/**
 * The Pro Tools reads of the session dialogs. The defaults are the real ones; tests put in
 * their own, as those reads have tests of theirs against the scripting stand-in.
 */
struct SessionDialogServices
{
    /** The open session: {"session_name", "session_path", "sample_rate", "bit_depth"}, or {} on failure. */
    std::function<QCoro::Task<Json>()> proToolsSessionInfo;
    /** Polls Pro Tools until its session answers; with `getOuts` then reads the outputs over the context. */
    std::function<QCoro::Task<>(AppContainer &, ScreenContext, bool getOuts)> setSession;
};
SessionDialogServices &sessionDialogServices();

/** Opens the dialog of `kind` over `context`; completes once it has closed. */
QCoro::Task<> showSessionDialog(SessionDialogKind kind, QWidget *context, AppContainer &container);

// The callers do not wait for these.
/** Take, open or create a session or project in either DAW. */
void sessionDialogAll(QWidget *context, AppContainer &container);
/** Take, open or create a Pro Tools session. */
void sessionDialogProTools(QWidget *context, AppContainer &container);
/** Take, open or create a Logic Pro project. */
void sessionDialogLogicPro(QWidget *context, AppContainer &container);
/** The Pro Tools next-session dialog of the export queue, with "Print queue". */
void sessionDialogProToolsBatch(QWidget *context, AppContainer &container);
/** Open or create a session or project while no DAW runs. */
void sessionDialogNone(QWidget *context, AppContainer &container);

} // namespace cadro
