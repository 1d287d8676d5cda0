/*
 * Keeps the track picker of the print dialog: it edits the print in place, adding the committed
 * categories and session tracks it lacks, holds an optional filtered view of the tracks, and turns
 * clicks, shift-clicks and select-all into selection flags. Ticking a category sets the tracks
 * whose route leads to its output to the category's flag. User actions end in changed(), which
 * emits printChanged; the filters and followCategory() do not emit on their own. onScroll()
 * decides when the tracks header pins under the category rows.
 */
#include "flows/export/print_track_picker_state.h"

#include "core/export/route_tracing.h"
#include "core/logging.h"
#include "state/providers.h"

#include <algorithm>

namespace cadro {

StickyHeadersListScreenState::StickyHeadersListScreenState(PrintRef print, bool isNewPrint, AppContainer &container)
    : _currentNewPrint(std::move(print))
    , _isNewPrint(isNewPrint)
    , _ref(container)
{
    // The visible list is taken before the completion: with the Logic Pro "Tracks" view, tracks
    // appended below stay hidden until the filter runs again.
    initializePrint();
    setCategoriesFromTracks();
    // Runs after the merge, so the tracks just appended are cleared as well.
    checkSlectionOfTracksBasedOnCategories();
    setCategoriesColorBasedOnTracksExternal(*_currentNewPrint, *_ref.read(exportProvider).sessionTracks);
}

bool StickyHeadersListScreenState::isLogicPro() const
{
    return _ref.read(utilityStatesProvider).currentDaw == Daw::Logic;
}

bool StickyHeadersListScreenState::logicTracksView() const
{
    return _ref.read(logicTracksViewVisualization).state;
}

void StickyHeadersListScreenState::initializePrint()
{
    // The filter starts over from the print's full track list.
    _filtered.reset();
    if (isLogicPro() && logicTracksView()) {
        TrackList exportable;
        for (const TrackRef &track : _currentNewPrint->tracks) {
            if (track->isExportable)
                exportable.push_back(track);
        }
        _filtered = std::move(exportable);
    }
}

void StickyHeadersListScreenState::setCategoriesFromTracks()
{
    PrintModel &print = *_currentNewPrint;
    for (const CategoryRef &category : *_ref.read(exportCategoriesProvider).categories) {
        const bool present = std::any_of(print.categories->begin(), print.categories->end(),
                                         [&](const CategoryRef &own) { return own->categoryName == category->categoryName; });
        // A missing committed category is added as the same object, not a copy, so changing its
        // tick here changes the committed one; checkSlectionOfTracksBasedOnCategories() leaves
        // those objects alone.
        if (!present)
            print.categories->push_back(category);
    }
    for (const TrackRef &track : *_ref.read(exportProvider).sessionTracks) {
        const bool present = std::any_of(print.tracks.begin(), print.tracks.end(),
                                         [&](const TrackRef &own) { return own->name == track->name; });
        // Tracks match by name; a missing one is added as a new TrackModel built from the session
        // track's fields.
        if (!present)
            print.tracks.push_back(std::make_shared<TrackModel>(track->id, track->name, track->type, track->category, track->input,
                                                                track->output, track->color, false, track->parent, true));
    }
}

void StickyHeadersListScreenState::checkSlectionOfTracksBasedOnCategories()
{
    if (!_isNewPrint)
        return;
    for (const TrackRef &track : _currentNewPrint->tracks)
        track->selected = false;
    // A tick says the category's tracks are in the print: with none selected, none is ticked.
    // The new print's categories are its own copies, so the stored ones keep their flags.
    const CategoryList &committed = *_ref.read(exportCategoriesProvider).categories;
    for (const CategoryRef &category : *_currentNewPrint->categories) {
        if (std::find(committed.begin(), committed.end(), category) == committed.end())
            category->selected = false;
    }
}

const TrackList &StickyHeadersListScreenState::visibleTracks() const
{
    return _filtered ? *_filtered : _currentNewPrint->tracks;
}

int StickyHeadersListScreenState::pinThreshold() const
{
    // With 4 committed categories the header pins once the list has scrolled 4 category rows plus
    // 50.
    return int(_ref.read(exportCategoriesProvider).categories->size()) * categoryRowHeight + 50;
}

bool StickyHeadersListScreenState::onScroll(int offset)
{
    const bool pinned = offset >= pinThreshold();
    // True only when the pinned state flips, so the caller redraws at the crossing and not on
    // every scroll step.
    if (pinned == _isTracksHeaderPinned)
        return false;
    _isTracksHeaderPinned = pinned;
    return true;
}

void StickyHeadersListScreenState::filterTracks(const QString &text)
{
    _filtered.reset();
    if (!text.isEmpty()) {
        TrackList found;
        for (const TrackRef &track : _currentNewPrint->tracks) {
            // Case-insensitive substring match: "kick" finds "Kick In" and "Big KICK".
            if (track->name.toLower().contains(text.toLower()))
                found.push_back(track);
        }
        _filtered = std::move(found);
    }
    // The tracks view narrows what the text left, or all tracks when there is no text, to
    // exportable ones.
    if (isLogicPro() && logicTracksView()) {
        TrackList exportable;
        for (const TrackRef &track : visibleTracks()) {
            if (track->isExportable)
                exportable.push_back(track);
        }
        _filtered = std::move(exportable);
    }
}

void StickyHeadersListScreenState::setLogicTracksView(bool tracksView)
{
    _ref.read(logicTracksViewVisualization).setState(tracksView);
    // Switching the view also drops the search text's filter.
    filterTracks(QString());
}

void StickyHeadersListScreenState::selectTrack(const TrackRef &track, bool shift, std::optional<bool> checkbox)
{
    TrackList &tracks = _currentNewPrint->tracks;
    if (shift) {
        // The anchor is the first selected track in the whole print, not in the visible list; with
        // nothing selected a shift-click does nothing. Track 2 selected and track 5 shift-clicked
        // selects 2 to 5, and no track is deselected.
        const auto anchor = std::find_if(tracks.begin(), tracks.end(), [](const TrackRef &t) { return t->selected; });
        const auto clicked = std::find(tracks.begin(), tracks.end(), track);
        if (anchor != tracks.end() && clicked != tracks.end()) {
            // Named first: std::minmax over temporaries answers references to them.
            const auto a = anchor - tracks.begin();
            const auto b = clicked - tracks.begin();
            const auto from = std::min(a, b);
            const auto to = std::max(a, b);
            for (auto i = from; i <= to; ++i)
                tracks[size_t(i)]->selected = true;
        }
    } else {
        // A checkbox gives the new state outright; a plain row click toggles.
        track->selected = checkbox.value_or(!track->selected);
    }
    changed();
}

bool StickyHeadersListScreenState::allVisibleTracksSelected() const
{
    const TrackList &visible = visibleTracks();
    // An empty visible list is not all selected, and toggleAllTracks() returns before reaching
    // that case.
    return !visible.empty() && std::all_of(visible.begin(), visible.end(), [](const TrackRef &t) { return t->selected; });
}

void StickyHeadersListScreenState::toggleAllTracks()
{
    if (visibleTracks().empty())
        return;
    // One unselected visible track makes the toggle select every visible track; otherwise it
    // clears them. Hidden tracks keep their flags.
    const bool select = !allVisibleTracksSelected();
    for (const TrackRef &track : visibleTracks())
        track->selected = select;
    changed();
}

void StickyHeadersListScreenState::followCategory(const ExportCategory &category)
{
    // A category without an output leaves the tracks as they are.
    if (!category.routeOutput)
        return;
    const QString route = category.routeOutput->getDisplayName();
    const TrackList &session = *_ref.read(exportProvider).sessionTracks;
    TrackList traced = getTracksFromRouteForCategories(session, route);
    // isLogicPro() adds the second tracer's tracks; a track found twice does no harm, since the
    // matching below uses any_of.
    if (isLogicPro()) {
        const TrackList logic = getTracksFromRouteForCategoriesLogic(session, route);
        traced.insert(traced.end(), logic.begin(), logic.end());
    }
    for (const TrackRef &track : _currentNewPrint->tracks) {
        // Matched by name, so the print's own track copies are set, not the session's. Unticking a
        // category unticks these tracks even when they were picked one by one.
        if (std::any_of(traced.begin(), traced.end(), [&](const TrackRef &t) { return t->name == track->name; }))
            track->selected = category.selected;
    }
}

void StickyHeadersListScreenState::selectCategory(const CategoryRef &category, bool shift, std::optional<bool> checkbox)
{
    CategoryList &categories = *_currentNewPrint->categories;
    if (shift) {
        const auto anchor = std::find_if(categories.begin(), categories.end(), [](const CategoryRef &c) { return c->selected; });
        const auto clicked = std::find(categories.begin(), categories.end(), category);
        if (anchor != categories.end() && clicked != categories.end()) {
            const auto a = anchor - categories.begin();
            const auto b = clicked - categories.begin();
            const auto from = std::min(a, b);
            const auto to = std::max(a, b);
            for (auto i = from; i <= to; ++i)
                categories[size_t(i)]->selected = true;
        }
    } else {
        category->selected = checkbox.value_or(!category->selected);
    }
    followCategory(*category);
    // Only explicit checkbox clicks without shift are logged, and the count uses the first tracer
    // only.
    if (checkbox && !shift) {
        const QString route = category->routeOutput ? category->routeOutput->getDisplayName() : QString();
        qCDebug(lcApp).noquote() << QStringLiteral("DEBUG: Selecting tracks for category ") + category->categoryName
                                       + QStringLiteral(" with route ") + route;
        const qsizetype found = category->routeOutput
                                    ? qsizetype(getTracksFromRouteForCategories(*_ref.read(exportProvider).sessionTracks, route).size())
                                    : 0;
        qCDebug(lcApp).noquote() << QStringLiteral("DEBUG: Found %1 tracks to select for this category").arg(found);
    }
    changed();
}

bool StickyHeadersListScreenState::allCategoriesSelected() const
{
    const CategoryList &categories = *_currentNewPrint->categories;
    // No categories count as all selected, so toggleAllCategories() then sets nothing.
    return std::all_of(categories.begin(), categories.end(), [](const CategoryRef &c) { return c->selected; });
}

void StickyHeadersListScreenState::toggleAllCategories()
{
    const bool select = !allCategoriesSelected();
    // All ticks are set before any category is followed, so each follow writes the same flag to
    // tracks that two categories share.
    for (const CategoryRef &category : *_currentNewPrint->categories)
        category->selected = select;
    for (const CategoryRef &category : *_currentNewPrint->categories)
        followCategory(*category);
    changed();
}

bool StickyHeadersListScreenState::routeFound(const ExportCategory &category) const
{
    if (!category.routeOutput)
        return false;
    const QString name = category.routeOutput->getDisplayName();
    const RouteList &routes = *_ref.read(routeOutputProvider).exportOutputs;
    // Found by display name among the known export outputs; a category whose output is no longer
    // listed answers false.
    return std::any_of(routes.begin(), routes.end(), [&](const RouteRef &r) { return r->getDisplayName() == name; });
}

bool StickyHeadersListScreenState::hasCommittedCategories() const
{
    return !_ref.read(exportCategoriesProvider).categories->empty();
}

void StickyHeadersListScreenState::changed()
{
    emit printChanged();
}

} // namespace cadro
