#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QLabel;
class QWidget;

namespace cadro::test {

/** The plain text a label shows. */
QString plainText(const QLabel &label);
/** The rectangle a label lays its text out in, in its own coordinates. */
QRect labelRoom(const QLabel &label);
/** A widget's name in a fault: its object name or class, its text and the nearest named widget it sits in. */
QString nameOf(const QWidget &widget);
/** The whole of a shortened text: the widget's "fullText" property, else its tool tip as plain text. */
QString wholeTextOf(const QWidget &widget);
/**
 * The colour the widget draws its text in, as it is, maybe translucent: its palette's for labels,
 * fields and Qt's own buttons, the colour the app's own buttons report for theirs. None for a
 * widget whose text colour cannot be read (rich text with colours of its own, a painter of its own).
 */
std::optional<QColor> textColorOf(const QWidget &widget);

/**
 * The visible widgets under a root in the order they are drawn (a widget is drawn over every
 * widget before it that is not its ancestor), each with where it lies and what of it shows.
 */
class RenderTree
{
public:
    struct Node
    {
        const QWidget *widget = nullptr;
        int parent = -1;       // index of the parent's node, -1 for the root
        int last = 0;          // index of its last descendant (its own when it has none)
        QRect rect;            // in the root's coordinates
        QRect shown;           // the part its ancestors and the window leave visible
        QRect placed;          // the part its ancestors leave visible, the window aside
        QRect text;            // where its text is drawn, within its rectangle; null without text
        bool viewport = false; // a scroll area's viewport
        bool paints = false;   // draws over its whole rectangle: a background, or a widget with no children
    };

    explicit RenderTree(const QWidget &root);

    const std::vector<Node> &nodes() const { return _nodes; }
    /** Whether a widget drawn later covers the node's visible part whole (a dialog's barrier, a veil). */
    bool beneathLayer(const Node &node) const;
    /** The nearest widget the node sits in whose edge cuts the node's text; null when none does. */
    const Node *cutting(const Node &node) const;
    /** A widget drawn later that covers part of the node's text; null when none does. */
    const Node *coveringText(const Node &node) const;
    /** A line for each widget, and each menu or window one opened, that reaches outside the window. */
    QStringList outsideWindow() const;

private:
    void add(const QWidget &widget, int parent, QPoint offset, const QRect &shownClip, const QRect &placedClip);

    const QWidget &_root;
    QRect _window; // the window, in the root's coordinates
    std::vector<Node> _nodes;
};

} // namespace cadro::test
