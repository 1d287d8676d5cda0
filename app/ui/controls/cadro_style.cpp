/*
 * Builds the app's style sheets from the shared colours and field measures, each call returning a
 * new string with its %n slots filled, and builds the app's palette. The styling helpers apply
 * these to widgets. styleMenu and keepInWindow attach a MenuPlacement event filter, owned by the
 * menu, which on each Show moves the menu inside the window beneath it. keepInWindow marks the
 * menu with a property, so repeated calls add only one filter.
 */
#include "ui/controls/cadro_style.h"

#include "ui/controls/app_colors.h"
#include "ui/controls/app_icons.h"

#include <QEvent>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>

namespace cadro {

namespace {

// HexArgb gives #AARRGGBB, keeping the alpha that the translucent whiteAt colours rely on; the
// default name() drops it.
QString css(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

} // namespace

namespace cadroStyle {

QString comboBox()
{
    // A multi-argument arg call fills the lowest free slots in order, and ints need their own
    // call, so slots go %1-%2, %3, %4, then %5-%9. Both %2 uses take fieldBorder, and min-height
    // is 28 - 2 = 26.
    return QStringLiteral("QComboBox { color: white; background: %1; border: 1px solid %2; border-radius: %3px;"
                          " padding: 0 26px 0 10px; min-height: %4px; }"
                          "QComboBox:hover { border-color: %5; }"
                          "QComboBox:disabled { color: %6; }"
                          "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 24px;"
                          " border: none; background: transparent; }"
                          "QComboBox::down-arrow { image: url(%7); width: 12px; height: 12px; }"
                          "QComboBox QAbstractItemView { color: white; background: %8; border: 1px solid %2; outline: none;"
                          " selection-background-color: %9; padding: 4px; }")
        .arg(css(fieldFill), css(fieldBorder))
        .arg(fieldRadius)
        .arg(fieldHeight - 2)
        .arg(css(whiteAt(0.3)), css(whiteAt(0.4)), appIconPath(AppIcon::chevronDown), css(popupFill), css(whiteAt(0.1)));
}

QString lineEdit()
{
    return QStringLiteral("QLineEdit { color: white; background: %1; border: 1px solid %2; border-radius: %3px; padding: 0 8px;"
                          " min-height: %4px; }"
                          "QLineEdit:focus { border-color: %5; }")
        .arg(css(fieldFill), css(fieldBorder))
        .arg(fieldRadius)
        .arg(fieldHeight - 2)
        .arg(css(whiteAt(0.35)));
}

QString menu()
{
    return QStringLiteral("QMenu { background: %1; color: white; border: 1px solid %2; padding: 4px; }"
                          "QMenu::item { padding: 6px 18px 6px 10px; border-radius: 4px; }"
                          "QMenu::item:selected { background: %3; }"
                          "QMenu::item:disabled { color: %4; }"
                          "QMenu::icon { padding-left: 8px; }"
                          "QMenu::separator { height: 1px; background: %2; margin: 4px 6px; }")
        .arg(css(popupFill), css(whiteAt(0.12)), css(whiteAt(0.1)), css(whiteAt(0.45)));
}

QString tabs()
{
    return QStringLiteral("QTabWidget::pane { border: none; }"
                          "QTabBar::tab { color: %1; background: transparent; border: none; padding: 8px 18px; margin-right: 4px;"
                          " border-radius: 6px; }"
                          "QTabBar::tab:selected { color: white; background: %2; }"
                          "QTabBar::tab:hover:!selected { color: %3; }")
        .arg(css(whiteAt(0.6)), css(overlayColor), css(whiteAt(0.85)));
}

QString dialogPanel()
{
    return QStringLiteral("*[dialogPanel=\"true\"] { background: %1; border: 1px solid %2; border-radius: 12px; }")
        .arg(css(dialogFill), css(whiteAt(0.12)));
}

QString scrollBars()
{
    return QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
                          "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 30px; }"
                          "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                          "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
        .arg(css(whiteAt(0.24)));
}

QString scrollArea()
{
    // The second selector also reaches the widget inside the viewport, so the scrolled content is
    // transparent too; the scroll bar rules are appended to the same sheet.
    return QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }") + scrollBars();
}

} // namespace cadroStyle

QPalette appPalette(QPalette from)
{
    const QColor words = whiteAt(0.7);
    from.setColor(QPalette::Window, appColor);
    from.setColor(QPalette::Base, appColor);
    from.setColor(QPalette::AlternateBase, QColor::fromRgba(0xFF2A2E34));
    from.setColor(QPalette::WindowText, words);
    from.setColor(QPalette::Text, words);
    // Buttons, drop-downs and the column headers of lists: lighter than the window, still dark.
    from.setColor(QPalette::Button, cadroStyle::popupFill);
    from.setColor(QPalette::ButtonText, words);
    from.setColor(QPalette::Light, QColor::fromRgba(0xFF4B515B));
    from.setColor(QPalette::Midlight, QColor::fromRgba(0xFF3A3F47));
    from.setColor(QPalette::Mid, QColor::fromRgba(0xFF33373E));
    from.setColor(QPalette::Dark, QColor::fromRgba(0xFF16181B));
    from.setColor(QPalette::Shadow, Qt::black);
    from.setColor(QPalette::Highlight, accentFill);
    from.setColor(QPalette::HighlightedText, Qt::white);
    from.setColor(QPalette::BrightText, Qt::white);
    from.setColor(QPalette::ToolTipBase, cadroStyle::popupFill);
    from.setColor(QPalette::ToolTipText, Qt::white);
    from.setColor(QPalette::Link, accentText);
    from.setColor(QPalette::LinkVisited, accentText);
    from.setColor(QPalette::PlaceholderText, cadroStyle::placeholderText);
    // These must follow the calls above, which set a role in every colour group and would
    // overwrite the disabled entries.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        from.setColor(QPalette::Disabled, role, whiteAt(0.4));
    return from;
}

namespace {

/** Moves its menu inside the window the menu opens over, as it comes into view. */
class MenuPlacement : public QObject
{
public:
    explicit MenuPlacement(QMenu *menu)
        : QObject(menu)
        , _menu(menu)
    {
    }

