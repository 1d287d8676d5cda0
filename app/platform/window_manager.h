#pragma once

#include <QObject>
#include <QSize>

#include <QCoro/QCoroTask>

class QWidget;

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

} // namespace cadro
