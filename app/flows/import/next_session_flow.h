#pragma once

#include "flows/sessions/session_opening_flow.h"

namespace cadro {

/**
 * The flow of the next-session dialog, shown once a session has been queued: the session read
 * before it opens, what it offers for the running DAW, and the steps of its tiles.
 */
class NextSessionFlow : public SessionOpeningFlow
{
    Q_OBJECT
public:
    NextSessionFlow(AppContainer &container, SessionReads reads, QObject *screen);

    /** Reads the running DAWs and the open Pro Tools session. */
    QCoro::Task<> prepare();

    QString title() const;
    /** The text of the tile that makes a new session or project in the running DAW. */
    QString createText() const;
    /** The import queue is offered while Pro Tools is set up. */
    bool offersImportQueue() const;

    /** A new Pro Tools session while Pro Tools runs, else a new Logic Pro project. */
    QCoro::Task<> createSession();

protected:
    QCoro::Task<bool> newLogicProjectWait() override;
};

} // namespace cadro
