/*
 * Keeps the app's single stack of screens as routes of a guarded widget and a name, mirrored into
 * an attached QStackedWidget, with dialogs awaited as coroutine tasks and one snack bar at a time.
 * Every change to the stack ends in becameCurrent, which prunes routes whose screen was deleted
 * elsewhere, closes dialogs whose screen left the stack, shows the top screen and reports its name
 * to the observer. Screens leave by deleteLater, so they go on a later event-loop turn. Named
 * screens come from registered factories.
 */
#include "ui/shell/navigator.h"

#include "core/async.h"
#include "core/logging.h"
#include "platform/analytics_client.h"
#include "platform/platform.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/text_label.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPromise>
#include <QStackedWidget>
#include <QTimer>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

#include <algorithm>
#include <coroutine>

namespace cadro {

Navigator &navigatorKey()
{
    static Navigator *instance = new Navigator; // lives as long as the process
    return *instance;
}

Navigator::Observer analyticsNavigatorObserver()
{
    return [](const QString &name) {
        // Routes pushed without a name, as every pushNamed variant does, are not reported.
        if (name.isEmpty())
            return;
        platform().analytics().screen(name == QStringLiteral("/") ? QStringLiteral("root ('/')") : name);
    };
}

void Navigator::attach(QStackedWidget *stack)
{
    _stack = stack;
    // Each show also makes that screen current, so after the loop the last live route is the one
    // shown.
    for (const Route &route : _routes) {
        if (route.screen)
            show(route.screen);
    }
}

QWidget *Navigator::host() const
{
    // Dialogs and snack bars take the stack's top-level window as parent, or none while
    // unattached.
    return _stack ? _stack->window() : nullptr;
}

void Navigator::show(QWidget *screen)
{
    // Without a stack the route is only recorded; attach shows it later.
    if (!_stack)
        return;
    // A screen coming back to the top after a pop is already in the stack and is not added twice.
    if (_stack->indexOf(screen) < 0)
        _stack->addWidget(screen);
    _stack->setCurrentWidget(screen);
}

void Navigator::becameCurrent()
{
    // Dropped screens (deleted from outside) leave the stack too.
    std::erase_if(_routes, [](const Route &route) { return route.screen.isNull(); });
    // Orphaned dialogs close before the new top is shown, so none stays above it.
    closeOrphanedDialogs();
    // With every screen deleted nothing is shown or reported.
    if (!_routes.empty()) {
        show(_routes.back().screen);
        if (_observer)
            _observer(_routes.back().name);
    }
}

void Navigator::push(QWidget *screen, QString routeName)
{
    _routes.push_back({screen, std::move(routeName)});
    becameCurrent();
}

void Navigator::replace(QWidget *screen, QString routeName)
{
    // On an empty stack replace is a plain push.
    if (!_routes.empty()) {
        if (QWidget *old = _routes.back().screen)
            old->deleteLater();
        _routes.pop_back();
    }
    push(screen, std::move(routeName));
}

void Navigator::pushAndClear(QWidget *screen, QString routeName)
{
    // Deleting each screen also takes it out of the QStackedWidget; nothing is removed from it by
    // hand.
    for (const Route &route : _routes) {
        if (route.screen)
            route.screen->deleteLater();
    }
    _routes.clear();
    push(screen, std::move(routeName));
}

void Navigator::registerScreen(const QString &name, ScreenFactory factory)
{
    // An empty factory unregisters the name, so later lookups log and return null.
    if (factory)
        _factories[name] = std::move(factory);
    else
        _factories.erase(name);
}

QWidget *Navigator::makeNamed(const QString &name, AppContainer &container, std::any arguments) const
{
    const auto found = _factories.find(name);
    if (found == _factories.end()) {
        qCInfo(lcApp).noquote() << name + QStringLiteral(" is not available yet");
        return nullptr;
    }
    // The factory's answer may itself be null; the push variants then push nothing.
    return found->second(RouteArguments{container, std::move(arguments)});
}

QWidget *Navigator::pushNamed(const QString &name, AppContainer &container, std::any arguments)
{
    QWidget *screen = makeNamed(name, container, std::move(arguments));
    // Pushed unnamed: the name is only the factory key, so the observer does not see it.
    if (screen)
        push(screen);
    return screen;
}

QWidget *Navigator::replaceNamed(const QString &name, AppContainer &container, std::any arguments)
{
    QWidget *screen = makeNamed(name, container, std::move(arguments));
    if (screen)
        replace(screen);
    return screen;
}

QWidget *Navigator::pushNamedAndClear(const QString &name, AppContainer &container, std::any arguments)
{
    QWidget *screen = makeNamed(name, container, std::move(arguments));
    if (screen)
        pushAndClear(screen);
    return screen;
}

namespace {

// Resumes from the event loop, not from inside the screen's destructor.
struct ScreenGone
{
    QPointer<QWidget> screen;

