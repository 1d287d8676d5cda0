/*
 * Drives editing of one print. preparePrint picks an existing print or builds a new one and drops
 * categories that are no longer committed. PrintEditFlow keeps a snapshot taken at construction
 * for cancel. save stores the print at most once per flow.
 */
#include "flows/export/print_edit_flow.h"

#include "state/export_settings_storage.h"
#include "state/providers.h"

#include <algorithm>

namespace cadro {

namespace {

// Replaces the print at its index, or appends a new one. A favorite is also added to the favorites
// before they are saved.
QCoro::Task<> storePrint(AppContainer &container, std::optional<int> index, PrintRef print)
{
    ExportDataModel &model = container.read(exportProvider);
    if (index)
        model.updatePrint(*index, print);
    else
        model.addPrint(print);
    if (print->favorite)
        model.addFavoritePrint(print);
    co_await saveFavoritePrints(container);
}

} // namespace

// Starts from each session track's and committed category's copyWith(). With 2 prints the new one
// has index 2 and is named "Print 3".
PrintRef newPrintFor(AppContainer &container)
{
    const ExportDataModel &model = container.read(exportProvider);
    const int count = int(model.prints.size());
    TrackList tracks;
    for (const TrackRef &track : *model.sessionTracks)
        tracks.push_back(track->copyWith());
    auto categories = std::make_shared<CategoryList>();
    for (const CategoryRef &category : *container.read(exportCategoriesProvider).categories)
        categories->push_back(category->copyWith());
    return std::make_shared<PrintModel>(count, QStringLiteral("Print %1").arg(count + 1), std::make_shared<FormatModel>(Channel::stereo, false),
                                        std::move(tracks), true, PrintOptions{.categories = categories});
}

// Keeps only the categories whose name matches a committed one.
void removeStaleCategories(PrintModel &print, const CategoryList &committed)
{
    CategoryList &own = *print.categories;
    own.erase(std::remove_if(own.begin(), own.end(),
                             [&](const CategoryRef &category) {
                                 return std::none_of(committed.begin(), committed.end(), [&](const CategoryRef &c) {
                                     return c->categoryName == category->categoryName;
                                 });
                             }),
              own.end());
}

PrintRef printSnapshot(const PrintModel &print)
{
    // fromShortcut and selectionTimeline are set from the print, so cancel restores them as well.
    PrintRef snapshot = print.copyWith();
    snapshot->fromShortcut = print.fromShortcut;
    snapshot->selectionTimeline = print.selectionTimeline;
    return snapshot;
}

QString selectedTracksText(const PrintModel &print)
{
    const qsizetype count = qsizetype(print.getSelectedTracks().size());
    // For example, 0 selected tracks gives "Selected: 0 tracks".
    return count == 1 ? QStringLiteral("Selected: 1 track") : QStringLiteral("Selected: %1 tracks").arg(count);
}

QString printTypeLabel(const FormatModel &format)
{
    // For example, individual stereo gives "Individual files (Interleaved)"; every non-stereo
    // channel reads "Mono".
    return (format.individualTracks ? QStringLiteral("Individual files") : QStringLiteral("1 file")) + QStringLiteral(" (")
           + (format.channel == Channel::stereo ? QStringLiteral("Interleaved") : QStringLiteral("Mono")) + QStringLiteral(")");
}

PrintRef PrintEditFlow::preparePrint(AppContainer &container, std::optional<int> index)
{
    PrintRef print;
    if (index) {
        const PrintList &prints = container.read(exportProvider).prints;
        // An index out of range gives nullptr.
        if (*index < 0 || *index >= int(prints.size()))
            return nullptr;
        print = prints[size_t(*index)];
    } else {
        print = newPrintFor(container);
    }
    // An existing print's categories are pruned in place, before the snapshot is taken.
    removeStaleCategories(*print, *container.read(exportCategoriesProvider).categories);
    return print;
}

PrintEditFlow::PrintEditFlow(AppContainer &container, std::optional<int> index, PrintRef print)
    : _ref(container)
    , _index(index)
    , _print(std::move(print))
    , _snapshot(printSnapshot(*_print))
{
}

bool PrintEditFlow::hasSelectedCategory() const
{
    return std::any_of(_print->categories->begin(), _print->categories->end(), [](const CategoryRef &c) { return c->selected; });
}

void PrintEditFlow::setFavorite(bool value)
{
    // Without a selected category, the favorite flag is left unchanged.
    if (hasSelectedCategory())
        _print->favorite = value;
}

bool PrintEditFlow::canSave() const
{
    return !_print->getSelectedTracks().empty();
}

QCoro::Task<bool> PrintEditFlow::save()
{
    if (_saving || !canSave())
        co_return false;
    _saving = true;
    // A second save would add the print again: a store that failed is told, not retried.
    _storeFailure = co_await favoritePrintsSaveFailure(storePrint(_ref, _index, _print));
    co_return true;
}

bool PrintEditFlow::cancel()
{
    if (_saving)
        return false;
    // Only an existing print needs restoring; a new one was never added.
    if (_index)
        _ref.read(exportProvider).updatePrint(*_index, _snapshot);
    return true;
}

} // namespace cadro
