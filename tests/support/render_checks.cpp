/*
 * Finds layout and legibility faults in a widget tree and returns them as readable texts.
 * unreadableParts first walks the visible child widgets, checking glyph coverage, whether label,
 * button and drop-down texts fit, and whether widgets in one layout overlap. It then renders the
 * tree over the app colour. Through RenderTree's nodes it checks clipping, covering, elision,
 * line-edit scrolling, text contrast and scroll bars. shownTexts gathers label and button texts in
 * tree order, and mostSeenColour picks the dominant colour of an image area.
 */
#include "support/render_checks.h"

#include "support/render_tree.h"

#include "ui/controls/app_colors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <cmath>
#include <cstdlib>
#include <optional>

namespace cadro::test {

namespace {

void checkGlyphs(const QWidget &widget, const QString &text, QStringList &faults)
{
    const QFontMetrics metrics(widget.font());
    // Whole code points are checked, so characters outside the basic plane are tested as one;
    // spaces and control characters are skipped.
    for (const uint character : text.toUcs4()) {
        if (QChar::isSpace(character) || QChar::category(character) == QChar::Other_Control)
            continue;
        if (!metrics.inFontUcs4(character))
            faults << QStringLiteral("%1: no glyph for U+%2").arg(nameOf(widget)).arg(character, 4, 16, QLatin1Char('0'));
    }
}

void checkLabel(const QLabel &label, QStringList &faults)
{
    const QString text = plainText(label);
    if (text.isEmpty())
        return;
    checkGlyphs(label, text, faults);
    const QRect room = labelRoom(label);
    const QFontMetrics metrics(label.font());
    // Wrapped labels can grow downward, so only their height is judged, through heightForWidth at
    // the current width.
    if (label.wordWrap()) {
        const int needed = label.heightForWidth(label.width());
        if (needed > label.height())
            faults << QStringLiteral("%1: needs %2 px of height, has %3").arg(nameOf(label)).arg(needed).arg(label.height());
        return;
    }
    int widest = 0;
    // Each line is measured apart: lines of 120 and 90 px in a 100 px room give "120 px of text in
    // 100 px".
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    if (widest > room.width())
        faults << QStringLiteral("%1: %2 px of text in %3 px").arg(nameOf(label)).arg(widest).arg(room.width());
}

void checkButton(const QAbstractButton &button, QStringList &faults)
{
    const QString text = button.text();
    if (text.isEmpty())
        return;
    checkGlyphs(button, text, faults);
    // The '&' mnemonic markers draw no glyph, so they are removed before measuring; the text is
    // compared with the whole button width.
    const int needed = QFontMetrics(button.font()).horizontalAdvance(QString(text).remove(QLatin1Char('&')));
    if (needed > button.width())
        faults << QStringLiteral("%1: %2 px of text in %3 px").arg(nameOf(button)).arg(needed).arg(button.width());
}

// A drop-down shows its chosen entry whole: it cuts the text, with no ellipsis and no tool tip.
void checkComboBox(const QComboBox &combo, QStringList &faults)
{
    const QString text = combo.currentText();
    if (text.isEmpty())
        return;
    checkGlyphs(combo, text, faults);
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = combo.isEditable();
    option.currentText = text;
    // The style gives the part of the combo box that shows the text, without its frame and arrow.
    const QRect field = combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
    const int needed = QFontMetrics(combo.font()).horizontalAdvance(text);
    if (needed > field.width())
        faults << QStringLiteral("%1 \"%2\": %3 px of text in %4 px").arg(nameOf(combo), text).arg(needed).arg(field.width());
}

// The cell of a grid an item stands in; items that share one are layers, one over the other.
QRect gridCell(const QLayout &layout, int index)
{
    const auto *grid = qobject_cast<const QGridLayout *>(&layout);
    if (!grid)
        return {};
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    // Columns go into x and rows into y: an item at row 1, column 2, spanning one row and three
    // columns, gives QRect(2, 1, 3, 1).
    return QRect(column, row, columns, rows);
}

// Widgets one layout places side by side must not cover each other.
void checkLayout(const QLayout &layout, QStringList &faults)
{
    QList<QPair<QWidget *, QRect>> placed;
    for (int i = 0; i < layout.count(); ++i) {
        QLayoutItem *item = layout.itemAt(i);
        // Hidden or empty widgets take no place. Nested layouts are checked on their own, so their
        // widgets never pair with this layout's.
        if (QWidget *widget = item->widget(); widget && !widget->isHidden() && !widget->geometry().isEmpty())
            placed.append({widget, gridCell(layout, i)});
        else if (QLayout *inner = item->layout())
            checkLayout(*inner, faults);
    }
    for (qsizetype a = 0; a < placed.size(); ++a)
        for (qsizetype b = a + 1; b < placed.size(); ++b) {
            const auto &[first, firstCell] = placed[a];
            const auto &[second, secondCell] = placed[b];
            // Outside a grid the cells are null, so any overlap counts. In a grid, two widgets in
            // the same cell are layers and may overlap.
            if (first->geometry().intersects(second->geometry()) && (firstCell.isNull() || firstCell != secondCell))
                faults << QStringLiteral("%1 overlaps %2").arg(nameOf(*first), nameOf(*second));
        }
}

// "…" is what Qt's elision leaves; the app's own texts never hold it.
void checkElision(const QWidget &widget, const QString &shown, int room, QStringList &faults)
{
    if (!shown.contains(QChar(0x2026)))
        return;
    const QString whole = wholeTextOf(widget);
    // With no tool tip text, or one equal to what is shown, the user has no way to read the whole
    // text.
    if (whole.isEmpty() || whole == shown) {
        faults << QStringLiteral("%1: shortened, and no tool tip shows it whole").arg(nameOf(widget));
        return;
    }
    const int needed = QFontMetrics(widget.font()).horizontalAdvance(whole);
    // The ellipsis was not needed when the whole text fits the room.
    if (needed <= room)
        faults << QStringLiteral("%1: shortened although the whole %2 px fit in %3 px").arg(nameOf(widget)).arg(needed).arg(room);
}

// A field the user has not typed in shows the start of its text.
void checkFieldStart(const QLineEdit &field, QStringList &faults)
{
    const QString text = field.displayText();
    if (text.isEmpty() || field.isModified())
        return;
    const QRect cursor = field.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The text starts at the cursor's centre minus the width of the text before the cursor. A
    // cursor at 150 with 200 px of text before it and contents starting at 4 gives a start of -50
    // and "the first 54 px scrolled away".
    const int start = cursor.center().x() - QFontMetrics(field.font()).horizontalAdvance(text.left(field.cursorPosition()));
    if (start < field.contentsRect().left())
        faults << QStringLiteral("%1: shows the end of its text, the first %2 px scrolled away")
                      .arg(nameOf(field))
                      .arg(field.contentsRect().left() - start);
}

// WCAG: large text is 24 px, or 18.7 px in bold.
bool isLarge(const QFont &font)
{
    const QFontInfo info(font);
    // pixelSize is a whole number, so 19 px stands for 18.7 px.
    return info.pixelSize() >= 24 || (info.weight() >= QFont::DemiBold && info.pixelSize() >= 19);
}

// The colours of the stops of a gradient the widget's style sheet fills it with.
QList<QColor> gradientStops(const QWidget &widget)
{
    QList<QColor> stops;
    const QString sheet = widget.styleSheet();
    const qsizetype start = sheet.indexOf(QLatin1String("gradient("));
    if (start < 0)
        return stops;
    // Only stops given as hex colours are matched; eight hex digits are read as #AARRGGBB.
    static const QRegularExpression stop(QStringLiteral(R"(stop\s*:\s*[0-9.]+\s+(#[0-9A-Fa-f]{6,8}))"));
    static const QRegularExpression end(QStringLiteral("[;}]"));
    const qsizetype stopAt = sheet.indexOf(end, start);
    // Only the first gradient in the sheet is read, up to the next ';' or '}'.
    const QString gradient = sheet.mid(start, stopAt < 0 ? -1 : stopAt - start);
    for (auto match = stop.globalMatch(gradient); match.hasNext();) {
        const QColor colour = QColor::fromString(match.next().captured(1));
        if (colour.isValid())
            stops << colour;
    }
    return stops;
}

void checkContrast(const RenderTree::Node &node, const QImage &picture, QStringList &faults)
{
    const QWidget &widget = *node.widget;
    const std::optional<QColor> drawn = widget.isEnabled() ? textColorOf(widget) : std::nullopt;
    if (!drawn)
        return;
    // What is drawn behind the line: the colour seen most often around it, the text's own aside.
    // Along a gradient no colour of the fill outnumbers the text's.
    const auto isText = [text = *drawn](QRgb pixel) {
        // Only an opaque text colour is matched, and any pixel within 3 per channel of it counts
        // as text.
        return text.alpha() == 255 && std::abs(qRed(pixel) - text.red()) <= 3 && std::abs(qGreen(pixel) - text.green()) <= 3
               && std::abs(qBlue(pixel) - text.blue()) <= 3;
    };
    // The text box is widened by 2 px above and below and then clipped to the part that is shown.
    const QColor seen = mostSeenColour(picture, node.text.adjusted(0, -2, 0, 2) & node.shown, isText);
    if (!seen.isValid())
        return;
    QList<QColor> behind{seen};
    for (const QColor &stop : gradientStops(widget))
        behind << composedOver(stop, seen);
    // Large text needs a ratio of 3:1, and other text needs 4.5:1.
    const double least = isLarge(widget.font()) ? 3.0 : 4.5;
    for (const QColor &colour : behind) {
        // The text colour is laid over each background too, so translucent text is judged as it is
        // drawn.
        const QColor text = composedOver(*drawn, colour);
        const double ratio = contrastRatio(text, colour);
        if (ratio < least) {
            faults << QStringLiteral("%1: contrast %2:1 (%3 on %4), under %5:1")
                          .arg(nameOf(widget))
                          .arg(std::floor(ratio * 10) / 10, 0, 'f', 1) // 4.46 reads 4.4, not 4.5
                          .arg(text.name(), colour.name())
                          .arg(least, 0, 'f', 1);
            // One contrast fault per widget is reported; the remaining backgrounds are not tried.
            return;
        }
    }
}

void checkScrollBar(const QScrollBar &bar, QStringList &faults)
{
    if (bar.orientation() == Qt::Horizontal)
        faults << QStringLiteral("%1: a horizontal scroll bar").arg(nameOf(bar));
    // The app's style sheet and those of the bar and each of its ancestors are searched; any
    // mention of QScrollBar counts as styled.
    QString sheets = qApp->styleSheet();
    for (const QWidget *widget = &bar; widget; widget = widget->parentWidget())
        sheets += widget->styleSheet();
    if (!sheets.contains(QLatin1String("QScrollBar")))
        faults << QStringLiteral("%1: a scroll bar in the platform's look").arg(nameOf(bar));
}

// The text checks that read the widget's place among the others.
void checkPlacedText(const RenderTree &tree, const RenderTree::Node &node, const QImage &picture, QStringList &faults)
{
    const QWidget &widget = *node.widget;
    // A node beneath another layer is not judged.
    if (tree.beneathLayer(node))
        return;
    if (const RenderTree::Node *cutter = tree.cutting(node)) {
        const QRect text = node.text;
        const QRect edge = cutter->rect;
        // The side is picked in the order right, left, bottom, top: text ending at 210 px with the
        // edge at 200 gives "10 px past the right edge".
        const QString side = text.right() > edge.right()  ? QStringLiteral("right")
                             : text.left() < edge.left()  ? QStringLiteral("left")
                             : text.bottom() > edge.bottom() ? QStringLiteral("bottom")
                                                             : QStringLiteral("top");
        const int by = side == QLatin1String("right") ? text.right() - edge.right()
                       : side == QLatin1String("left") ? edge.left() - text.left()
                       : side == QLatin1String("bottom") ? text.bottom() - edge.bottom()
                                                        : edge.top() - text.top();
        faults << QStringLiteral("%1: text runs %2 px past the %3 edge of %4").arg(nameOf(widget)).arg(by).arg(side, nameOf(*cutter->widget));
    }
    if (const RenderTree::Node *cover = tree.coveringText(node))
        faults << QStringLiteral("%1: text lies under %2").arg(nameOf(widget), nameOf(*cover->widget));
    // Wrapped labels are left out here, because checkLabel already judged their height.
    if (const auto *label = qobject_cast<const QLabel *>(&widget); label && !label->wordWrap())
        checkElision(widget, plainText(*label), labelRoom(*label).width(), faults);
    else if (const auto *button = qobject_cast<const QAbstractButton *>(&widget))
        checkElision(widget, button->text(), button->contentsRect().width(), faults);
    else if (const auto *field = qobject_cast<const QLineEdit *>(&widget))
        checkFieldStart(*field, faults);
    checkContrast(node, picture, faults);
}

void check(const QWidget &widget, QStringList &faults)
{
    if (const auto *label = qobject_cast<const QLabel *>(&widget))
        checkLabel(*label, faults);
    else if (const auto *button = qobject_cast<const QAbstractButton *>(&widget))
        checkButton(*button, faults);
    else if (const auto *combo = qobject_cast<const QComboBox *>(&widget))
        checkComboBox(*combo, faults);
    if (const QLayout *layout = widget.layout())
        checkLayout(*layout, faults);
    for (const QObject *child : widget.children())
        if (const auto *inner = qobject_cast<const QWidget *>(child); inner && !inner->isHidden() && !inner->isWindow())
            check(*inner, faults);
}

void collect(const QWidget &widget, QStringList &texts)
{
    if (const auto *label = qobject_cast<const QLabel *>(&widget); label && !plainText(*label).isEmpty())
        texts << plainText(*label);
    else if (const auto *button = qobject_cast<const QAbstractButton *>(&widget); button && !button->text().isEmpty())
        texts << button->text();
    // Texts are gathered depth first, a parent's text before its children's.
    for (const QObject *child : widget.children())
        if (const auto *inner = qobject_cast<const QWidget *>(child); inner && !inner->isHidden() && !inner->isWindow())
            collect(*inner, texts);
}

} // namespace

QStringList unreadableParts(const QWidget &root)
{
    QStringList faults;
    check(root, faults);

    // The screen as drawn, on the app colour the window gives every screen.
    QImage picture(root.size(), QImage::Format_RGB32);
    // DrawChildren without DrawWindowBackground leaves the app colour wherever no widget paints
    // its own background.
    picture.fill(appColor);
    // render is not a const member, hence the cast.
    const_cast<QWidget &>(root).render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);

