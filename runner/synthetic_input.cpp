/*
 * Sends mouse, key and drag-and-drop events straight to widgets through QApplication::sendEvent,
 * so each is handled before the call returns. It also picks where keys and drops should go. Clicks
 * move the real cursor first, then deliver move, press or double-click, and release events to the
 * deepest child under the point.
 */
#include "synthetic_input.h"

#include "widget_lookup.h"

#include <QApplication>
#include <QCursor>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <memory>

namespace cadro::hook {

namespace {

void sendMouse(QWidget *widget, QPoint local, QEvent::Type type, Qt::MouseButton button)
{
    // The deepest child under the point gets it; what it ignores goes up to its parents.
    QWidget *target = widget;
    if (QWidget *child = widget->childAt(local)) {
        local = child->mapFrom(widget, local);
        target = child;
    }
    const QPointF global = target->mapToGlobal(QPointF(local));
    // After a release no button is held; during a press or a double-click the clicked button is.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(local), global, type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

void click(QPointer<QWidget> widget, QPoint local, Qt::MouseButton button, int count)
{
    if (!widget)
        return;
    // The pointer really moves, so hover effects follow as they would for a user.
    QCursor::setPos(widget->mapToGlobal(local));
    sendMouse(widget, local, QEvent::MouseMove, Qt::NoButton);
    // A double click is press, release, double-click, release, the sequence Qt sees from a real
    // one. The QPointer check stops the loop when a handler deletes the widget.
    for (int i = 0; i < count && widget; ++i) {
        sendMouse(widget, local, i == 0 ? QEvent::MouseButtonPress : QEvent::MouseButtonDblClick, button);
        if (widget)
            sendMouse(widget, local, QEvent::MouseButtonRelease, button);
    }
}

void sendKey(QObject *target, const QKeyCombination &key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers(), text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers(), text);
    QApplication::sendEvent(target, &release);
}

QWidget *keyTarget()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup;
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    // Null only when windowsInOrder is empty and no popup, focus or modal widget exists.
    const QList<QWidget *> windows = windowsInOrder();
    return windows.isEmpty() ? nullptr : windows.first();
}

QWidget *dropTarget(QWidget *root)
{
    // The root is taken on acceptDrops alone. Descendants, searched through findChildren at every
    // depth, must also be visible.
    if (root->acceptDrops())
        return root;
    for (QWidget *child : root->findChildren<QWidget *>()) {
        if (child->isVisible() && child->acceptDrops())
            return child;
    }
    return nullptr;
}

std::optional<bool> dropFiles(QWidget *target, const QStringList &paths)
{
    const QPoint centre = target->rect().center();
    // The MIME data outlives all three events, which are sent synchronously, and is freed on
    // return.
    auto mime = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    mime->setUrls(urls);
    QDragEnterEvent enter(centre, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return std::nullopt;
    // The move offers the actions the enter left possible, or copy when the enter settled on no
    // action.
    QDragMoveEvent move(centre, enter.dropAction() ? enter.possibleActions() : Qt::CopyAction, mime.get(), Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(centre), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, mime.get(), Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // Returns the drop's acceptance. A refused enter has already returned nullopt before any move
    // or drop was sent.
    return drop.isAccepted();
}

} // namespace cadro::hook
