#pragma once

#include "core/export/print_model.h"

#include <QObject>
#include <QString>

#include <optional>

namespace cadro {

class AppContainer;

/**
 * The track picker's flows over one print: completing it from the committed categories and
 * the session's tracks when it opens, the visible tracks (search and the Logic Pro view), the
 * header pinning rule and the selection rules. Changes the print in place and emits
 * `printChanged` after each change of a selection.
 */
class StickyHeadersListScreenState : public QObject
{
    Q_OBJECT
public:
    static constexpr int headerHeight = 40;
    static constexpr int categoryRowHeight = 40;

    StickyHeadersListScreenState(PrintRef print, bool isNewPrint, AppContainer &container);

    const PrintRef &print() const { return _currentNewPrint; }
    const TrackList &visibleTracks() const;
    bool isTracksHeaderPinned() const { return _isTracksHeaderPinned; }
    bool isLogicPro() const;
    bool logicTracksView() const;

    /** The scroll offset from which the Tracks header is the pinned one. */
    int pinThreshold() const;
    /** True when the pinned header changed. */
    bool onScroll(int offset);

    void filterTracks(const QString &text);
    /** "Tracks" (true) or "All" (false); shows every track of that view, whatever the search says. */
    void setLogicTracksView(bool tracksView);

    /** A chip click (no `checkbox`) flips; a checkbox sets. With Shift, a range from the first selected track. */
    void selectTrack(const TrackRef &track, bool shift, std::optional<bool> checkbox = std::nullopt);
    bool allVisibleTracksSelected() const;
    void toggleAllTracks();

    void selectCategory(const CategoryRef &category, bool shift, std::optional<bool> checkbox = std::nullopt);
    bool allCategoriesSelected() const;
    void toggleAllCategories();
    /** The category's route is one of the session's export routes (else the row warns). */
    bool routeFound(const ExportCategory &category) const;
    /** The committed categories are there at all. */
    bool hasCommittedCategories() const;

    bool showTracks = true;
    bool showCategories = true;

signals:
    void printChanged();

private:
    void initializePrint();
    void setCategoriesFromTracks();
    void checkSlectionOfTracksBasedOnCategories();
    void followCategory(const ExportCategory &category);
    void changed();

    PrintRef _currentNewPrint;
    bool _isNewPrint;
    AppContainer &_ref;
    std::optional<TrackList> _filtered;
    bool _isTracksHeaderPinned = false;
};

} // namespace cadro
