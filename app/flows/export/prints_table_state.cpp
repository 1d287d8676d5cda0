/*
 * Keeps no list of its own: each call reads the prints from the export model through the
 * container, and the two groups are filtered from that list again each time. Selection, mode and
 * type change flags on the shared print objects and then notify the table. Rename, favourite and
 * delete also rewrite the stored favourite prints through storeFavorites, which turns a failed
 * save into saveFailed.
 */
#include "flows/export/prints_table_state.h"

#include "core/async.h"
#include "state/export_settings_storage.h"
#include "state/providers.h"

#include <QPointer>

#include <algorithm>

namespace cadro {

namespace {

// Keeps list order; since the flag is a bool, each print lands in exactly one of the two groups.
PrintList groupOf(const PrintList &prints, bool favorites)
{
    PrintList group;
    for (const PrintRef &print : prints) {
        if (print->favorite == favorites)
            group.push_back(print);
    }
    return group;
}

} // namespace

PrintsTableState::PrintsTableState(AppContainer &container, QObject *parent)
    : ChangeNotifier(parent)
    , _ref(container)
{
}

const PrintList &PrintsTableState::prints() const
{
    return _ref.read(exportProvider).prints;
}

PrintList PrintsTableState::favorites() const
{
    return groupOf(prints(), true);
}

PrintList PrintsTableState::customs() const
{
    return groupOf(prints(), false);
}

bool PrintsTableState::allSelected() const
{
    const PrintList &all = prints();
    return !all.empty() && std::all_of(all.begin(), all.end(), [](const PrintRef &p) { return p->selected; });
}

void PrintsTableState::toggleSelectAll()
{
    // A copy: a listener may change the model's list while we walk it.
    const PrintList all = prints();
    if (all.empty())
        return;
    // When every print is selected, all are cleared; otherwise only prints with some selected
    // track are selected, and the rest are left as they were.
    if (allSelected()) {
        for (const PrintRef &print : all) {
            print->selected = false;
            print->notifyListeners();
        }
    } else {
        for (const PrintRef &print : all) {
            if (!hasSelectedTrack(*print))
                continue;
            print->selected = true;
            print->notifyListeners();
        }
    }
    notifyListeners();
}

void PrintsTableState::clickRow(const PrintRef &print, bool shift)
{
    if (!shift) {
        print->toggleSelected();
        notifyListeners();
        return;
    }
    // Shift ranges stay inside the clicked print's group, anchored at its first selected print in
    // list order: with group A, B, C, D and only B selected, Shift on D selects B, C and D, and
    // Shift on A selects A and B. Nothing is cleared, and a group with no selected print ignores
    // the click.
    const PrintList group = groupOf(prints(), print->favorite);
    const auto anchor = std::find_if(group.begin(), group.end(), [](const PrintRef &p) { return p->selected; });
    const auto clicked = std::find(group.begin(), group.end(), print);
    if (anchor == group.end() || clicked == group.end())
        return;
    // std::minmax of two temporaries hands back references to them, gone by the next line.
    const auto anchorAt = anchor - group.begin();
    const auto clickedAt = clicked - group.begin();
    const auto from = std::min(anchorAt, clickedAt);
    const auto to = std::max(anchorAt, clickedAt);
    for (auto i = from; i <= to; ++i)
        group[i]->selected = true;
    notifyListeners();
}

void PrintsTableState::toggleMode(const PrintRef &print)
{
    // Cleared first so a Mute print is never left individual, since toggleType only lets a Solo
    // print change that flag.
    print->format->individualTracks = false;
    print->isSetSoloExport = !print->isSetSoloExport;
    notifyListeners();
}

void PrintsTableState::toggleType(const PrintRef &print)
{
    if (!print->isSetSoloExport)
        return;
    print->format->individualTracks = !print->format->individualTracks;
    notifyListeners();
}

void PrintsTableState::rename(const PrintRef &print, const QString &name)
{
    print->name = name;
    // Not awaited: the rename returns at once and does not notify the table; a failed save still
    // arrives as saveFailed.
    detach(storeFavorites());
}

QCoro::Task<> PrintsTableState::toggleFavorite(PrintRef print)
{
    // The object may be deleted while the save is awaited; the guard skips the notification then.
    QPointer<PrintsTableState> self(this);
    print->setFavorites();
    co_await storeFavorites();
    if (self)
        notifyListeners();
}

QCoro::Task<> PrintsTableState::deletePrint(PrintRef print)
{
    QPointer<PrintsTableState> self(this);
    // Removed before the save, so the stored favourites no longer hold the deleted print.
    _ref.read(exportProvider).removePrint(print);
    co_await storeFavorites();
    if (self)
        notifyListeners();
}

QCoro::Task<> PrintsTableState::storeFavorites()
{
    QPointer<PrintsTableState> self(this);
    const std::optional<QString> failure = co_await favoritePrintsSaveFailure(saveFavoritePrints(_ref));
    if (failure && self)
        emit saveFailed(*failure);
}

void PrintsTableState::edit(const PrintRef &print)
{
    const PrintList &all = prints();
    const auto it = std::find(all.begin(), all.end(), print);
    if (it == all.end())
        return;
    // The index counts the model's whole list, not the print's group.
    emit editWanted(int(it - all.begin()));
}

void PrintsTableState::toggleGroup(bool favoritesGroup)
{
    bool &flag = favoritesGroup ? favoritesExpanded : customExpanded;
    flag = !flag;
    notifyListeners();
}

QString PrintsTableState::contentText(const PrintModel &print)
{
    int selected = 0;
    int folders = 0;
    for (const TrackRef &track : print.tracks) {
        if (!track->selected)
            continue;
        ++selected;
        if (track->type == TrackType::routingFolder)
            ++folders;
    }
    // Counts only selected tracks: 2 selected, both folders, gives "2 folders"; 3 selected with 1
    // folder gives "3 tracks"; none selected gives "0 folders", since the folder count then equals
    // the selected count.
    if (selected == 1 && folders == 1)
        return QStringLiteral("1 folder");
    if (folders == selected)
        return QStringLiteral("%1 folders").arg(selected);
    if (selected == 1)
        return QStringLiteral("1 track");
    return QStringLiteral("%1 tracks").arg(selected);
}

bool PrintsTableState::hasSelectedTrack(const PrintModel &print)
{
    return std::any_of(print.tracks.begin(), print.tracks.end(), [](const TrackRef &t) { return t->selected; });
}

bool PrintsTableState::offersFavorite(const PrintModel &print)
{
    return std::any_of(print.categories->begin(), print.categories->end(), [](const CategoryRef &c) { return c->selected; });
}

} // namespace cadro
