/*
 * Builds the drop-down buttons that choose a route (an output or a bus) for an instrument class, a
 * track, an export category or the prints' mix source. Each click builds a fresh QMenu holding
 * RouteSearchList widgets, pops it under the button through openMenu, and hands the picked route
 * to a callback that writes it and then calls onChanged. Next to the menu, a click may start a
 * background read of the DAW's outputs through the OutputChooserServices kept in the container;
 * the lists see its results only when they are refilled, on opening a submenu or on a search. A
 * menu is deleted once it closes, and the button keeps a QPointer to it in its "chooserMenu"
 * property for chooserMenu to return.
 */
#include "ui/settings/output_choosers.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/export/export_category.h"
#include "core/export/export_data_model.h"
#include "core/logging.h"
#include "core/string_functions.h"
#include "daw/pro_tools/pro_tools_outputs.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/cadro_field_button.h"
#include "ui/controls/cadro_style.h"
#include "ui/controls/text_label.h"
#include "ui/controls/tinted_icon.h"
#include "ui/shell/panel_overlay.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <exception>

namespace cadro {

namespace {

// Upper bound in pixels for a route list inside a menu; RouteSearchList takes its search field,
// the layout spacing and its margins off it to get the tallest list.
constexpr int submenuMaxHeight = 400;

/** A submenu whose search list is built when it opens, so it shows the list as it is then. */
QMenu *searchSubmenu(QMenu *parent, const QString &title, AppContainer &ref, RouteChoice choice, const QString &hint,
                     std::function<void(RouteRef)> onPick)
{
    // addMenu parents the submenu to `parent`, so it is deleted along with the main menu.
    auto *submenu = parent->addMenu(title);
    submenu->setObjectName(title);
    styleMenu(submenu);
    AppContainer *r = &ref;
    // Each opening clears the previous list and builds a new RouteSearchList, so routes read since
    // the last opening show up; the container is captured by pointer because the handler outlives
    // this call.
    QObject::connect(submenu, &QMenu::aboutToShow, submenu, [submenu, parent, r, choice, hint, onPick] {
        submenu->clear();
        auto *action = new QWidgetAction(submenu);
        auto *list = new RouteSearchList(*r, choice, hint);
        // A pick closes the whole parent menu rather than just this submenu, which, with
        // WA_DeleteOnClose from openMenu, deletes it and every list in it.
        QObject::connect(list, &RouteSearchList::picked, list, [parent, onPick](RouteRef route) {
            onPick(std::move(route));
            parent->close();
        });
        list->setMaximumHeight(submenuMaxHeight);
        action->setDefaultWidget(list);
        submenu->addAction(action);
    });
    return submenu;
}

// Flat, transparent tool button; selectRoutingButtonIcon replaces its style sheet afterwards.
QToolButton *chooserButton(const QString &name)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QToolButton { color: white; border: none; background: transparent; padding: 2px 4px; }"));
    return button;
}

/** Opens `menu` under the button and keeps it reachable for as long as it lives. */
void openMenu(QToolButton *button, QMenu *menu)
{
    styleMenu(menu);
    // The menu frees itself on closing, so each click builds a new one without the old ones piling
    // up.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // A QPointer, so chooserMenu reads null once the menu has been deleted, not a dangling
    // pointer.
    button->setProperty("chooserMenu", QVariant::fromValue(QPointer<QMenu>(menu)));
    // Popped up at the button's bottom-left corner, mapped to global coordinates.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

/** The import choosers' main menu: "Output", "Bus" and, while the owner has a route, "Remove route". */
QMenu *importMenu(QToolButton *button, AppContainer &ref, RouteChoice outputs, bool hasRoute,
                  std::function<void(RouteRef)> onPick, std::function<void()> onRemove)
{
    auto *menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("chooserMenu"));
    // "Output" lists the choice the caller passes (every or outputs), while "Bus" lists buses;
    // both hand their pick to the same onPick.
    searchSubmenu(menu, QStringLiteral("Output"), ref, outputs, QStringLiteral("Search Output..."), onPick);
    searchSubmenu(menu, QStringLiteral("Bus"), ref, RouteChoice::buses, QStringLiteral("Search Bus..."), onPick);
    if (hasRoute) {
        auto *remove = menu->addAction(appIcon(AppIcon::close), QStringLiteral("Remove route"));
        remove->setObjectName(QStringLiteral("Remove route"));
        // The handler is tied to the menu, so it goes when the menu is deleted on close.
        QObject::connect(remove, &QAction::triggered, menu, [onRemove] { onRemove(); });
    }
    return menu;
}

/** The export choosers' single list, built before any read. */
QMenu *exportMenu(QToolButton *button, AppContainer &ref, std::function<void(RouteRef)> onPick)
{
    auto *menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("chooserMenu"));
    auto *action = new QWidgetAction(menu);
    // Unlike the import submenus, this list is filled once, here; routes read later reach it only
    // when the search text changes and it refills.
    auto *list = new RouteSearchList(ref, RouteChoice::exportEvery, QStringLiteral("Search Output..."));
    QObject::connect(list, &RouteSearchList::picked, list, [menu, onPick](RouteRef route) {
        onPick(std::move(route));
        menu->close();
    });
    list->setMaximumHeight(submenuMaxHeight);
    action->setDefaultWidget(list);
    menu->addAction(action);
    return menu;
}

