/*
 * Walks a widget tree and collects one line of text for each control that does not use the app's
 * shared controls. check() examines a widget and then recurses into its visible child widgets that
 * are not windows of their own. It appends to one fault list, which mismatchedControls() starts
 * empty and returns. A single widget can add several faults: a plain combo box, a tab widget
 * without the cadroTabs flag or one that draws a bar base, a dialog-action button that is not a
 * CadroTextButton or sits outside a button row, and a row whose visible buttons differ in size.
 */
#include "support/control_checks.h"

#include "ui/controls/cadro_combo_box.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/dialog_button_row.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

namespace cadro::test {

namespace {

// A button counts as a dialog action only if its text matches exactly, so "Cancel" matches but
// "cancel" does not.
const QStringList dialogActions{QStringLiteral("Cancel"), QStringLiteral("Confirm"), QStringLiteral("Save"),
                                QStringLiteral("Restore"), QStringLiteral("Dismiss"), QStringLiteral("Delete"),
                                QStringLiteral("Print"), QStringLiteral("Add to queue"), QStringLiteral("Create print"),
                                QStringLiteral("Close"), QStringLiteral("Yes"), QStringLiteral("Restore to default")};

QString nameOf(const QWidget &widget)
{
    // Falls back to the class name when the object name is empty, so every fault line names
    // something.
    return widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className()) : widget.objectName();
}

bool inRow(const QWidget &widget)
{
    // Only the direct parent is checked, so a button nested one level deeper inside a row is
    // reported as outside it.
    const QWidget *parent = widget.parentWidget();
    return parent && parent->property(dialogButtonRowName).toBool();
}

void check(const QWidget &widget, QStringList &faults)
{
    if (const auto *combo = qobject_cast<const QComboBox *>(&widget); combo && !qobject_cast<const CadroComboBox *>(combo))
        faults << QStringLiteral("%1: a drop-down of its own").arg(nameOf(widget));
    if (const auto *tabs = qobject_cast<const QTabWidget *>(&widget);
        tabs && (!tabs->property("cadroTabs").toBool() || tabs->tabBar()->drawBase()))
        faults << QStringLiteral("%1: a tab row of its own").arg(nameOf(widget));
    if (const auto *button = qobject_cast<const QAbstractButton *>(&widget); button && dialogActions.contains(button->text())) {
        if (!qobject_cast<const CadroTextButton *>(button))
            faults << QStringLiteral("%1 \"%2\": not the app's button").arg(nameOf(widget), button->text());
        else if (button->text() != QLatin1String("Restore to default") && !inRow(*button))
            faults << QStringLiteral("%1 \"%2\": outside a dialog button row").arg(nameOf(widget), button->text());
    }
    if (widget.property(dialogButtonRowName).toBool()) {
        QSize size;
        for (const CadroTextButton *button : widget.findChildren<CadroTextButton *>(Qt::FindDirectChildrenOnly)) {
            // Hidden buttons and "Restore to default" take no part in the size comparison.
            if (button->isHidden() || button->text() == QLatin1String("Restore to default"))
                continue;
            // Each button is compared with the one before it, not with the first. Sizes 80x24,
            // 90x24, 90x24 give one fault, for the second button only.
            if (size.isValid() && button->size() != size)
                faults << QStringLiteral("\"%1\": %2x%3 beside buttons of %4x%5")
                              .arg(button->text())
                              .arg(button->width())
                              .arg(button->height())
                              .arg(size.width())
                              .arg(size.height());
            size = button->size();
        }
    }
    // A hidden child or a window is skipped together with its whole subtree.
    for (const QObject *child : widget.children())
        if (const auto *inner = qobject_cast<const QWidget *>(child); inner && !inner->isHidden() && !inner->isWindow())
            check(*inner, faults);
}

} // namespace

QStringList mismatchedControls(const QWidget &root)
{
    QStringList faults;
    check(root, faults);
    return faults;
}

} // namespace cadro::test