    // An already deleted screen completes the co_await without suspending.
    bool await_ready() const noexcept { return screen.isNull(); }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        // The connection's context is qApp, not the screen, so it is still there when destroyed
        // fires; the zero-delay timer moves the resume to the next event-loop turn.
        QObject::connect(screen.data(), &QObject::destroyed, qApp,
                         [waiting] { QTimer::singleShot(0, qApp, [waiting] { waiting.resume(); }); });
    }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<> Navigator::closed(QPointer<QWidget> screen)
{
    co_await ScreenGone{std::move(screen)};
}

bool Navigator::pop()
{
    // The bottom screen stays: routes ["/", "a"] pop to ["/"], and a second pop answers false.
    if (_routes.size() <= 1)
        return false;
    if (QWidget *old = _routes.back().screen)
        old->deleteLater();
    _routes.pop_back();
    becameCurrent();
    return true;
}

bool Navigator::remove(QWidget *screen)
{
    // A null screen and the last remaining one are never removed.
    if (!screen || _routes.size() <= 1)
        return false;
    // The top goes through pop so the screen beneath is shown and the orphaned dialogs close.
    if (_routes.back().screen == screen)
        return pop();
    const auto it = std::find_if(_routes.begin(), _routes.end(), [screen](const Route &route) { return route.screen == screen; });
    if (it == _routes.end())
        return false;
    // Beneath the top: what shows does not change.
    screen->deleteLater();
    _routes.erase(it);
    return true;
}

QWidget *Navigator::current() const
{
    // The pointer is null when the top screen was deleted and becameCurrent has not pruned it yet.
    return _routes.empty() ? nullptr : _routes.back().screen.data();
}

QStringList Navigator::routeNames() const
{
    QStringList names;
    for (const Route &route : _routes)
        names << route.name;
    return names;
}

const std::vector<QPointer<QWidget>> Navigator::screens() const
{
    std::vector<QPointer<QWidget>> list;
    for (const Route &route : _routes)
        list.push_back(route.screen);
    return list;
}

QCoro::Task<int> Navigator::showDialog(QDialog *dialog)
{
    QPointer<QDialog> guard(dialog);
    // A dialog with a parent keeps it; Qt::Dialog stays in the flags so setParent keeps it a
    // window rather than a child widget.
    if (QWidget *parent = host(); parent && !dialog->parentWidget())
        dialog->setParent(parent, dialog->windowFlags() | Qt::Dialog);
    dialog->setWindowModality(Qt::WindowModal);
    // Deleted by us once finished has been seen; deleting on close would drop the awaiting task.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // With no current screen the dialog is unowned, and closeOrphanedDialogs never closes it.
    QPointer<QWidget> owner(current());
    _dialogs.append({guard, owner, !owner.isNull()});
    // A dialog can finish twice (a reject already queued when the user closes it): only the first
    // counts, and nothing may resume this wait once it is over. A dialog deleted unfinished counts
    // as rejected.
    auto outcome = std::make_shared<QPromise<int>>();
    outcome->start();
    // Three signals share settle and only the first code counts: finished(Accepted) followed by
    // destroyed leaves the result Accepted.
    const auto settle = [outcome](int code) {
        if (outcome->future().isFinished())
            return;
        outcome->addResult(code);
        outcome->finish();
    };
    connect(dialog, &QDialog::finished, dialog, settle);
    // Closed is closed at once: the wait below resumes later.
    connect(dialog, &QDialog::finished, this, [this, guard] { forgetDialog(guard.data()); });
    // A dialog deleted before it finished settles as Rejected.
    connect(dialog, &QObject::destroyed, [settle] { settle(QDialog::Rejected); });
    QFuture<int> finished = outcome->future();
    dialog->open();
    const int result = co_await finished;
    // With guard null, this prunes the entries of dialogs deleted without finishing, which the
    // finished connection never removed.
    forgetDialog(guard.data());
    if (guard)
        guard->deleteLater();
    co_return result;
}

QList<QDialog *> Navigator::openDialogs() const
{
    QList<QDialog *> open;
    // Shown and not closed: a dialog drawn inside a window that is not on screen (a test's)
    // counts as open too.
    for (const OpenDialog &entry : _dialogs) {
        if (entry.dialog && !entry.dialog->isHidden())
            open << entry.dialog.data();
    }
    return open;
}

bool Navigator::holds(const QWidget *dialog) const
{
    return dialog && std::any_of(_dialogs.begin(), _dialogs.end(), [dialog](const OpenDialog &open) {
        return open.dialog.data() == dialog;
    });
}

void Navigator::forgetDialog(const QDialog *dialog)
{
    _dialogs.removeIf([dialog](const OpenDialog &open) { return open.dialog.data() == dialog; });
}

void Navigator::closeOrphanedDialogs()
{
    // Collected first, because done() emits finished, whose handler calls forgetDialog and changes
    // _dialogs.
    QList<QPointer<QDialog>> orphaned;
    for (const OpenDialog &open : _dialogs) {
        if (!open.owned || !open.dialog)
            continue;
        // A deleted owner counts as off the stack.
        const bool onStack = open.owner && std::any_of(_routes.begin(), _routes.end(), [&open](const Route &route) {
            return route.screen == open.owner;
        });
        if (!onStack)
            orphaned << open.dialog;
    }
    // A fresh screen never shows the dialog of one that has gone, not even one that was hidden
    // under a page on top and would be shown again once that page closes.
    for (const QPointer<QDialog> &dialog : orphaned) {
        // Forgotten before done(), so the finished handler's forgetDialog has nothing left to
        // remove.
        forgetDialog(dialog.data());
        qCInfo(lcApp).noquote() << QStringLiteral("The dialog %1 closed with the screen it was opened over.")
                                       .arg(dialog->objectName());
        // done(), not reject(): some dialogs ignore a reject, which only Escape and the barrier send.
        dialog->done(QDialog::Rejected);
    }
}

void Navigator::showSnackBar(QWidget *content, QColor background, std::chrono::milliseconds duration)
{
    // Only one bar at a time: a new one replaces the bar showing.
    if (_snackBar)
        _snackBar->deleteLater();
    QWidget *parent = host();
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("snackBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#snackBar { background: %1; border-radius: 6px; }")
                           .arg(background.name(QColor::HexArgb)));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(16, 10, 16, 10);
    // The content now belongs to the bar and is deleted with it.
    content->setParent(bar);
    layout->addWidget(content);
    if (parent) {
        bar->adjustSize();
        // Full width less 16 px on each side, 16 px above the bottom: an 800 px wide window gives
        // a 768 px bar at x 16.
        const int width = parent->width() - 32;
        bar->setGeometry(16, parent->height() - bar->sizeHint().height() - 16, width, bar->sizeHint().height());
        bar->raise();
    }
    bar->show();
    _snackBar = bar;
    // The bar is the timer's context, so a bar deleted early takes its pending timer with it.
    QTimer::singleShot(scaled(duration), bar, [bar] { bar->deleteLater(); });
}

void Navigator::showSnackBar(const QString &text, QColor background, std::chrono::milliseconds duration)
{
    auto *label = plainLabel(text);
    label->setWordWrap(true);
    // The callers' fills carry white; whatever a caller passes, its words stay readable.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(readableTextOn(background).name()));
    showSnackBar(label, background, duration);
}

void Navigator::reset()
{
    for (const Route &route : _routes) {
        if (route.screen)
            route.screen->deleteLater();
    }
    _routes.clear();
    for (const OpenDialog &open : _dialogs) {
        // Rejecting settles the tasks awaiting these dialogs.
        if (open.dialog)
            open.dialog->reject();
    }
    _dialogs.clear();
    if (_snackBar)
        _snackBar->deleteLater();
    // Afterwards pushes are only recorded until attach is called again.
    _stack = nullptr;
    _observer = {};
}

} // namespace cadro
