#pragma once

#include "core/change_notifier.h"
#include "core/json.h"
#include "state/overlay_panels.h"

#include <QCoro/QCoroTask>

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

namespace cadro {

class AppContainer;

/**
 * The Pro Tools reads a session-opening flow makes. The dialogs hand in theirs; tests put in
 * their own, as those reads have tests of theirs against the scripting stand-in.
 */
struct SessionReads
{
    /** The open session: {"session_name", "session_path", "sample_rate", "bit_depth"}, or {} on failure. */
    std::function<QCoro::Task<Json>()> proToolsSessionInfo;
    /** Polls Pro Tools until its session answers; with `getOuts` then reads the outputs over the context. */
    std::function<QCoro::Task<>(AppContainer &, ScreenContext, bool getOuts)> setSession;
};

/** The console lines of the waits: each dialog keeps the wording it has always logged. */
struct SessionWaitLines
{
    /** Before a new Pro Tools session is made, given the session name then; empty writes nothing. */
    std::function<QString(const QString &sessionName)> creatingProTools;
    std::function<QString(int attempt)> proToolsAttempt;
    QString proToolsNotYet;
    std::function<QString(int attempt)> companionAttempt;
    QString companionNotYet;
};

/**
 * Opening a session or project from a dialog: the steps both session dialogs share (make a new
 * session or project, open one from disk, wait until it answers, bring Cadro to the front) and
 * what the dialog shows of it: whether it has ended, whether an option runs and why the last one
 * failed. It lives while its dialog is open. Closing ends a running wait at its next step, clears
 * a loading flag the flow raised, and the flow stores nothing more.
 */
class SessionOpeningFlow : public ChangeNotifier
{
    Q_OBJECT
public:
    /** The reads started without waiting live with `screen`, so they outlast the dialog unless it is closed. */
    SessionOpeningFlow(AppContainer &container, SessionReads reads, SessionWaitLines lines, QObject *screen);
    ~SessionOpeningFlow() override;

    /** The dialog is closed, or about to close: a wait stops here. */
    bool ended() const { return _ended; }
    /** An option started by runOption() is under way. */
    bool running() const { return _running; }
    /** Why the last option failed; empty while none did. */
    const QString &failure() const { return _failure; }

    /**
     * Runs one option: one at a time, so a second while one runs (or once the dialog ended) is
     * ignored. However it ends, options answer again; a failure is kept in failure().
     */
    QCoro::Task<> runOption(std::function<QCoro::Task<>()> option);

    /** The dialog ends once; later calls do nothing. */
    void finish();
    /** The close icon: every running wait ends, a loading flag raised here comes down, the dialog ends. */
    void close();

    // The steps both dialogs offer.
    /** Closes the open Pro Tools session (or starts Pro Tools), makes a new one and waits until it answers. */
    QCoro::Task<> createProToolsSession();
    /** Makes a new Logic Pro project and waits for its window, the loading flag up meanwhile. */
    QCoro::Task<> createLogicProject();
    /**
     * Opens a session picked from disk (Pro Tools sessions when Pro Tools is set up, else Logic
     * Pro projects) and waits until the companion reads it.
     */
    QCoro::Task<> openExistingSession();

    /** Asks Logic Pro for its project window every second while `goOn` holds; true once one shows. */
    static QCoro::Task<bool> logicWindowWait(AppContainer &ref, std::function<bool()> goOn);

protected:
    AppContainer &ref() const { return _ref; }
    const SessionReads &reads() const { return _reads; }

    /**
     * Reads the open Pro Tools session into the session state before a dialog shows; without one
     * it only says so. Stores nothing once this flow is gone.
     */
    QCoro::Task<> readOpenProToolsSession();

    /**
     * The file dialog for sessions and projects with these extensions. It opens in the folder the
     * last session was picked from, else in the documents folder, and keeps the folder of the
     * session picked now for the next time.
     */
    static QCoro::Task<QStringList> pickSession(QStringList extensions);
    /**
     * Polls the Pro Tools read every 2 s until it names a session and keeps it; false when the
     * dialog ended first.
     */
    QCoro::Task<bool> proToolsScriptingWait();
    /** Polls the companion every 2 s until it names a session and keeps it; false when the dialog ended first. */
    QCoro::Task<bool> companionServerWait();
    /** Waits for a new project's window; false when the dialog ended first. Each dialog has its own look. */
    virtual QCoro::Task<bool> newLogicProjectWait() = 0;
    /** The dialog is still open and not closed by its icon. */
    std::function<bool()> whileOpen();
    /** The context handed to session reads started without waiting. */
    ScreenContext waitsContext();
    /** A token gone once the close icon is used. */
    QPointer<QObject> waitsToken() const { return _waits; }
    void raiseLoadingDirectly();
    void clearLoadingDirectly();

private:
    AppContainer &_ref;
    SessionReads _reads;
    SessionWaitLines _lines;
    // The liveness token of the reads started without waiting; gone once the close icon is used.
    QPointer<QObject> _waits;
    QString _failure;
    bool _ended = false;
    bool _running = false;
    bool _raisedLoading = false;
};

/**
 * Runs `open` with these arguments as argv, never through a shell (a picked path is one argument
 * whatever it holds), and writes what it printed, or why it could not run, to the console.
 */
QCoro::Task<> runOpenLogged(QStringList arguments);

/** An empty name and the presence monitor's marks of a closed session name no session. */
bool namesSession(const QString &name);

} // namespace cadro
