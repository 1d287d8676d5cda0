#include "support/render_checks.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QTextDocument>
#include <QWidget>

namespace cadro::test {

namespace {

QString plainText(const QLabel &label)
{
    if (label.textFormat() == Qt::PlainText || (label.textFormat() == Qt::AutoText && !Qt::mightBeRichText(label.text())))
        return label.text();
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText();
}

QString nameOf(const QWidget &widget)
{
    QString name = widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className()) : widget.objectName();
    if (const auto *label = qobject_cast<const QLabel *>(&widget))
        name += QStringLiteral(" \"%1\"").arg(plainText(*label));
    else if (const auto *button = qobject_cast<const QAbstractButton *>(&widget))
        name += QStringLiteral(" \"%1\"").arg(button->text());
    return name;
}

void checkGlyphs(const QWidget &widget, const QString &text, QStringList &faults)
{
    const QFontMetrics metrics(widget.font());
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
    const QRect room = label.contentsRect().marginsRemoved(QMargins(label.margin(), label.margin(), label.margin(), label.margin()));
    const QFontMetrics metrics(label.font());
    if (label.wordWrap()) {
        const int needed = label.heightForWidth(label.width());
        if (needed > label.height())
            faults << QStringLiteral("%1: needs %2 px of height, has %3").arg(nameOf(label)).arg(needed).arg(label.height());
        return;
    }
    int widest = 0;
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
    const int needed = QFontMetrics(button.font()).horizontalAdvance(QString(text).remove(QLatin1Char('&')));
    if (needed > button.width())
        faults << QStringLiteral("%1: %2 px of text in %3 px").arg(nameOf(button)).arg(needed).arg(button.width());
}

// Widgets one layout places side by side must not cover each other.
void checkLayout(const QLayout &layout, QStringList &faults)
{
    QList<QWidget *> placed;
    for (int i = 0; i < layout.count(); ++i) {
        QLayoutItem *item = layout.itemAt(i);
        if (QWidget *widget = item->widget(); widget && !widget->isHidden() && !widget->geometry().isEmpty())
            placed << widget;
        else if (QLayout *inner = item->layout())
            checkLayout(*inner, faults);
    }
    for (qsizetype a = 0; a < placed.size(); ++a)
        for (qsizetype b = a + 1; b < placed.size(); ++b)
            if (placed[a]->geometry().intersects(placed[b]->geometry()))
                faults << QStringLiteral("%1 overlaps %2").arg(nameOf(*placed[a]), nameOf(*placed[b]));
}

void check(const QWidget &widget, QStringList &faults)
{
    if (const auto *label = qobject_cast<const QLabel *>(&widget))
        checkLabel(*label, faults);
    else if (const auto *button = qobject_cast<const QAbstractButton *>(&widget))
        checkButton(*button, faults);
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
    for (const QObject *child : widget.children())
        if (const auto *inner = qobject_cast<const QWidget *>(child); inner && !inner->isHidden() && !inner->isWindow())
            collect(*inner, texts);
}

} // namespace

QStringList unreadableParts(const QWidget &root)
{
    QStringList faults;
    check(root, faults);
    return faults;
}

QStringList shownTexts(const QWidget &root)
{
    QStringList texts;
    collect(root, texts);
    return texts;
}

} // namespace cadro::test
