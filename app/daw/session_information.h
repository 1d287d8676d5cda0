#pragma once

#include "core/daw.h"
#include "core/json.h"
#include "state/overlay_panels.h"

#include <QString>

#include <optional>

#include <QCoro/QCoroTask>

namespace cadro {

class AppContainer;
class SessionInfoNotifier;

/**
 * The open Pro Tools session over a scripting connection of its own: {"session_name",
 * "session_path", "sample_rate" (Hz), "bit_depth" (bits)}. Any failure is logged and answers
 * the empty object; the connection is closed in every case.
 */
QCoro::Task<Json> getProToolsSessionInfo();

/**
 * Stores a session read in the session state. All four values are read before any is
 * stored, so an incomplete read (the empty answer of a failed one) throws and changes nothing.
 */
void storeProToolsSessionInfo(SessionInfoNotifier &session, const Json &info);

/** A text of a session read; a missing or non-text value (the empty answer) throws. */
QString sessionInfoText(const Json &info, const char *key);

/**
 * Loads the Pro Tools session information into the session state with the loading flag
 * raised, reading again every 2 s until it succeeds; then, with `getOuts`, reads the outputs
 * over `context` and brings this app back to the front. The retries end once the screen of
 * `context` is gone, with the flag lowered and nothing more done.
 */
QCoro::Task<> setSession(ScreenContext context, bool getOuts = true);
QCoro::Task<> setSession(AppContainer &container, ScreenContext context, bool getOuts = true);

/** Which DAWs run, also stored as the running DAW; none when a probe cannot run, which stores nothing. */
QCoro::Task<std::optional<RunningDaws>> getRunningDaw();
QCoro::Task<std::optional<RunningDaws>> getRunningDaw(AppContainer &container);

/** Whether Pro Tools runs; raises UtilityStates::isProToolsRunning when it does, never lowers it. */
QCoro::Task<bool> proToolsRunning();
QCoro::Task<bool> proToolsRunning(AppContainer &container);

/** Runs `pgrep NAME`: its standard output, which is empty when no process name contains NAME. Throws when pgrep cannot run. */
QCoro::Task<QString> processesNamed(QString name);

} // namespace cadro