/** The import choosers read the DAW only while routing is off and the list is empty. */
QCoro::Task<> readImportRoutes(QPointer<QWidget> context, AppContainer *ref)
{
    // Returns without reading while routing is on, once outputs are already listed, or when the
    // context widget has been destroyed.
    const auto &routes = ref->read(routeOutputProvider);
    if (routes.routing || !routes.routeOutputs->empty() || !context)
        co_return;
    // The outputs are not returned: the reader stores them where routeOutputProvider's lists are
    // read, for the next refill.
    co_await ref->read(outputChooserServicesProvider).getOutputs(*ref, screenContext(context.data(), *ref));
}

} // namespace

std::unique_ptr<OutputChooserServices> buildOutputChooserServices(AppContainer &)
{
    // Each member wraps the free reader of the same name and takes the container at every call
    // instead of keeping it.
    return std::make_unique<OutputChooserServices>(OutputChooserServices{
        [](AppContainer &ref, ScreenContext context) { return getOutputs(ref, context); },
        [](AppContainer &ref) { return getOutputsExport(ref); },
        [](AppContainer &ref) { return getOutputsExportSettings(ref); },
    });
}

RouteSearchList::RouteSearchList(AppContainer &ref, RouteChoice choice, const QString &hint, QWidget *parent)
    : QWidget(parent)
    , _search(new QLineEdit(this))
    , _list(new QListWidget(this))
{
    setObjectName(QStringLiteral("routeSearchList"));
    setMinimumWidth(220);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    _search->setPlaceholderText(hint);
    _search->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: rgba(255,255,255,15); border: none;"
                                          " border-radius: 4px; padding: 4px; }"));
    _list->setStyleSheet(QStringLiteral("QListWidget { color: white; background: transparent; border: none; }"
                                        "QListWidget::item { padding: 4px 2px; }")
                         + cadroStyle::scrollBars());
    layout->addWidget(_search);
    layout->addWidget(_list);
    // Filled before the height is computed, so the height matches the real row count.
    fill(chooserRoutes(ref, choice));
    // As tall as the routes there are, up to the menu's limit: a short list leaves no empty
    // panel under it, a long one scrolls. A search keeps the height, so the menu stays still.
    const int rows = std::max(_list->count(), 1);
    // The 12 is the layout's top and bottom margins of 6 each; with a 26 px search field and 6 px
    // spacing, tallest = 400 - 26 - 6 - 12 = 356.
    const int tallest = submenuMaxHeight - _search->sizeHint().height() - layout->spacing() - 12;
    // Example: 5 rows of 20 px with a 1 px frame give 100 + 2 = 102; 30 such rows would want 602
    // and are capped at the tallest height.
    _list->setFixedHeight(std::min(rows * _list->sizeHintForRow(0) + 2 * _list->frameWidth(), tallest));
    AppContainer *r = &ref;
    // Every change of the search takes the live list again: a read may have filled it meanwhile.
    connect(_search, &QLineEdit::textChanged, this,
            [this, r, choice](const QString &text) { fill(chooserRoutes(*r, choice, text)); });
    // A clicked row maps straight to _shown; the "None found" item has no flags, so it cannot be
    // clicked, and the bounds check drops any row beyond _shown.
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = _list->row(item);
        if (row >= 0 && row < int(_shown.size()))
            emit picked(_shown[size_t(row)]);
    });
}