    const RenderTree tree(root);
    for (const RenderTree::Node &node : tree.nodes()) {
        if (!node.text.isNull() && !node.shown.isEmpty())
            checkPlacedText(tree, node, picture, faults);
        if (const auto *bar = qobject_cast<const QScrollBar *>(node.widget))
            checkScrollBar(*bar, faults);
    }
    // The faults RenderTree reports through outsideWindow are appended as they are.
    faults << tree.outsideWindow();

    // The same fault text can come from more than one pass; each is kept once, in the order first
    // seen.
    faults.removeDuplicates();
    return faults;
}

QStringList shownTexts(const QWidget &root)
{
    QStringList texts;
    collect(root, texts);
    return texts;
}

QColor mostSeenColour(const QImage &picture, const QRect &area, const std::function<bool(QRgb)> &leftOut)
{
    const QRect inside = area & picture.rect();
    // An area outside the picture gives an invalid colour, which checkContrast treats as nothing
    // seen.
    if (inside.isEmpty())
        return {};
    // Scan lines are read as 32-bit pixels, so any other format is converted first.
    const QImage pixels = picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    QHash<QRgb, int> leftOutCounts;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++(leftOut && leftOut(line[x]) ? leftOutCounts : counts)[line[x] | 0xFF000000];
    }
    // Only what was left out is there: that is what shows.
    if (counts.isEmpty())
        counts = leftOutCounts;
    QRgb best = 0;
    int most = 0;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        // The strict comparison keeps the first of several equal counts, in the order the hash
        // yields them.
        if (it.value() > most) {
            best = it.key();
            most = it.value();
        }
    }
    return QColor::fromRgb(best);
}

} // namespace cadro::test
