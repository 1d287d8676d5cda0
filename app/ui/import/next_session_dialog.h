#pragma once

#include "core/app_container.h"
#include "core/json.h"
#include "flows/import/next_session_flow.h"
#include "state/overlay_panels.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class QLabel;
class QWidget;

namespace cadro {

class CadroTile;
class SessionDialogFrame;

/**
 * The Pro Tools reads of the next-session dialog. The entry holds the real ones; tests put in
 * their own, as those reads have tests of theirs against the scripting stand-in.
 */
struct NextSessionServices
{
    /** The open session: {"session_name", "session_path", "sample_rate", "bit_depth"}, or {} on failure. */
    std::function<QCoro::Task<Json>()> proToolsSessionInfo;
    /** Polls Pro Tools until its session answers, then reads the outputs over the context. */
    std::function<QCoro::Task<>(AppContainer &, ScreenContext)> setSession;
};
std::unique_ptr<NextSessionServices> buildNextSessionServices(AppContainer &container);
inline const Provider<NextSessionServices> nextSessionServicesProvider{"nextSessionServicesProvider",
                                                                      buildNextSessionServices};

/**
 * The next-session dialog on screen: it starts its flow, shows the tiles for the running DAW
 * and the installed ones, and closes when the flow ends. It lives while the dialog is open.
 */
class NextSessionDialog : public QObject
{
    Q_OBJECT
public:
    /** `screen` is the screen that opens the dialog; its navigator shows it. */
    NextSessionDialog(QWidget *screen, AppContainer &container);

    /** Reads the session, shows the dialog and completes once it is closed. */
    QCoro::Task<> run();

    NextSessionFlow &flow() { return _flow; }

private:
    void build();
    /** The texts and tiles for the running DAW and the installed ones, as they are now. */
    void redraw();
    /** Runs a tile's option through the flow: one at a time, a failure shown in the dialog. */
    void start(std::function<QCoro::Task<>(NextSessionFlow &)> option);
    /** Closes the dialog once the flow has ended; shows the last option's failure. */
    void showFlowState();
    /** Pushes the import queue over the hidden dialog; the dialog shows again once the queue is gone. */
    QCoro::Task<> openImportQueue();

    AppContainer &_ref;
    NextSessionFlow _flow;
    SessionDialogFrame *_frame = nullptr;
    CadroTile *_createTile = nullptr;
    QWidget *_importQueueTile = nullptr;
};

/**
 * The next-session dialog over `context`: create a session or project, open an existing one, or
 * go to the import queue. Completes once the dialog has closed.
 */
QCoro::Task<> sessionDialogProToolsBatchImport(QWidget *context, AppContainer &container);

/**
 * Empties the import workspace (tracks, undo history, files, session values) and pushes a fresh
 * import start screen above the current ones. Keeps categories, settings, switches, routes and
 * the import queue.
 */
QCoro::Task<> clearSession(AppContainer &container);

} // namespace cadro