bool RouteSearchList::pick(const QString &displayName)
{
    for (int i = 0; i < int(_shown.size()); ++i) {
        if (_shown[size_t(i)]->getDisplayName() == displayName) {
            // Emits the list's own itemClicked, so a pick takes the same path as a mouse click;
            // with duplicate names the first shown one wins.
            emit _list->itemClicked(_list->item(i));
            return true;
        }
    }
    return false;
}

void RouteSearchList::fill(const RouteList &routes)
{
    // _shown keeps the same order as the items, so row i is _shown[i].
    _shown = routes;
    _list->clear();
    for (const auto &route : routes)
        _list->addItem(route->getDisplayName());
    // Said in the list, not shown as an empty box; it picks nothing.
    if (routes.empty()) {
        auto *none = new QListWidgetItem(QStringLiteral("None found"), _list);
        none->setFlags(Qt::NoItemFlags);
    }
}

QMenu *chooserMenu(QToolButton *button)
{
    // Null when the button has never opened a menu or its menu has closed and been deleted.
    return button->property("chooserMenu").value<QPointer<QMenu>>().data();
}

QToolButton *selectRoutingButton(QWidget *context, AppContainer &ref, int index, std::function<void()> onChanged)
{
    // A field with the shared chevron, as every drop-down of the app.
    auto *button = new CadroFieldButton;
    button->setObjectName(QStringLiteral("selectRoutingButton"));
    // The class's route is read once, here: the label and the `route` captured below keep this
    // value at later clicks.
    const auto &classes = *ref.read(instrumentProvider).instruments;
    // An index out of range gives an empty route, shown as "Select output" and with no "Remove
    // route" entry.
    const QString route = index >= 0 && index < int(classes.size()) ? classes[size_t(index)]->routeOutput : QString();
    button->setText(route.isEmpty() ? QStringLiteral("Select output") : shortenString(route, 14));
    button->setToolTip(plainToolTip(route));
    AppContainer *r = &ref;
    QPointer<QWidget> where(context);
    QObject::connect(button, &QToolButton::clicked, button, [button, r, index, route, onChanged, where] {
        // Picking and removing both go through `set`; removing writes an empty name.
        auto set = [r, index, onChanged](const QString &name) {
            r->read(instrumentProvider).setInstrumentClassOutput(index, name);
            onChanged();
        };
        openMenu(button, importMenu(
                             button, *r, RouteChoice::every, !route.isEmpty(),
                             [set](RouteRef chosen) { set(chosen->getDisplayName()); }, [set] { set(QString()); }));
        // Started after the menu is up; its routes appear in a submenu at its next opening or
        // search.
        detach(readImportRoutes(where, r));
    });
    return button;
}

QToolButton *selectRoutingButtonIcon(QWidget *context, AppContainer &ref, int index, std::function<void()> onChanged)
{
    auto *button = chooserButton(QStringLiteral("selectRoutingButtonIcon"));
    const auto &tracks = *ref.read(instrumentNotifierProvider).tracks;
    const bool valid = index >= 0 && index < int(tracks.size());
    const bool selected = valid && tracks[size_t(index)]->isSelected;
    // A selected track gets a dark chevron, any other a dimmed white one.
    button->setIcon(tintedIcon(appIcon(AppIcon::chevronDown), 12, selected ? blackAt(0.87) : whiteAt(0.6), button->devicePixelRatioF()));
    button->setIconSize(QSize(12, 12));
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 2px 4px; }"));
    AppContainer *r = &ref;
    QPointer<QWidget> where(context);
    QObject::connect(button, &QToolButton::clicked, button, [button, r, index, onChanged, where] {
        // Unlike selectRoutingButton, whether the track has a route is read from the live tracks
        // at each click, so "Remove route" follows the current state.
        const auto &live = *r->read(instrumentNotifierProvider).tracks;
        const bool hasRoute = index >= 0 && index < int(live.size()) && live[size_t(index)]->outputRoute;
        openMenu(button, importMenu(
                             button, *r, RouteChoice::outputs, hasRoute,
                             [r, index, onChanged](RouteRef chosen) {
                                 chooseTrackRoute(*r, index, chosen);
                                 onChanged();
                             },
                             [r, index, onChanged] {
                                 removeTrackRoute(*r, index);
                                 onChanged();
                             }));
        detach(readImportRoutes(where, r));
    });
    return button;
}