    // Always returns false, so the Show event still reaches the menu after it has been moved.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Shown, not yet mapped: the menu stands where Qt put it and can still move unseen.
        if (watched == _menu && event->type() == QEvent::Show)
            place();
        return false;
    }

private:
    // The window under the menu: the first of its owners that is not a menu or other popup.
    const QWidget *window() const
    {
        // A submenu's parent is a menu in a Popup window, so the loop climbs past menus to the
        // first ordinary window of a widget up the chain.
        for (const QWidget *owner = _menu->parentWidget(); owner; owner = owner->parentWidget()) {
            if (owner->window()->windowType() != Qt::Popup)
                return owner->window();
        }
        // A menu with no such owner, for example one with no parent, is left where Qt placed it.
        return nullptr;
    }

    void place()
    {
        const QWidget *host = window();
        if (!host)
            return;
        // The host's rectangle in global coordinates, like the geometry of a top-level popup.
        const QRect frame(host->mapToGlobal(QPoint()), host->size());
        QRect place = _menu->geometry();
        // A submenu that would cross the right edge first flips to end one pixel left of its
        // parent menu; the clamps below still apply afterwards.
        if (const auto *parent = qobject_cast<const QMenu *>(_menu->parentWidget()); parent && place.right() > frame.right())
            place.moveRight(parent->geometry().left() - 1);
        // Right is clamped before left and bottom before top, so a menu larger than the window
        // ends pinned to the window's left and top edges.
        if (place.right() > frame.right())
            place.moveRight(frame.right());
        if (place.left() < frame.left())
            place.moveLeft(frame.left());
        if (place.bottom() > frame.bottom())
            place.moveBottom(frame.bottom());
        if (place.top() < frame.top())
            place.moveTop(frame.top());
        // Moves only on a change, so a menu that already fits gets no extra move.
        if (place.topLeft() != _menu->pos())
            _menu->move(place.topLeft());
    }

    QMenu *_menu;
};

} // namespace

void styleMenu(QMenu *menu)
{
    menu->setStyleSheet(cadroStyle::menu());
    keepInWindow(menu);
}

void keepInWindow(QMenu *menu)
{
    // The property makes a second call a no-op, so there is never a second filter placing the menu
    // twice.
    if (menu->property("keptInWindow").toBool())
        return;
    menu->setProperty("keptInWindow", true);
    // The filter is parented to the menu and is deleted with it.
    menu->installEventFilter(new MenuPlacement(menu));
}

void styleDialogPanel(QWidget *panel)
{
    // Without this attribute, a plain QWidget does not paint the background its style sheet sets.
    panel->setAttribute(Qt::WA_StyledBackground);
    // The property matches the sheet's *[dialogPanel="true"] selector, which keeps the rule on the
    // panel and off its children.
    panel->setProperty("dialogPanel", true);
    panel->setStyleSheet(cadroStyle::dialogPanel());
}

void styleTabs(QTabWidget *tabs)
{
    tabs->setProperty("cadroTabs", true);
    tabs->setDocumentMode(true);
    // The document-mode frame draws a line across the whole row beside the tabs.
    tabs->tabBar()->setDrawBase(false);
    tabs->setStyleSheet(cadroStyle::tabs());
}

} // namespace cadro
