/*
 * A tool button that builds a fresh menu from its stored actions on each click and pops it up
 * below itself. Entries are QActions owned by the button; the menu gets copies of their text and
 * icon, and choosing a copy triggers the original through a guarded pointer, so callers connect
 * only to the actions addItem returns. choose triggers an original directly, with no menu.
 */
#include "ui/controls/cadro_popup_button.h"

#include "ui/controls/cadro_style.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QPointer>

namespace cadro {

CadroPopupButton::CadroPopupButton(QIcon icon, std::optional<QString> label, QWidget *parent)
    : QToolButton(parent)
    , _label(std::move(label))
{
    setIcon(icon);
    setIconSize(QSize(16, 16));
    setCursor(Qt::PointingHandCursor);
    setAutoRaise(true);
    setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; background: transparent; }"));
    if (_label) {
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        setLayoutDirection(Qt::RightToLeft); // the icon after the label
        // A label over 24 characters gets a fixed width of 160; its text is elided to 160 - 16 - 5
        // - 8 = 131 points, leaving room for the 16-point icon and spacing.
        if (_label->size() > 24) {
            setFixedWidth(160);
            setText(fontMetrics().elidedText(*_label, Qt::ElideRight, 160 - 16 - 5 - 8));
            // What the ellipsis cut is read in the tool tip.
            if (text() != *_label)
                setToolTip(*_label);
        } else {
            setText(*_label);
        }
    }
    connect(this, &QToolButton::clicked, this, &CadroPopupButton::openMenu);
}

QAction *CadroPopupButton::addItem(const QString &label, const std::optional<QIcon> &icon)
{
    // Owned by the button, so the entry lives as long as the button does.
    auto *item = new QAction(label, this);
    if (icon)
        item->setIcon(*icon);
    _items.push_back(item);
    return item;
}

QMenu *CadroPopupButton::buildMenu(QWidget *parent) const
{
    auto *menu = new QMenu(parent);
    menu->setStyleSheet(QStringLiteral("QMenu { background: #212429; color: white; }"
                                       "QMenu::item { min-height: 40px; padding: 0 16px 0 10px; }"
                                       "QMenu::icon { padding-left: 10px; }"
                                       "QMenu::item:selected { background: rgba(255,255,255,0.08); }"));
    // On each Show, the menu is moved to lie inside the window it opens over.
    keepInWindow(menu);
    for (QAction *item : _items) {
        QAction *action = item->icon().isNull() ? menu->addAction(item->text()) : menu->addAction(item->icon(), item->text());
        // The menu outlives the button: an entry may rebuild the screen the button sits in.
        QObject::connect(action, &QAction::triggered, menu, [item = QPointer<QAction>(item)] {
            // The original action may be gone by the time the copy fires; the QPointer is null
            // then, and nothing is triggered.
            if (item)
                item->trigger();
        });
    }
    return menu;
}

bool CadroPopupButton::choose(const QString &label) const
{
    for (QAction *item : _items) {
        if (item->text() == label) {
            // With duplicate labels, only the first entry added is triggered.
            item->trigger();
            return true;
        }
    }
    return false;
}

void CadroPopupButton::openMenu()
{
    // Held by the window: an entry may rebuild the screen this button sits in.
    QMenu *menu = buildMenu(window());
    // Deleted when closed, so the menus that each click builds do not pile up under the window.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(mapToGlobal(QPoint(0, 35)));
}

} // namespace cadro
