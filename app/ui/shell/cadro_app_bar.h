#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class QVBoxLayout;

namespace cadro {

class AppContainer;
class RouteOutputNotifier;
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
 * The top bar's actions. It keeps nothing of its own: each action reads the shared state
 * again, and the bar redraws from the notifications.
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
    CadroAppBar(bool isReady, bool hideRouting, bool showRefreshSession, QWidget *parent = nullptr);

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
