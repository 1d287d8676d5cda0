/*
 * Finds widgets the way a user reads them and turns them into JSON for the driver. A
 * WidgetSelector built from a request tests each widget through matches(), which checks the object
 * name, the class, ancestors and the names namesOf() gathers (the text from textOf(), accessible
 * name, tool tip, placeholder). find() walks windowsInOrder(), so matches in the open menu or
 * modal dialog come before those in other windows. describe() reports a found widget, and
 * clickPoint() turns a request's "x", "y" or "item" into a point inside it. No state is kept; each
 * call reads the live widget tree.
 */
#include "widget_lookup.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace cadro::hook {

namespace {

// Every name a selector's "text" or "contains" can match. Empty entries are dropped, so a widget
// without a tool tip or accessible name keeps only the names it really has.
QStringList namesOf(const QWidget *widget)
{
    QStringList names{textOf(widget), widget->accessibleName(), widget->toolTip()};
    if (auto *edit = qobject_cast<const QLineEdit *>(widget))
        names << edit->placeholderText();
    names.removeAll(QString());
    return names;
}

// The place in `view` of its row showing `text`, scrolled into sight; `offset` is from the row's
// corner, else its centre is taken. Nothing when no row shows it.
std::optional<QPoint> itemPoint(QAbstractItemView *view, const QString &text, std::optional<QPoint> offset)
{
    // A view without a model has no rows to click.
    if (!view->model())
        return std::nullopt;
    // match() searches only the first column directly under the view's root and stops at the first
    // row whose display text equals `text` exactly, so case or partial matches do not count.
    const QModelIndexList found =
        view->model()->match(view->model()->index(0, 0, view->rootIndex()), Qt::DisplayRole, text, 1, Qt::MatchExactly);
    if (found.isEmpty())
        return std::nullopt;
    // The view is scrolled first so that visualRect() gives the row where it will be shown, and
    // the click lands on it.
    view->scrollTo(found.first());
    const QRect rect = view->visualRect(found.first());
    // visualRect() is in viewport coordinates, so the offset is added there. For a row at (0, 40)
    // sized 200×20, offset (5, 3) gives (5, 43); without an offset the centre is (99, 49).
    const QPoint inViewport = offset ? rect.topLeft() + *offset : rect.center();
    // The point is mapped into the view's own coordinates, the same ones clickPoint() uses for
    // every other widget.
    return view->viewport()->mapTo(view, inViewport);
}

} // namespace

