#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

namespace cadro {

/** What the app does around a quit; an empty step is skipped. */
struct QuitSteps
{
    /** Whether the user must be asked first (work of the app's runs). */
    std::function<bool()> mustAsk;
    /** Asks; true when the quit may go on. */
    std::function<QCoro::Task<bool>()> ask;
    /** Puts back what must not outlive the app, within a bound of its own; must not throw. */
    std::function<QCoro::Task<>()> putBack;
};

/**
 * Stands between a quit request (the quit command, the last window closing) and the end of the
 * event loop: asks first when the app says so (not for a quit nobody can answer, quitUnattended),
 * then, once every window has agreed to close, lets the app put back what it must, cancels the
 * work in flight and lets the loop run until that work has ended, or `limit` has passed, so
 * nothing is left waiting when Qt's objects go; then it ends the loop with `exit` (without one,
 * with code 0). Watches the application object.
 */
class QuitGuard : public QObject
{
    Q_OBJECT
public:
    explicit QuitGuard(std::chrono::milliseconds limit, std::function<void()> exit = {}, QuitSteps steps = {});
    bool eventFilter(QObject *watched, QEvent *event) override;

    /** A quit nobody can be asked about (a signal, the session's end): it goes on without a question. */
    void quitUnattended();

private:
    QCoro::Task<> askThenQuit();
    QCoro::Task<> putBackThenEnd();
    std::chrono::milliseconds _limit;
    std::function<void()> _exit;
    QuitSteps _steps;
    bool _ending = false;
    bool _asking = false;
    bool _agreed = false;
    bool _unattended = false;
};

} // namespace cadro
