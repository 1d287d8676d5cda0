#pragma once

#include "flows/sessions/session_opening_flow.h"

#include <QList>

namespace cadro {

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

/** One tile of a session dialog. */
struct SessionOption
{
    enum class Icon
    {
        current,
        open,
        create,
        print,
    };
    enum class Action
    {
        /** The session shown is the one: the dialog closes. */
        keepCurrent,
        useProToolsSession,
        useLogicProject,
        openExistingNone,
        openExistingAll,
        openExistingLogicPro,
        openExistingProTools,
        createProToolsSession,
        createLogicProject,
        /** Queues the open session and shows the bounce page; the dialog's own screen does the showing. */
        printQueue,
    };
    QString text;
    Icon icon;
    Action action;
    /** The tiles are laid out again from the state before the option runs. */
    bool refreshFirst;

    bool operator==(const SessionOption &) const = default;
};

/**
 * The flow of one session dialog: the reads before it opens, its options as the shared state
 * stands and the steps they start. The dialog builds its tiles from options().
 */
class SessionDialogFlow : public SessionOpeningFlow
{
    Q_OBJECT
public:
    SessionDialogFlow(SessionDialogKind kind, AppContainer &container, SessionReads reads, QObject *screen);

    SessionDialogKind kind() const { return _kind; }

    /** Reads what the dialog shows: the running DAWs and the open session or project. */
    QCoro::Task<> prepare();
    QString title() const;
    QList<SessionOption> options() const;
    /** Runs the step of `action`; printQueue only queues (see queueForPrinting). */
    QCoro::Task<> perform(SessionOption::Action action);
    /**
     * Queues the open Pro Tools session for printing; false when none is open, and nothing was
     * queued. Fails, queueing nothing, while a walk is under way or the busy flag is up.
     */
    QCoro::Task<bool> queueForPrinting();

protected:
    QCoro::Task<bool> newLogicProjectWait() override;

private:
    QCoro::Task<> useProToolsSession();
    QCoro::Task<> useLogicProject();
    QCoro::Task<> openExistingNone();
    QCoro::Task<> openExistingAll();
    QCoro::Task<> openExistingLogicPro();

    SessionDialogKind _kind;
    // The names read before opening the dialog of both DAWs.
    QString _proToolsName;
    QString _logicName;
};

} // namespace cadro
