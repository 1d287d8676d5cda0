/*
 * Flattens the visible widgets under a root into a list in paint order: each widget is pushed
 * before its children, which follow in their `children()` order, so a node's descendants fill the
 * indices up to its `last` and every later index is drawn over it. Each node keeps its rectangle
 * in root coordinates, the part its ancestors and the window leave visible, the part its ancestors
 * alone leave, and where its text lies. The queries read that order: `beneathLayer` and
 * `coveringText` scan past `last`, `cutting` climbs the `parent` indices, and `outsideWindow`
 * compares `placed` with `_window`. The free helpers give the plain text, layout room, printable
 * name, unshortened text and text colour of a widget.
 */
#include "support/render_tree.h"

#include "ui/controls/cadro_field_button.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/cadro_tile.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>

#include <algorithm>

namespace cadro::test {

QString plainText(const QLabel &label)
{
    // Auto format counts as plain unless Qt's rich-text guess says otherwise, the same test the
    // label uses to decide how to render; anything else is parsed as HTML so tags never count as
    // shown characters.
    if (label.textFormat() == Qt::PlainText || (label.textFormat() == Qt::AutoText && !Qt::mightBeRichText(label.text())))
        return label.text();
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText();
}

QRect labelRoom(const QLabel &label)
{
    const int margin = label.margin();
    // The margin is an extra inset on every side inside the contents rectangle: a contents
    // rectangle of 0,0 100x20 with margin 2 gives 2,2 96x16.
    return label.contentsRect().marginsRemoved(QMargins(margin, margin, margin, margin));
}

QString nameOf(const QWidget &widget)
{
    QString name = widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className()) : widget.objectName();
    QString text;
    if (const auto *label = qobject_cast<const QLabel *>(&widget))
        text = plainText(*label);
    else if (const auto *button = qobject_cast<const QAbstractButton *>(&widget))
        text = button->text();
    else if (const auto *field = qobject_cast<const QLineEdit *>(&widget))
        text = field->displayText();
    // Labels and buttons always get a quoted text, even an empty one, so an empty label reads
    // `QLabel ""`. Longer texts are cut to 60 characters: a 75-character text becomes its first 57
    // characters plus "...".
    if (!text.isEmpty() || qobject_cast<const QLabel *>(&widget) || qobject_cast<const QAbstractButton *>(&widget))
        name += QStringLiteral(" \"%1\"").arg(text.size() > 60 ? text.left(57) + QStringLiteral("...") : text);
    for (const QWidget *above = widget.parentWidget(); above; above = above->parentWidget()) {
        // Names starting with "qt_" belong to Qt's internal widgets and would not help find the
        // place, so the climb goes on to the nearest name of the app's own.
        if (!above->objectName().isEmpty() && !above->objectName().startsWith(QLatin1String("qt_"))) {
            name += QStringLiteral(" in ") + above->objectName();
            break;
        }
    }
    return name;
}

