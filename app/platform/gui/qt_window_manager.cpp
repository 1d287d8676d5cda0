#include "platform/gui/qt_window_manager.h"

#include "core/logging.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWindowStateChangeEvent>

// Last: Xlib's macros clash with names in the headers above.
#include <X11/Xlib.h>

namespace cadro {

namespace {

/**
 * Whether anything can show what lies behind a translucent window. On X only a compositing
 * manager does; without one the server redirects and blends the window by itself, which
 * makes every start and redraw slower and shows nothing, since the screens cover the window.
 */
bool translucencyShows()
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display())
        return true;
    Display *display = x11->display();
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, selection.constData(), False)) != None;
}

} // namespace

QtWindowManager::QtWindowManager(QMainWindow *window)
    : _window(window)
{
    _window->installEventFilter(this);
}

void QtWindowManager::ensureInitialized()
{
    _window->setAttribute(Qt::WA_QuitOnClose, false);
}

QCoro::Task<> QtWindowManager::waitUntilReadyToShow(WindowOptions options)
{
    if (_window->isFullScreen() || _window->isMaximized() || _window->isMinimized())
        _window->setWindowState(Qt::WindowNoState);
    if (options.minimumSize.isValid())
        _window->setMinimumSize(options.minimumSize);
    if (options.size.isValid())
        _window->resize(options.size);
    // A hidden title bar with the window buttons kept has no X11 equivalent: the system frame stays.
    if (options.transparentBackground && translucencyShows())
        _window->setAttribute(Qt::WA_TranslucentBackground, true);
    co_return;
}

QCoro::Task<> QtWindowManager::show()
{
    if (_window->isMinimized())
        _window->showNormal();
    else
        _window->show();
    co_return;
}

QCoro::Task<> QtWindowManager::hide()
{
    _window->hide();
    co_return;
}

QCoro::Task<> QtWindowManager::focus()
{
    _window->raise();
    _window->activateWindow();
    co_return;
}

QCoro::Task<> QtWindowManager::center()
{
    QScreen *screen = _window->screen() ? _window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = _window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        _window->move(frame.topLeft());
    }
    co_return;
}

QCoro::Task<> QtWindowManager::setPreventClose(bool prevent)
{
    _preventClose = prevent;
    co_return;
}

QCoro::Task<> QtWindowManager::close()
{
    if (_window)
        _window->close();
    co_return;
}

QCoro::Task<> QtWindowManager::destroy()
{
    _preventClose = false;
    // The window belongs to the runner, which frees it once the event loop has ended.
    if (_window)
        _window->hide();
    QCoreApplication::quit();
    co_return;
}

bool QtWindowManager::isVisible() const
{
    return _window && _window->isVisible();
}

void QtWindowManager::setContent(QWidget *content)
{
    _window->setCentralWidget(content);
}

bool QtWindowManager::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the window's own destruction sends events too, and comparing through the
    // guard casts the half-destroyed object back to a QMainWindow.
    const QEvent::Type type = event->type();
    const bool watchedType = type == QEvent::Close || type == QEvent::WindowActivate || type == QEvent::WindowStateChange;
    if (watchedType && watched == _window) {
        switch (type) {
        case QEvent::Close:
            if (_preventClose) {
                event->ignore();
                emit closeRequested();
                return true;
            }
            break;
        case QEvent::WindowActivate:
            emit focused();
            break;
        case QEvent::WindowStateChange:
            if (static_cast<QWindowStateChangeEvent *>(event)->oldState() & Qt::WindowMinimized
                && !_window->isMinimized())
                emit restored();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace cadro
