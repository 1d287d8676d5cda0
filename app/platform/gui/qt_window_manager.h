/*
 * Wraps the runner's QMainWindow and filters its events: a close while closing is prevented
 * becomes closeRequested, activation emits focused, and leaving the minimized state emits
 * restored. Each async call finishes at once; destroy() clears the prevention, hides the window
 * and quits the event loop.
 */
#pragma once

#include "platform/window_manager.h"

#include <QMainWindow>
#include <QPointer>

namespace cadro {

/** The real window manager over the runner's QMainWindow. */
class QtWindowManager : public WindowManager
{
    Q_OBJECT
public:
    explicit QtWindowManager(QMainWindow *window);

    void ensureInitialized() override;
    QCoro::Task<> waitUntilReadyToShow(WindowOptions options) override;
    QCoro::Task<> show() override;
    QCoro::Task<> hide() override;
    QCoro::Task<> focus() override;
    QCoro::Task<> center() override;
    QCoro::Task<> setPreventClose(bool prevent) override;
    QCoro::Task<> close() override;
    QCoro::Task<> destroy() override;
    bool isVisible() const override;
    void setContent(QWidget *content) override;

    QMainWindow *window() const { return _window; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Becomes null once the window is destroyed, which is why close(), destroy() and isVisible()
    // test it first.
    QPointer<QMainWindow> _window;
    bool _preventClose = false;
};

} // namespace cadro
