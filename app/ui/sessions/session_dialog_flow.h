#pragma once

#include "ui/sessions/session_dialogs.h"

#include <QDialog>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace cadro {

class AppContainer;

/**
 * One session dialog: the reads before it opens, its option tiles and the flows they start.
 * It lives while the dialog is open. One flow runs at a time; closing the dialog ends the flow's
 * wait at its next step, clears a loading flag the flow raised, and the flow stores nothing more.
 */
class SessionDialogFlow : public QObject
{
    Q_OBJECT
public:
    SessionDialogFlow(SessionDialogKind kind, QWidget *screen, AppContainer &container);
    ~SessionDialogFlow() override;

    /** Reads what the dialog shows, shows it and completes once it is closed. */
    QCoro::Task<> run();
    /** The close button: the dialog closes and a running wait ends. */
    void closeByIcon();

    QDialog *dialog() const { return _dialog; }

    /** Asks Logic Pro for its project window every second while `goOn` holds; true once one shows. */
    static QCoro::Task<bool> logicWindowWait(AppContainer &ref, std::function<bool()> goOn);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> prepare();
    void buildDialog();
    /** The title and tiles as the shared state stands now. */
    void rebuild();
    void addTile(const QString &text, const QIcon &icon, std::function<QCoro::Task<>()> flow, bool rebuildFirst);
    QCoro::Task<> runFlow(std::function<QCoro::Task<>()> flow);

    // The options.
    QCoro::Task<> useProToolsSession();
    QCoro::Task<> useLogicProject();
    QCoro::Task<> openExistingNone();
    QCoro::Task<> openExistingAll();
    QCoro::Task<> openExistingLogicPro();
    QCoro::Task<> openExistingProTools();
    QCoro::Task<> createProToolsSession();
    QCoro::Task<> createLogicProject();
    QCoro::Task<> printQueue();

    // The waits; each answers false when the dialog was closed before it ended.
    QCoro::Task<bool> proToolsScriptingWait();
    QCoro::Task<bool> companionServerWait();
    /** The dialog is still open and not closed by its button. */
    std::function<bool()> whileOpen();

    QCoro::Task<QStringList> pickSession(QStringList extensions);
    ScreenContext waitsContext();
    void raiseLoadingDirectly();
    void clearLoadingDirectly();
    /** Closes the dialog once; later calls do nothing. */
    void finish();
    bool ended() const { return _ended || !_dialog; }

    SessionDialogKind _kind;
    QPointer<QWidget> _screen;
    AppContainer &_ref;
    QPointer<QDialog> _dialog;
    QLabel *_title = nullptr;
    QWidget *_tiles = nullptr;
    QVBoxLayout *_tileColumn = nullptr;
    /** Why the last option's flow failed; hidden while none did. */
    QLabel *_failure = nullptr;
    // The names read before opening the dialog of both DAWs.
    QString _proToolsName;
    QString _logicName;
    // The liveness token of the reads started without waiting; gone once the close button is used.
    QPointer<QObject> _waits;
    bool _ended = false;
    bool _flowRunning = false;
    bool _raisedLoading = false;
};

} // namespace cadro
