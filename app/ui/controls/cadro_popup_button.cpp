#include "ui/controls/cadro_popup_button.h"

#include "ui/controls/cadro_style.h"

#include <QFontMetrics>
#include <QMenu>

namespace cadro {

CadroPopupButton::CadroPopupButton(QIcon icon, std::optional<QString> label, std::vector<CadroPopupItem> items,
                                   QWidget *parent)
    : QToolButton(parent)
    , _label(std::move(label))
    , _items(std::move(items))
{
    setIcon(icon);
    setIconSize(QSize(16, 16));
    setCursor(Qt::PointingHandCursor);
    setAutoRaise(true);
    setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; background: transparent; }"));
    if (_label) {
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        setLayoutDirection(Qt::RightToLeft); // the icon after the label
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

QMenu *CadroPopupButton::buildMenu(QWidget *parent) const
{
    auto *menu = new QMenu(parent);
    menu->setStyleSheet(QStringLiteral("QMenu { background: #212429; color: white; }"
                                       "QMenu::item { min-height: 40px; padding: 0 16px 0 10px; }"
                                       "QMenu::icon { padding-left: 10px; }"
                                       "QMenu::item:selected { background: rgba(255,255,255,0.08); }"));
    keepInWindow(menu);
    for (const CadroPopupItem &item : _items) {
        QAction *action = item.icon ? menu->addAction(*item.icon, item.label) : menu->addAction(item.label);
        const auto onTap = item.onTap;
        QObject::connect(action, &QAction::triggered, menu, [onTap] {
            if (onTap)
                onTap();
        });
    }
    return menu;
}

bool CadroPopupButton::choose(const QString &label) const
{
    for (const CadroPopupItem &item : _items) {
        if (item.label == label) {
            if (item.onTap)
                item.onTap();
            return true;
        }
    }
    return false;
}

void CadroPopupButton::openMenu()
{
    // Held by the window: an entry may rebuild the screen this button sits in.
    QMenu *menu = buildMenu(window());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(mapToGlobal(QPoint(0, 35)));
}

} // namespace cadro