QString wholeTextOf(const QWidget &widget)
{
    // A non-empty "fullText" property wins over the tool tip; an empty tip yields an empty text,
    // which callers can read as "no whole text offered".
    const QString full = widget.property("fullText").toString();
    if (!full.isEmpty())
        return full;
    const QString tip = widget.toolTip();
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

std::optional<QColor> textColorOf(const QWidget &widget)
{
    // Always reads the Active colour group, whatever the window's focus state.
    const auto palette = [&widget](QPalette::ColorRole role) { return widget.palette().color(QPalette::Active, role); };
    if (const auto *label = qobject_cast<const QLabel *>(&widget)) {
        // Rich text that never mentions "color" (any case) is taken to use the palette; one that
        // does may set its own colours, so no colour is claimed.
        if (plainText(*label) == label->text() || !label->text().contains(QLatin1String("color"), Qt::CaseInsensitive))
            return palette(label->foregroundRole());
        return std::nullopt;
    }
    if (qobject_cast<const QLineEdit *>(&widget))
        return palette(QPalette::Text);
    // The app's buttons paint their texts in colours of their own, which they tell.
    if (const auto *button = qobject_cast<const CadroTextButton *>(&widget))
        return button->labelColor();
    if (const auto *button = qobject_cast<const CadroFieldButton *>(&widget))
        return button->labelColor();
    if (const auto *tile = qobject_cast<const CadroTile *>(&widget))
        return tile->labelColor();
    // Compares the exact meta-object class name, so a subclass of these buttons with its own
    // meta-object gets no colour.
    const QLatin1String type(widget.metaObject()->className());
    if (type == QLatin1String("QPushButton") || type == QLatin1String("QToolButton") || type == QLatin1String("QCheckBox")
        || type == QLatin1String("QRadioButton"))
        return palette(widget.foregroundRole());
    return std::nullopt;
}

namespace {

// Far larger than any window, it clips nothing: intersecting a rectangle with it leaves the
// rectangle as it is.
const QRect everywhere(-100000, -100000, 200000, 200000);

bool isViewport(const QWidget &widget)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(widget.parentWidget());
    return area && area->viewport() == &widget;
}

bool hasVisibleChildren(const QWidget &widget)
{
    // Hidden children and child windows are skipped, the same ones `add` leaves out of the tree.
    for (const QObject *child : widget.children())
        if (const auto *inner = qobject_cast<const QWidget *>(child); inner && !inner->isHidden() && !inner->isWindow())
            return true;
    return false;
}

// A dialog always counts as covering what lies behind it. A widget without visible children counts
// as painting all of its rectangle, while a container that fills no opaque background lets earlier
// widgets show through.
bool paintsWhole(const QWidget &widget)
{
    if (qobject_cast<const QDialog *>(&widget))
        return true;
    const bool fills = widget.autoFillBackground() || widget.testAttribute(Qt::WA_StyledBackground);
    if (fills && widget.palette().brush(widget.backgroundRole()).color().alpha() > 0)
        return true;
    return !hasVisibleChildren(widget);
}

// Width of the widest line, height of one line per line: "ab\ncdef" at a line height of 16 gives
// the advance of "cdef" by 32.
QSize textSize(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return {widest, int(lines.size()) * metrics.height()};
}

// Where the widget draws its text, in its own coordinates; null when it shows none.
QRect textRectOf(const QWidget &widget)
{
    const QFontMetrics metrics(widget.font());
    if (const auto *label = qobject_cast<const QLabel *>(&widget)) {
        const QString text = plainText(*label);
        if (text.isEmpty())
            return {};
        const QRect room = labelRoom(*label);
        // A wrapped label may use all of its room, so the whole room counts as its text.
        if (label->wordWrap())
            return room;
        // The visual alignment turns leading and trailing into left and right for right-to-left
        // layouts before the text block is placed.
        return QStyle::alignedRect(label->layoutDirection(), QStyle::visualAlignment(label->layoutDirection(), label->alignment()),
                                   textSize(metrics, text), room);
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(&widget)) {
        // Mnemonic markers are not drawn, so they are stripped before measuring.
        const QString text = QString(button->text()).remove(QLatin1Char('&'));
        if (text.isEmpty())
            return {};
        QRect room = button->rect();
        // The text of a check box or radio button sits beside its indicator, in the style's
        // contents rectangle, at its left edge; other buttons centre it over their whole
        // rectangle.
        if (qobject_cast<const QCheckBox *>(button) || qobject_cast<const QRadioButton *>(button)) {
            QStyleOptionButton option;
            option.initFrom(button);
            room = button->style()->subElementRect(qobject_cast<const QCheckBox *>(button) ? QStyle::SE_CheckBoxContents
                                                                                            : QStyle::SE_RadioButtonContents,
                                                   &option, button);
            return QStyle::alignedRect(button->layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter, textSize(metrics, text), room);
        }
        return QStyle::alignedRect(button->layoutDirection(), Qt::AlignCenter, textSize(metrics, text), room);
    }
    if (const auto *field = qobject_cast<const QLineEdit *>(&widget))
        return field->displayText().isEmpty() ? QRect() : field->contentsRect();
    // A drop-down shows its entry and its arrow: the whole control must stay in sight.
    if (const auto *combo = qobject_cast<const QComboBox *>(&widget))
        return combo->currentText().isEmpty() ? QRect() : combo->rect();
    return {};
}

} // namespace

RenderTree::RenderTree(const QWidget &root)
    : _root(root)
{
    const QWidget *window = root.window();
    // The window's rectangle seen from the root: a root at 30,40 in an 800x600 window gives
    // -30,-40 800x600.
    _window = QRect(-root.mapTo(window, QPoint()), window->size());
    // What the root's own ancestors leave of it, the window's edge aside.
    QRect placed = everywhere;
    // Each ancestor below the window cuts the root down to what it leaves; a root that is itself a
    // window skips the loop and keeps `everywhere`.
    for (const QWidget *above = root.parentWidget(); above && above != window && !root.isWindow(); above = above->parentWidget())
        placed &= QRect(-root.mapTo(above, QPoint()), above->size());
    // The root gets index 0 and parent -1; only `shown` is also cut at the window's edge.
    add(root, -1, QPoint(), placed & _window, placed);
}

