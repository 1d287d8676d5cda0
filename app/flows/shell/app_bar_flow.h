#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace cadro {

class AppContainer;
class ScreenContext;
class SessionInfoNotifier;
class UtilityStates;

/** What the session line of the top bar shows: the first case that holds. */
struct SessionLine
{
    enum class Case {
        opening,   // no session, one is loading
        noSession, // clickable only with isReady
        multiple,  // "@@@MULTI@@@", clickable only with isReady
        open,      // label, session text and the workspace control
        nothing,   // no session or several, and the workspace is not ready
    };
    Case kind = Case::nothing;
    /** The text of the line; for an open session the session text alone. */
    QString text;
    /** "Current Pro Tools session: " or "Current Logic Pro project: " for an open session. */
    QString label;
};

/** The session line for the state as it is now. */
SessionLine sessionLineOf(const UtilityStates &flags, const SessionInfoNotifier &session, bool isReady);
/** A sample rate in kHz with at least one digit after the point: 48.0, 44.1, 88.2. */
QString kilohertzText(double khz);

/**
 * What the top bar's controls do. It keeps nothing of its own: each action reads the shared state
 * again, and the bar redraws from the notifications and opens the dialog an answer names.
 */
class AppBarFlow
{
public:
    explicit AppBarFlow(AppContainer &container);

    /** The module settings button opens the export categories in the export module, else the import settings. */
    bool opensExportSettings() const;

    /** The session dialog a tap on the session line opens. */
    enum class SessionDialog { none, proTools, logicPro, noDaw, all };
    /** The dialog for the running DAW after a tap on the line of `kind`; the running DAW is logged. */
    SessionDialog sessionDialogFor(SessionLine::Case kind) const;

    /**
     * The routing switch: stored and kept; turned on, the import routes are read (panels in
     * `context`). A store that fails keeps the switch as it was and comes back in words.
     */
    QCoro::Task<std::optional<QString>> setRouting(bool value, ScreenContext context);
    /** "Refresh I/O": the import routes are emptied in place and read again. */
    QCoro::Task<> refreshIo(ScreenContext context);
    /** The move-tracks switch: stored and kept; a store that fails keeps it as it was and comes back in words. */
    std::optional<QString> setMoveTracks(bool value);
    /** "Refresh session": the export data of the session is emptied in place, for a fresh export workspace. */
    void refreshSession();

private:
    AppContainer &_ref;
};

} // namespace cadro
