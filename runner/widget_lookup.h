#pragma once

#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QString>

#include <optional>

class QWidget;

namespace cadro::hook {

/** What a user reads on a widget: a button's text without its '&' marks, a label's, a field's. */
QString textOf(const QWidget *widget);
/** A menu entry's or a button's text as shown: no '&' marks, no shortcut after a tab. */
QString plainText(QString text);
/** The visible windows, those a user sees first first: the open menu, the modal dialog, the active window. */
QList<QWidget *> windowsInOrder();

/**
 * A widget named by a driver's request: "text" (what it shows, its accessible name, tool tip or
 * placeholder), "contains", "name" (object name), "class", "within" (an ancestor's object or
 * class name) and "enabled".
 */
struct WidgetSelector
{
    QString text;
    QString contains;
    QString name;
    QString className;
    QString within;
    bool enabledOnly = false;

    explicit WidgetSelector(const QJsonObject &request);

    bool isEmpty() const { return text.isEmpty() && contains.isEmpty() && name.isEmpty() && className.isEmpty(); }
    bool matches(QWidget *widget) const;
    /** The visible matches, window by window in windowsInOrder(), each window's from top to bottom. */
    QList<QWidget *> find() const;
};

/** A widget as the driver reads it: class, names, text, place, state (its own properties too), and a list's rows. */
QJsonObject describe(QWidget *widget);
/**
 * Where a click asked by `request` lands in `widget`: a row of a list ("item", with "x", "y"
 * from its corner), a point ("x", "y"), or the centre. Nothing when no row shows the item.
 */
std::optional<QPoint> clickPoint(QWidget *widget, const QJsonObject &request);

} // namespace cadro::hook