void RenderTree::add(const QWidget &widget, int parent, QPoint offset, const QRect &shownClip, const QRect &placedClip)
{
    Node node;
    node.widget = &widget;
    node.parent = parent;
    node.rect = QRect(offset, widget.size());
    node.shown = node.rect & shownClip;
    node.placed = node.rect & placedClip;
    node.viewport = isViewport(widget);
    node.paints = paintsWhole(widget);
    // The text rectangle is first clipped to the widget's own rectangle, then moved into root
    // coordinates; no text leaves `text` null.
    if (const QRect text = textRectOf(widget) & QRect(QPoint(), widget.size()); !text.isEmpty())
        node.text = text.translated(offset);
    // The index is taken before the children are added, so they land right after the node.
    const int index = int(_nodes.size());
    _nodes.push_back(node);
    // The window cuts everything at its edge; what reaches past it is told apart by `placed`.
    const QRect shown = node.shown, placed = widget.isWindow() ? everywhere : node.placed;
    for (const QObject *child : widget.children())
        if (const auto *inner = qobject_cast<const QWidget *>(child); inner && !inner->isHidden() && !inner->isWindow())
            add(*inner, index, offset + inner->pos(), shown, placed);
    // Set only once the whole subtree is in, so indices from the node's own up to `last` are
    // exactly its subtree.
    _nodes[size_t(index)].last = int(_nodes.size()) - 1;
}

bool RenderTree::beneathLayer(const Node &node) const
{
    // Only nodes after the subtree are drawn over this node without being part of it; a covering
    // one must contain all of the visible part.
    for (size_t later = size_t(node.last) + 1; later < _nodes.size(); ++later)
        if (_nodes[later].paints && _nodes[later].shown.contains(node.shown))
            return true;
    return false;
}

const RenderTree::Node *RenderTree::cutting(const Node &node) const
{
    // Inside a scroll area rows go out of sight above and below as it scrolls: only the sides count there.
    bool scrolled = false;
    // Climbs from the nearest ancestor outwards and returns the first whose edge the text crosses;
    // once a viewport is passed, crossing the top or bottom no longer counts for it or any
    // ancestor above it.
    for (int above = node.parent; above >= 0; above = _nodes[size_t(above)].parent) {
        const Node &outer = _nodes[size_t(above)];
        scrolled = scrolled || outer.viewport;
        // Right and bottom are inclusive edges, so a text ending on an ancestor's last pixel
        // column still fits.
        const bool sideways = node.text.left() < outer.rect.left() || node.text.right() > outer.rect.right();
        const bool upright = node.text.top() < outer.rect.top() || node.text.bottom() > outer.rect.bottom();
        if (sideways || (upright && !scrolled))
            return &outer;
    }
    return nullptr;
}

const RenderTree::Node *RenderTree::coveringText(const Node &node) const
{
    // Only the visible part of the text is tested; text already out of sight cannot be covered.
    const QRect text = node.text & node.shown;
    if (text.isEmpty())
        return nullptr;
    for (size_t later = size_t(node.last) + 1; later < _nodes.size(); ++later) {
        const Node &other = _nodes[later];
        // A later widget that contains the whole visible part is a layer, which `beneathLayer`
        // handles, not a partial cover.
        if (other.paints && other.shown.intersects(text) && !other.shown.contains(node.shown))
            return &other;
    }
    return nullptr;
}

QStringList RenderTree::outsideWindow() const
{
    QStringList faults;
    // The largest overshoot over the four sides: an inner left edge of -5 against an outer one of
    // 0 gives 5.
    const auto past = [](const QRect &inner, const QRect &outer) {
        return std::max({outer.left() - inner.left(), inner.right() - outer.right(), outer.top() - inner.top(),
                         inner.bottom() - outer.bottom()});
    };
    for (const Node &node : _nodes) {
        if (node.placed.isEmpty() || _window.contains(node.placed))
            continue;
        // The outermost widget that reaches out stands for its children.
        if (node.parent >= 0 && !_window.contains(_nodes[size_t(node.parent)].placed))
            continue;
        faults << QStringLiteral("%1: reaches %2 px outside the window").arg(nameOf(*node.widget)).arg(past(node.placed, _window));
    }
    // Menus and windows opened from the root's widgets.
    const QWidget *window = _root.window();
    const QRect frame(window->mapToGlobal(QPoint()), window->size());
    // The opened windows are compared in global coordinates against the window's frame.
    for (const QWidget *opened : QApplication::topLevelWidgets()) {
        if (opened == window || !opened->isVisible())
            continue;
        bool ours = false;
        // A top-level widget is counted when its parent chain reaches the root, so menus opened
        // from any descendant of the root count.
        for (const QWidget *owner = opened->parentWidget(); owner && !ours; owner = owner->parentWidget())
            ours = owner == &_root;
        const QRect place(opened->mapToGlobal(QPoint()), opened->size());
        if (ours && !frame.contains(place))
            faults << QStringLiteral("%1: opens %2 px outside the window").arg(nameOf(*opened)).arg(past(place, frame));
    }
    return faults;
}

} // namespace cadro::test
