#pragma once

#include "core/change_notifier.h"
#include "core/import/instrument.h"
#include "core/import/instrument_class.h"

#include <QString>

#include <functional>
#include <vector>

namespace cadro {

class AppContainer;

/** One entry of the track menu; an entry with a submenu has no action of its own. */
struct TrackMenuEntry
{
    QString label;
    /** Resource path of its icon. */
    QString icon;
    std::function<void()> onTap;
    std::vector<TrackMenuEntry> submenu;
};

/**
 * The track menu of the list's rows: its entries by the marks of the moment, the category
 * move with its undo entries and the deletion of tracks with their files. Renaming and the
 * batch rename belong to others: the owner hands them in. Notifies when the list should be
 * drawn anew.
 */
class TrackMenuModel : public ChangeNotifier
{
    Q_OBJECT
public:
    explicit TrackMenuModel(AppContainer &container, QObject *parent = nullptr);

    /** The entries, labelled by the marks counted now; each action reads the list when it runs. */
    std::vector<TrackMenuEntry> entries(const InstrumentRef &track);
    /** Moves `track` and the marked tracks to the class, with an undo entry each, and sorts the list. */
    void moveTracksTo(const InstrumentRef &track, const InstrumentClassRef &target);
    /** Deletes the marked tracks and their files, or `track` alone when none is marked. */
    void deleteTracks(const InstrumentRef &track);

    /** "Keep original name(s)" for `track` and the marked tracks. */
    std::function<void(const InstrumentRef &)> keepFileNames;
    /** "Rename" of one track. */
    std::function<void(const InstrumentRef &)> rename;
    /** "Batch rename" of the marked tracks. */
    std::function<void()> batchRename;

private:
    AppContainer &_ref;
};

} // namespace cadro
