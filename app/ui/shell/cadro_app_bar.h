#pragma once

#include "flows/shell/app_bar_flow.h"

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class QVBoxLayout;

namespace cadro {

class AppContainer;

/**
 * The top bar's actions: each starts the app bar flow and opens the dialog or the workspace it
 * answers. The bar redraws from the notifications.
 */
class AppBarActions
{
public:
    /** `bar` is the context the dialogs and the output panels are shown for. */
    AppBarActions(QWidget *bar, AppContainer &container);

    /** The module settings: the import settings dialog or the export categories. */
    QCoro::Task<> openModuleSettings();
    /** A tap on the session line of `kind`: the session dialog for the running DAW. */
    void tapSession(SessionLine::Case kind);
    QCoro::Task<> setRouting(bool value);
    /** "Refresh I/O": the import routes are read again. */
    QCoro::Task<> refreshIo();
    QCoro::Task<> setMoveTracks(bool value);
    /** "Refresh session": the export data of the session is dropped and a fresh export workspace shown. */
    void refreshSession();

private:
    QWidget *_bar;
    AppContainer &_ref;
    AppBarFlow _flow;
};

/**
 * The bar at the top of every workspace: the module settings button, the session line and one
 * workspace control beside it (the routing switch, the move-tracks switch or "Refresh session").
 */
class CadroAppBar : public QWidget
{
    Q_OBJECT
public:
    CadroAppBar(bool isReady, bool hideRouting, bool showRefreshSession, AppContainer &container,
                QWidget *parent = nullptr);

    QSize sizeHint() const override;
    bool isReady() const { return _isReady; }

private:
    void rebuild();
    QWidget *buildSettingsRow();
    QWidget *buildSessionLine();
    QWidget *buildWorkspaceControl(QWidget *parent);

    const bool _isReady;
    const bool _hideRouting;
    const bool _showRefreshSession;
    AppContainer &_ref;
    AppBarActions _actions;
    QVBoxLayout *_column = nullptr;
    QWidget *_settingsRow = nullptr;
    QWidget *_line = nullptr;
};

} // namespace cadro