QToolButton *selectOutputCategory(AppContainer &ref, std::shared_ptr<ExportCategory> category, std::function<void()> onChanged)
{
    auto *button = new CadroFieldButton;
    button->setObjectName(QStringLiteral("selectOutputCategory"));
    button->setFixedWidth(135);
    // The label shows the category's route as it is when the button is built.
    button->setText(category && category->routeOutput ? shortenString(category->routeOutput->getDisplayName(), 19)
                                                       : QStringLiteral("Select Output"));
    AppContainer *container = &ref;
    QObject::connect(button, &QToolButton::clicked, button, [button, container, category, onChanged] {
        AppContainer *r = container;
        // With a null category the pick is dropped, but onChanged still runs.
        openMenu(button, exportMenu(button, *r, [category, onChanged](RouteRef chosen) {
                     if (category)
                         category->routeOutput = std::move(chosen);
                     onChanged();
                 }));
        // Reads only while no export output is listed; the menu is already open with what is
        // there.
        if (!r->read(routeOutputProvider).exportOutputs->empty())
            return;
        // Lets the coroutine check after the await that the button still exists.
        QPointer<QToolButton> alive(button);
        // A lambda with no captures that takes everything by value, so the coroutine frame owns
        // its arguments after the temporary lambda and the click handler are gone.
        detach([](AppContainer *r, std::function<void()> onChanged, QPointer<QToolButton> alive) -> QCoro::Task<> {
            // A failed read, a non-zero exit among them, leaves the list as it is: the menu shows what is there.
            try {
                co_await r->read(outputChooserServicesProvider).getOutputsExportSettings(*r);
            } catch (const std::exception &error) {
                qCWarning(lcApp).noquote() << QStringLiteral("Failed to read the export outputs: ")
                                                  + QString::fromUtf8(error.what());
            }
            // Runs after the read whether it succeeded or failed, as long as the button lives.
            if (alive)
                onChanged();
        }(r, onChanged, alive));
    });
    return button;
}

QToolButton *selectMixSourcePrint(AppContainer &ref, std::function<void()> onChanged)
{
    auto *button = new CadroFieldButton;
    button->setObjectName(QStringLiteral("selectMixSourcePrint"));
    button->setFixedWidth(155);
    // Reads the model at every call, so the listeners below can bring the text up to date.
    auto label = [button, r = &ref] {
        const RouteRef &source = r->read(exportProvider).routeOutput;
        button->setText(source ? shortenString(source->getDisplayName(), 17) : QStringLiteral("Select Output"));
    };
    label();
    // The button follows the model and the route lists.
    const auto a = ref.read(exportProvider).addListener(label);
    const auto b = ref.read(routeOutputProvider).addListener(label);
    // Connected with no context object so it runs at the button's destruction; it dereferences the
    // container, which therefore has to outlive the button.
    QObject::connect(button, &QObject::destroyed, [r = &ref, a, b] {
        r->read(exportProvider).removeListener(a);
        r->read(routeOutputProvider).removeListener(b);
    });
    AppContainer *r = &ref;
    QObject::connect(button, &QToolButton::clicked, button, [button, r, onChanged] {
        openMenu(button, exportMenu(button, *r, [r, onChanged](RouteRef chosen) {
                     // The pick is stored in the export model through setRouteOutput, not kept on
                     // the button.
                     r->read(exportProvider).setRouteOutput(std::move(chosen));
                     onChanged();
                 }));
        const auto &routes = r->read(routeOutputProvider);
        // Reads only while routing is off and no export output is listed; the read is not awaited,
        // and this menu was filled before it, so its routes show there only after a search.
        if (!routes.routing && routes.exportOutputs->empty())
            detach(r->read(outputChooserServicesProvider).getOutputsExport(*r));
    });
    return button;
}

} // namespace cadro
