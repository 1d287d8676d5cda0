#pragma once

#include "flows/sessions/session_dialog_flow.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

class QLabel;
class QWidget;

namespace cadro {

class AppContainer;
class SessionDialogFrame;

/**
 * One session dialog on screen: it starts its flow, lays out the tiles of the flow's options and
 * shows the flow's state (a failure, the end). It lives while the dialog is open.
 */
class SessionDialog : public QObject
{
    Q_OBJECT
public:
    SessionDialog(SessionDialogKind kind, QWidget *screen, AppContainer &container);

    /** Reads what the dialog shows, shows it and completes once it is closed. */
    QCoro::Task<> run();

    SessionDialogFlow &flow() { return _flow; }

private:
    void build();
    /** The title and tiles as the shared state stands now. */
    void layOutTiles();
    /** The flow's failure and end. */
    void showFlowState();
    void start(const SessionOption &option);
    QCoro::Task<> printQueue();

    AppContainer &_ref;
    SessionDialogFlow _flow;
    SessionDialogFrame *_frame = nullptr;
    /** Why the last option failed; hidden while none did. Gone with the dialog, which a flow can outlive. */
};

} // namespace cadro
