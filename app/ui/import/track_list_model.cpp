// The track list's model: the shared track list as rows, the footer last.

#include "ui/import/track_list_model.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace cadro {

int TrackListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size()) + 1;
}

QVariant TrackListModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DisplayRole && index.isValid()) {
        if (const InstrumentRef t = track(index.row()))
            return t->name;
    }
    return {};
}

namespace {

// More rows than this leaving or changing place reset the rows: one reset costs less then.
constexpr size_t mostRowsMoved = 32;

/**
 * The old rows that stay where they are among the others (the longest run of them in the new
 * list's order); the rest left the list or changed place. None when too many did.
 */
std::optional<std::vector<bool>> rowsThatStay(const std::vector<InstrumentRef> &old, const InstrumentList &now)
{
    std::unordered_map<const Instrument *, size_t> placeInNow;
    placeInNow.reserve(now.size());
    for (size_t i = 0; i < now.size(); ++i)
        placeInNow.emplace(now[i].get(), i);
    // Longest increasing run of places, by patience sorting.
    std::vector<size_t> tails;    // old row ending the best run of each length
    std::vector<ptrdiff_t> prior(old.size(), -1);
    std::vector<size_t> place(old.size(), 0);
    for (size_t i = 0; i < old.size(); ++i) {
        const auto found = placeInNow.find(old[i].get());
        if (found == placeInNow.end())
            continue;
        place[i] = found->second;
        const auto at = std::lower_bound(tails.begin(), tails.end(), place[i],
                                         [&](size_t row, size_t p) { return place[row] < p; });
        if (at != tails.begin())
            prior[i] = ptrdiff_t(*(at - 1));
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    if (old.size() - tails.size() > mostRowsMoved)
        return std::nullopt;
    std::vector<bool> stays(old.size(), false);
    for (ptrdiff_t row = tails.empty() ? -1 : ptrdiff_t(tails.back()); row >= 0; row = prior[size_t(row)])
        stays[size_t(row)] = true;
    return stays;
}

} // namespace

bool TrackListModel::setTracks(std::shared_ptr<InstrumentList> tracks)
{
    if (!tracks)
        tracks = std::make_shared<InstrumentList>();
    _tracks = std::move(tracks);
    const InstrumentList &now = *_tracks;
    const bool same = now.size() == _rows.size() && std::equal(now.begin(), now.end(), _rows.begin());
    // A drop places each recognised track among the others: rows leave and come where they go,
    // so the row widgets (the footer, the open name fields) stay and only those rows are made.
    const auto stays = same || _rows.empty() ? std::nullopt : rowsThatStay(_rows, now);
    if (!same && !stays) {
        beginResetModel();
        _rows.assign(now.begin(), now.end());
        endResetModel();
        return true;
    }
    if (stays) {
        for (size_t i = _rows.size(); i-- > 0;) {
            if ((*stays)[i])
                continue;
            size_t first = i;
            while (first > 0 && !(*stays)[first - 1])
                --first;
            beginRemoveRows({}, int(first), int(i));
            _rows.erase(_rows.begin() + std::ptrdiff_t(first), _rows.begin() + std::ptrdiff_t(i) + 1);
            endRemoveRows();
            i = first;
        }
        // What is left stands in the new order: the rest of the new list goes in around it.
        size_t next = 0; // the first row of `now` not yet among the rows
        for (size_t kept = 0; kept <= _rows.size(); ++kept) {
            size_t end = now.size();
            if (kept < _rows.size())
                end = size_t(std::find(now.begin() + std::ptrdiff_t(next), now.end(), _rows[kept]) - now.begin());
            if (end > next) {
                beginInsertRows({}, int(next), int(end) - 1);
                _rows.insert(_rows.begin() + std::ptrdiff_t(next), now.begin() + std::ptrdiff_t(next),
                             now.begin() + std::ptrdiff_t(end));
                endInsertRows();
                kept += end - next;
            }
            next = end + 1;
        }
        Q_ASSERT(_rows.size() == now.size());
    }
    if (!_rows.empty())
        emit dataChanged(index(0), index(int(_rows.size()) - 1));
    return false;
}

InstrumentRef TrackListModel::track(int row) const
{
    return row >= 0 && row < int(_rows.size()) ? _rows[size_t(row)] : nullptr;
}

} // namespace cadro
