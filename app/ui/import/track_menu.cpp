// The track menu of the list's rows, opened over the list from its model.

#include "ui/import/wave_forms.h"

#include "flows/import/track_menu_model.h"
#include "ui/controls/cadro_style.h"
#include "ui/controls/ui_resources.h"
#include "ui/shell/navigator.h"

#include <QCoro/QCoroSignal>
#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace cadro {

namespace {

// An entry with an action becomes an item. An entry without one becomes a submenu built from its
// `submenu` list and styled like the top menu. Submenu items are added as plain actions, so
// nesting stops at one level.
QMenu *buildTrackMenu(const std::vector<TrackMenuEntry> &entries, QWidget *parent)
{
    ensureUiResources();
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("trackMenu"));
    menu->setStyleSheet(QStringLiteral("QMenu { background: #212429; color: white; border: 1px solid rgba(255,255,255,0.12); }"
                                       "QMenu::item { min-height: 30px; padding: 0 18px 0 10px; }"
                                       "QMenu::icon { padding-left: 10px; }"
                                       "QMenu::item:selected { background: rgba(255,255,255,0.08); }"));
    keepInWindow(menu);
    auto addEntry = [](QMenu *into, const TrackMenuEntry &entry) {
        QAction *action = entry.icon.isEmpty() ? into->addAction(entry.label) : into->addAction(QIcon(entry.icon), entry.label);
        // The callback is copied into the connection, so it outlives the entries vector. The
        // connection's context is the menu, so it ends with the menu.
        QObject::connect(action, &QAction::triggered, into, [onTap = entry.onTap] { onTap(); });
    };
    for (const TrackMenuEntry &entry : entries) {
        if (entry.onTap) {
            addEntry(menu, entry);
            continue;
        }
        QMenu *submenu = menu->addMenu(QIcon(entry.icon), entry.label);
        submenu->setObjectName(entry.label);
        submenu->setStyleSheet(menu->styleSheet());
        keepInWindow(submenu);
        for (const TrackMenuEntry &item : entry.submenu)
            addEntry(submenu, item);
    }
    return menu;
}

} // namespace

// With no list widget, the menu is placed on the navigator's host window. `at` is in window
// coordinates and is mapped to global, or used as is when there is no window. `WA_DeleteOnClose`
// frees the menu after it closes. The task completes when the menu begins to hide, that is, on a
// choice or a dismissal.
QCoro::Task<> openTrackMenu(std::vector<TrackMenuEntry> entries, QWidget *list, QPoint at)
{
    QWidget *window = list ? list->window() : navigatorKey().host();
    QMenu *menu = buildTrackMenu(entries, window);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(window ? window->mapToGlobal(at) : at);
    co_await qCoro(menu, &QMenu::aboutToHide);
}

} // namespace cadro
