#pragma once

#include <QObject>

#include <chrono>
#include <functional>

namespace cadro {

/**
 * Stands between a quit request (the quit command, the last window closing) and the end of the
 * event loop: once every window has agreed to close, it cancels the work in flight and lets the
 * loop run until that work has ended, or `limit` has passed, so nothing is left waiting when Qt's
 * objects go; then it ends the loop with `exit`. Watches the application object.
 */
class QuitGuard : public QObject
{
    Q_OBJECT
public:
    explicit QuitGuard(std::chrono::milliseconds limit, std::function<void()> exit = defaultExit);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void defaultExit();
    std::chrono::milliseconds _limit;
    std::function<void()> _exit;
    bool _ending = false;
};

} // namespace cadro
