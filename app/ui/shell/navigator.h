#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <any>
#include <chrono>
#include <functional>
#include <map>
#include <vector>

class QDialog;
class QStackedWidget;

namespace cadro {

class AppContainer;

/** What a named screen is made with: the caller's container and the route's own arguments. */
struct RouteArguments
{
    AppContainer &container;
    /** The route's own arguments (e.g. a HomeArguments), or none. */
    std::any value;
};

/**
 * The app's one navigator: a stack of screens, modal dialogs awaited as tasks and snack
 * bars, reachable without a screen context. The root screen attaches the widget that shows
 * the screens; until then pushes are kept and shown once it is attached.
 */
class Navigator : public QObject
{
    Q_OBJECT
public:
    /** Called with the name of every named route that becomes current. */
    using Observer = std::function<void(const QString &routeName)>;
    /** Makes a fresh screen for a name registered with registerScreen. */
    using ScreenFactory = std::function<QWidget *(const RouteArguments &)>;

    void attach(QStackedWidget *stack);
    QWidget *host() const;

    /** Puts a screen on top; the navigator owns it. An empty name is an unnamed route. */
    void push(QWidget *screen, QString routeName = {});
    /** Puts a screen on top in place of the current one. */
    void replace(QWidget *screen, QString routeName = {});
    /** Puts a screen on top and removes every one beneath it. */
    void pushAndClear(QWidget *screen, QString routeName = {});
    /**
     * Names a screen other parts of the app open without knowing its class. An empty factory
     * forgets the name.
     */
    void registerScreen(const QString &name, ScreenFactory factory);
    /**
     * Pushes a fresh screen of the name, made with `container` and `arguments`, as an unnamed
     * route (the name is only a lookup key) and answers it, so the caller can wait until it is
     * closed. Without a factory nothing is pushed, "<name> is not available yet" is logged and
     * the answer is null.
     */
    QWidget *pushNamed(const QString &name, AppContainer &container, std::any arguments = {});
    /** As pushNamed, in place of the current screen. */
    QWidget *replaceNamed(const QString &name, AppContainer &container, std::any arguments = {});
    /** As pushNamed, removing every screen beneath it. */
    QWidget *pushNamedAndClear(const QString &name, AppContainer &container, std::any arguments = {});
    /** A fresh screen of the name, not pushed, for a screen that shows another inside itself. */
    QWidget *makeNamed(const QString &name, AppContainer &container, std::any arguments = {}) const;
    /** Completes once `screen` is gone (at once for a null one). */
    static QCoro::Task<> closed(QPointer<QWidget> screen);

    /** Removes the top screen; the last one stays. False when nothing was removed. */
    bool pop();
    /** Removes `screen` wherever it stands (the top one as pop() does); the last one stays. */
    bool remove(QWidget *screen);

    int depth() const { return int(_routes.size()); }
    QWidget *current() const;
    QStringList routeNames() const;
    const std::vector<QPointer<QWidget>> screens() const;

    /**
     * Opens the dialog window-modal and waits for it to finish; gives its result code. The dialog
     * belongs to the screen current when it opens: once that screen leaves the stack the dialog is
     * closed as rejected, also while it is hidden, so no later screen shows it.
     */
    QCoro::Task<int> showDialog(QDialog *dialog);
    /** The dialogs open now, oldest first. */
    QList<QDialog *> openDialogs() const;
    /** Whether `dialog` is open, shown or hidden, and not closed since. */
    bool holds(const QWidget *dialog) const;

    /** A bar at the bottom of the window with the caller's colour, gone after `duration`. */
    void showSnackBar(QWidget *content, QColor background, std::chrono::milliseconds duration);
    void showSnackBar(const QString &text, QColor background, std::chrono::milliseconds duration);
    QWidget *snackBar() const { return _snackBar; }

    void setObserver(Observer observer) { _observer = std::move(observer); }

    /** Forgets every screen and dialog; for tests. */
    void reset();

private:
    struct Route
    {
        QPointer<QWidget> screen;
        QString name;
    };
    struct OpenDialog
    {
        QPointer<QDialog> dialog;
        /** The screen it was opened over; none when it opened before any. */
        QPointer<QWidget> owner;
        bool owned = false;
    };
    void show(QWidget *screen);
    void becameCurrent();
    /** Closes the dialogs whose screen is no longer on the stack. */
    void closeOrphanedDialogs();
    /** `dialog` is no longer open; a null one forgets the entries whose dialog has gone. */
    void forgetDialog(const QDialog *dialog);

    QPointer<QStackedWidget> _stack;
    std::vector<Route> _routes;
    QList<OpenDialog> _dialogs;
    QPointer<QWidget> _snackBar;
    Observer _observer;
    std::map<QString, ScreenFactory> _factories;
};

/** The global navigator. */
Navigator &navigatorKey();

/** The analytics navigator observer: named routes as screen views, "/" as "root ('/')". */
Navigator::Observer analyticsNavigatorObserver();

} // namespace cadro
