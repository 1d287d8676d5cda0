// The track menu's entries and the actions it carries out itself.

#include "flows/import/track_menu_model.h"

#include "core/app_container.h"
#include "flows/import/file_notifier.h"
#include "state/providers.h"

#include <QPointer>

#include <algorithm>

namespace cadro {

// The model keeps only a reference to the container, so the container has to outlive it; the track
// list is looked up again on each call and never cached.
TrackMenuModel::TrackMenuModel(AppContainer &container, QObject *parent)
    : ChangeNotifier(parent)
    , _ref(container)
{
}

// Counts the marked tracks once to pick singular or plural labels and "Rename" or "Batch rename".
// With 0 or 1 marked you get "Keep original name" and "Rename"; with 3 marked you get "Keep
// original names" and "Batch rename". The tapped track counts only if it is marked itself.
std::vector<TrackMenuEntry> TrackMenuModel::entries(const InstrumentRef &track)
{
    const InstrumentList &list = *_ref.read(instrumentNotifierProvider).tracks;
    const auto m = std::count_if(list.begin(), list.end(), [](const InstrumentRef &t) { return t->isSelected; });
    // Every action captures this guard, so tapping an entry after the model is gone does nothing.
    QPointer<TrackMenuModel> self(this);
    std::vector<TrackMenuEntry> entries;
    entries.push_back({m < 2 ? QStringLiteral("Keep original name") : QStringLiteral("Keep original names"),
                       QStringLiteral(":/cadro/icons/undo.svg"),
                       [self, track] {
                           // The owner hands in the rename callbacks; while one is unset, its
                           // entry does nothing.
                           if (self && self->keepFileNames)
                               self->keepFileNames(track);
                       },
                       {}});
    if (m <= 1) {
        entries.push_back({QStringLiteral("Rename"), QStringLiteral(":/cadro/icons/pencil.svg"),
                           [self, track] {
                               if (self && self->rename)
                                   self->rename(track);
                           },
                           {}});
    } else {
        entries.push_back({QStringLiteral("Batch rename"), QStringLiteral(":/cadro/icons/pencil.svg"),
                           [self] {
                               if (self && self->batchRename)
                                   self->batchRename();
                           },
                           {}});
    }
    // This entry only holds the submenu and has no action; it gets one item per class, in the
    // order the instrument provider lists them.
    TrackMenuEntry change{QStringLiteral("Change category"), QStringLiteral(":/cadro/icons/arrow-up.svg"), {}, {}};
    for (const auto &target : *_ref.read(instrumentProvider).instruments) {
        change.submenu.push_back({target->getName(), {},
                                  [self, track, target] {
                                      if (self)
                                          self->moveTracksTo(track, target);
                                  },
                                  {}});
    }
    entries.push_back(std::move(change));
    entries.push_back({m < 2 ? QStringLiteral("Delete track") : QStringLiteral("Delete tracks"),
                       QStringLiteral(":/cadro/icons/trash.svg"),
                       [self, track] {
                           if (self)
                               self->deleteTracks(track);
                       },
                       {}});
    return entries;
}

// The tapped track is marked first so that it moves along with any other marked tracks, even when
// nothing else was marked.
void TrackMenuModel::moveTracksTo(const InstrumentRef &track, const InstrumentClassRef &target)
{
    InstrumentNotifier &notifier = _ref.read(instrumentNotifierProvider);
    track->isSelected = true;
    // The class as the user sees it, also in the recognised type, so the row's label finds it.
    const QString name = target->getName();
    // The loop walks a copy because updateInstrument and the sort below can change the shared list
    // while it runs.
    const InstrumentList before = *notifier.tracks;
    for (const auto &moved : before) {
        if (!moved->isSelected)
            continue;
        // The undo entry is pushed before the type and colour are overwritten, so it keeps the old
        // values that TrackSelection::undo puts back.
        notifier.history.push_back(InstrumentNotifier::moveHistoryEntry(*moved, moved->type, moved->color));
        moved->type = name;
        moved->instrumentType = name;
        moved->color = target->color;
        notifier.updateInstrument(moved);
    }
    QStringList names;
    for (const auto &c : *_ref.read(instrumentProvider).instruments)
        names << c->getName();
    // Sorts the tracks by the class names, in the provider's order.
    notifier.sortInstrumentsByListOfStrings(names);
    // Marks are cleared on the copy and on the list as it stands after sorting, so no track stays
    // marked whichever list holds it.
    for (const auto &t : before)
        t->isSelected = false;
    for (const auto &t : *notifier.tracks)
        t->isSelected = false;
    notifyListeners();
}

// When nothing is marked, only the tapped track is marked and deleted. When other tracks are
// marked, the tapped track goes only if it is marked too.
void TrackMenuModel::deleteTracks(const InstrumentRef &track)
{
    InstrumentNotifier &notifier = _ref.read(instrumentNotifierProvider);
    const InstrumentList before = *notifier.tracks;
    if (std::none_of(before.begin(), before.end(), [](const InstrumentRef &t) { return t->isSelected; }))
        track->isSelected = true;
    // File paths are gathered from the copy before removal; a track without a file adds no path,
    // so its files are left alone.
    QStringList paths;
    for (const auto &t : before) {
        if (t->isSelected && t->file)
            paths << t->file->path;
    }
    // Both notify; the owner may drop this model meanwhile, which goes only later.
    QPointer<TrackMenuModel> self(this);
    // Removes the tracks by their marks, so the marking above has to happen first.
    notifier.removeSelectedInstruments();
    _ref.read(fileProvider).removeFilesByPath(paths);
    if (self)
        notifyListeners();
}

} // namespace cadro
