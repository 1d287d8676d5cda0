#pragma once

#include "core/json.h"
#include "state/overlay_panels.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>

class QLabel;
class QWidget;

namespace cadro {

class AppContainer;
class CadroTile;

/**
 * The Pro Tools reads of the next-session dialog. The defaults are the real ones; tests put in
 * their own, as those reads have tests of theirs against the scripting stand-in.
 */
struct NextSessionServices
{
    /** The open session: {"session_name", "session_path", "sample_rate", "bit_depth"}, or {} on failure. */
    std::function<QCoro::Task<Json>()> proToolsSessionInfo;
    /** Polls Pro Tools until its session answers, then reads the outputs over the context. */
    std::function<QCoro::Task<>(AppContainer &, ScreenContext)> setSession;
};
NextSessionServices &nextSessionServices();

/**
 * The next-session dialog's flows: the session read before it opens, its three tiles and the
 * waits they start. It lives while the dialog is open; a wait that outlives it ends at its
 * next step.
 */
class NextSessionFlow : public QObject
{
    Q_OBJECT
public:
    /** `screen` is the screen that opens the dialog; its navigator shows it. */
    NextSessionFlow(QWidget *screen, AppContainer &container);
    ~NextSessionFlow() override;

    /** Reads the session, shows the dialog and completes once it is closed. */
    QCoro::Task<> run();

    QCoro::Task<> createSession();
    QCoro::Task<> openExistingSession();
    QCoro::Task<> openImportQueue();
    /** The close icon: the dialog closes and every running wait ends. */
    void closeByIcon();

    QDialog *dialog() const { return _dialog; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> createProToolsSession();
    QCoro::Task<> createLogicProject();
    /** Sets the session values from a Pro Tools read; false when the read lacks one. */
    bool takeProToolsSession(const Json &info);
    void buildDialog();
    /** The texts and tiles for the running DAW and the installed ones, as they are now. */
    void redraw();
    /** Closes the dialog once; later calls do nothing. */
    void finish();
    /** The dialog is gone or closed: a wait stops here. */
    bool ended() const { return _ended || !_dialog; }

    QPointer<QWidget> _screen;
    AppContainer &_ref;
    QPointer<QDialog> _dialog;
    QLabel *_title = nullptr;
    CadroTile *_createTile = nullptr;
    QWidget *_importQueueTile = nullptr;
    // The liveness token of the waits handed to setSession; gone once the close icon is used.
    QPointer<QObject> _waits;
    bool _ended = false;
    bool _logicWaiting = false;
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
