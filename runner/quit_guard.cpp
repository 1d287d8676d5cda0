#include "quit_guard.h"

#include "core/work_in_flight.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace cadro {

QuitGuard::QuitGuard(std::chrono::milliseconds limit, std::function<void()> exit)
    : _limit(limit)
    , _exit(std::move(exit))
{
    qApp->installEventFilter(this);
}

void QuitGuard::defaultExit()
{
    QCoreApplication::exit(0);
}

bool QuitGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != qApp || event->type() != QEvent::Quit)
        return false;
    if (_ending)
        return true;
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
    endWorkInFlight(_limit, [this](std::size_t) { _exit(); });
    return true;
}

} // namespace cadro