QString plainText(QString text)
{
    // Buttons and menu entries carry '&' mnemonics and a tab before their shortcut.
    text = text.section(QLatin1Char('\t'), 0, 0);
    // A doubled "&&" stands for a literal ampersand, so it is parked as \x01 while single '&'
    // marks are removed and then restored. For example, "Save && &Quit\tCtrl+Q" becomes "Save &&
    // &Quit", then "Save & Quit".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// The first type that matches wins. Only buttons go through plainText(); labels, fields and text
// editors give their text as is. Any other widget gives its title if it is a window, else empty
// text.
QString textOf(const QWidget *widget)
{
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return plainText(button->text());
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text();
    if (auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->currentText();
    if (auto *group = qobject_cast<const QGroupBox *>(widget))
        return group->title();
    if (auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
        return edit->toPlainText();
    if (auto *edit = qobject_cast<const QTextEdit *>(widget))
        return edit->toPlainText();
    if (widget->isWindow())
        return widget->windowTitle();
    return {};
}

// Windows a user sees first come first: the open menu, the modal dialog, the active window.
QList<QWidget *> windowsInOrder()
{
    QList<QWidget *> windows;
    const auto add = [&windows](QWidget *window) {
        // Null results (no popup, no modal dialog) and hidden windows are skipped. The contains()
        // check keeps a window that is both modal and active from appearing twice.
        if (window && window->isVisible() && !windows.contains(window))
            windows << window;
    };
    add(QApplication::activePopupWidget());
    add(QApplication::activeModalWidget());
    add(QApplication::activeWindow());
    // The remaining visible top-level widgets follow in the order the application lists them.
    for (QWidget *window : QApplication::topLevelWidgets())
        add(window);
    return windows;
}

// A missing key reads as an empty string, which matches() treats as no condition. "enabled"
// defaults to false, so disabled widgets are also found unless the request asks otherwise.
WidgetSelector::WidgetSelector(const QJsonObject &request)
    : text(request.value(QStringLiteral("text")).toString())
    , contains(request.value(QStringLiteral("contains")).toString())
    , name(request.value(QStringLiteral("name")).toString())
    , className(request.value(QStringLiteral("class")).toString())
    , within(request.value(QStringLiteral("within")).toString())
    , enabledOnly(request.value(QStringLiteral("enabled")).toBool(false))
{
}

// Every non-empty field must hold. The checks on state, object name and class come first, and the
// names are gathered only after them.
bool WidgetSelector::matches(QWidget *widget) const
{
    if (enabledOnly && !widget->isEnabled())
        return false;
    if (!name.isEmpty() && widget->objectName() != name)
        return false;
    // inherits() also accepts base classes, so "QAbstractButton" matches every push button and
    // check box.
    if (!className.isEmpty() && !widget->inherits(className.toLatin1().constData()))
        return false;
    const QStringList names = namesOf(widget);
    // "text" must equal one of the names exactly, while "contains" needs any name to hold it,
    // ignoring case.
    if (!text.isEmpty() && !names.contains(text))
        return false;
    if (!contains.isEmpty()
        && std::none_of(names.begin(), names.end(), [this](const QString &n) { return n.contains(contains, Qt::CaseInsensitive); }))
        return false;
    if (!within.isEmpty()) {
        bool inside = false;
        // Walks up through every ancestor to the window. The walk stops at the first ancestor
        // whose object name equals `within` or whose class inherits it.
        for (QWidget *parent = widget->parentWidget(); parent && !inside; parent = parent->parentWidget())
            inside = parent->objectName() == within || parent->inherits(within.toLatin1().constData());
        if (!inside)
            return false;
    }
    return true;
}

QList<QWidget *> WidgetSelector::find() const
{
    QList<QWidget *> found;
    for (QWidget *window : windowsInOrder()) {
        QList<QWidget *> inWindow;
        if (matches(window))
            inWindow << window;
        // findChildren() is recursive. Children that are hidden, or visible but with an empty
        // visible region, are left out. The window itself is tested without that region check.
        for (QWidget *child : window->findChildren<QWidget *>()) {
            if (child->isVisible() && !child->visibleRegion().isEmpty() && matches(child))
                inWindow << child;
        }
        // Sorts by the global top-left corner, row first, then column. For example, (10, 50) comes
        // before (0, 60), and (0, 60) before (30, 60). The sort is stable, so equal corners keep
        // tree order, and it runs per window, so the window order is kept.
        std::stable_sort(inWindow.begin(), inWindow.end(), [](QWidget *a, QWidget *b) {
            const QPoint pa = a->mapToGlobal(QPoint()), pb = b->mapToGlobal(QPoint());
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        found << inWindow;
    }
    return found;
}

QJsonObject describe(QWidget *widget)
{
    // The position is in screen coordinates, while "w" and "h" are the widget's own size.
    const QPoint at = widget->mapToGlobal(QPoint());
    QJsonObject object{{QStringLiteral("class"), QString::fromLatin1(widget->metaObject()->className())},
                       {QStringLiteral("name"), widget->objectName()},
                       {QStringLiteral("text"), textOf(widget)},
                       {QStringLiteral("x"), at.x()},
                       {QStringLiteral("y"), at.y()},
                       {QStringLiteral("w"), widget->width()},
                       {QStringLiteral("h"), widget->height()},
                       {QStringLiteral("enabled"), widget->isEnabled()}};
    if (!widget->toolTip().isEmpty())
        object.insert(QStringLiteral("toolTip"), widget->toolTip());
    if (!widget->accessibleName().isEmpty())
        object.insert(QStringLiteral("accessibleName"), widget->accessibleName());
    if (auto *button = qobject_cast<QAbstractButton *>(widget); button && button->isCheckable())
        object.insert(QStringLiteral("checked"), button->isChecked());
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        object.insert(QStringLiteral("placeholder"), edit->placeholderText());
    // A screen marks a widget's state in properties of its own ("pending", "cardState"...).
    QJsonObject properties;
    for (const QByteArray &name : widget->dynamicPropertyNames()) {
        const QVariant value = widget->property(name.constData());
        // Only bool, int and string properties are copied, since a JSON value holds them as they
        // are; properties of other types are skipped.
        if (value.typeId() == QMetaType::Bool || value.typeId() == QMetaType::Int || value.typeId() == QMetaType::QString)
            properties.insert(QString::fromLatin1(name), QJsonValue::fromVariant(value));
    }
    if (!properties.isEmpty())
        object.insert(QStringLiteral("properties"), properties);
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        QJsonArray items;
        // Every entry of a combo box is listed, not just the current one.
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        object.insert(QStringLiteral("items"), items);
    } else if (auto *view = qobject_cast<QAbstractItemView *>(widget); view && view->model()) {
        // Painted rows have no widgets of their own: their texts and places, in the view's coordinates.
        QJsonArray items;
        const QAbstractItemModel &model = *view->model();
        // Only the first-column rows directly under the view's root are listed. Their rectangles
        // are mapped from the viewport into the view, as itemPoint() does.
        for (int row = 0; row < model.rowCount(view->rootIndex()); ++row) {
            const QModelIndex index = model.index(row, 0, view->rootIndex());
            const QRect rect(view->viewport()->mapTo(view, view->visualRect(index).topLeft()), view->visualRect(index).size());
            items << QJsonObject{{QStringLiteral("text"), index.data(Qt::DisplayRole).toString()},
                                 {QStringLiteral("x"), rect.x()},
                                 {QStringLiteral("y"), rect.y()},
                                 {QStringLiteral("w"), rect.width()},
                                 {QStringLiteral("h"), rect.height()}};
        }
        object.insert(QStringLiteral("items"), items);
    }
    return object;
}

// Where a click lands: the widget's centre, a point given inside it, or a row of a list.
std::optional<QPoint> clickPoint(QWidget *widget, const QJsonObject &request)
{
    std::optional<QPoint> offset;
    // "x" alone is enough to make an offset; a missing "y" reads as 0.
    if (request.contains(QStringLiteral("x")))
        offset = QPoint(request.value(QStringLiteral("x")).toInt(), request.value(QStringLiteral("y")).toInt());
    // With "item" on an item view, the offset counts from the row's corner. A row that is not
    // found gives nothing rather than falling back to the centre.
    if (auto *view = qobject_cast<QAbstractItemView *>(widget); view && request.contains(QStringLiteral("item")))
        return itemPoint(view, request.value(QStringLiteral("item")).toString(), offset);
    // Otherwise a given point is used as is, in widget coordinates, or else the centre of the
    // widget's own rectangle.
    return offset ? *offset : widget->rect().center();
}

} // namespace cadro::hook
