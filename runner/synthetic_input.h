#pragma once

#include <QKeyCombination>
#include <QPoint>
#include <QPointer>
#include <QStringList>

#include <optional>

class QObject;
class QWidget;

namespace cadro::hook {

/** Moves the real pointer to `local` in `widget` and clicks there `count` times. */
void click(QPointer<QWidget> widget, QPoint local, Qt::MouseButton button, int count);
/** A key press and its release, sent to `target`. */
void sendKey(QObject *target, const QKeyCombination &key, const QString &text);
/** Where a key goes: the open menu, the focused widget, the modal dialog, the front window. */
QWidget *keyTarget();
/** The first visible widget in `root` (itself included) that takes drops. */
QWidget *dropTarget(QWidget *root);
/**
 * Drags the files onto `target` and drops them (drag enter, move, drop). Nothing when it refused
 * the drag; else whether it took the drop.
 */
std::optional<bool> dropFiles(QWidget *target, const QStringList &paths);

} // namespace cadro::hook
