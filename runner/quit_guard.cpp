#include "quit_guard.h"

#include "core/async.h"
#include "core/work_in_flight.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace cadro {

QuitGuard::QuitGuard(std::chrono::milliseconds limit, std::function<void()> exit, QuitSteps steps)
    : _limit(limit)
    , _exit(exit ? std::move(exit) : [] { QCoreApplication::exit(0); })
    , _steps(std::move(steps))
{
    qApp->installEventFilter(this);
}

void QuitGuard::quitUnattended()
{
    _unattended = true;
    QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
}

bool QuitGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != qApp || event->type() != QEvent::Quit)
        return false;
    if (_ending)
        return true;
    if (!_agreed && !_unattended && _steps.ask && _steps.mustAsk && _steps.mustAsk()) {
        // The question is open: a second request is the same quit.
        if (!_asking) {
            _asking = true;
            detach(askThenQuit());
        }
        event->ignore();
        return true;
    }
    // Closing the last window asks to quit again, inside this call: that one is already this one.
    _ending = true;
    // A window may refuse, as it would the quit itself; the work goes on then.
    QApplication::closeAllWindows();
    const QWidgetList windows = QApplication::topLevelWidgets();
    if (std::any_of(windows.begin(), windows.end(), [](const QWidget *window) { return window->isVisible(); })) {
        _ending = false;
        event->ignore();
        return true;
    }
    detach(putBackThenEnd());
    return true;
}

QCoro::Task<> QuitGuard::askThenQuit()
{
    QPointer<QuitGuard> self(this);
    bool agreed = false;
    try {
        agreed = co_await _steps.ask();
    } catch (const std::exception &) {
        // A question that could not be asked is no yes; the next request asks again.
        if (self)
            _asking = false;
        throw;
    }
    if (!self)
        co_return;
    _asking = false;
    _agreed = agreed;
    // Asked again from the loop, not from inside the request that led here.
    if (agreed)
        QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
}

QCoro::Task<> QuitGuard::putBackThenEnd()
{
    QPointer<QuitGuard> self(this);
    if (_steps.putBack)
        co_await _steps.putBack();
    if (!self)
        co_return;
    endWorkInFlight(_limit, [this](std::size_t) { _exit(); });
}

} // namespace cadro
