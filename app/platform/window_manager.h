#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>

#include <QCoro/QCoroTask>

#include <QMainWindow>

namespace cadro {

struct WindowOptions
{
    QSize size;
    QSize minimumSize;
    bool hiddenTitleBar = false;
    bool transparentBackground = false;
    bool skipTaskbar = false;
};

/**
 * The app's one main window. Events: closeRequested (only while close is prevented; the
 * window stays), focused, restored (back from minimised).
 */
class WindowManager : public QObject
{
    Q_OBJECT
public:
    virtual void ensureInitialized() = 0;
    /** Applies the options; resolves once the window can be shown. */
    virtual QCoro::Task<> waitUntilReadyToShow(WindowOptions options) = 0;
    virtual QCoro::Task<> show() = 0;
    virtual QCoro::Task<> hide() = 0;
    virtual QCoro::Task<> focus() = 0;
    virtual QCoro::Task<> center() = 0;
    virtual QCoro::Task<> setPreventClose(bool prevent) = 0;
    /** Closes the window; with close prevented this only reports closeRequested. */
    virtual QCoro::Task<> close() = 0;
    /** Takes the window away for good, which ends the app. */
    virtual QCoro::Task<> destroy() = 0;
    virtual bool isVisible() const = 0;
    /** Puts the root screen into the window; the window owns it. */
    virtual void setContent(QWidget *content) = 0;

signals:
    void closeRequested();
    void focused();
    void restored();
};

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
    QPointer<QMainWindow> _window;
    bool _preventClose = false;
};

} // namespace cadro
