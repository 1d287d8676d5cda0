// The track list's model: the shared track list as rows, the footer last.

#include "ui/import/track_list_model.h"

namespace cadro {

int TrackListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_tracks->size()) + 1;
}

QVariant TrackListModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DisplayRole && index.isValid()) {
        if (const InstrumentRef t = track(index.row()))
            return t->name;
    }
    return {};
}

void TrackListModel::setTracks(std::shared_ptr<InstrumentList> tracks)
{
    if (!tracks)
        tracks = std::make_shared<InstrumentList>();
    if (tracks != _tracks || tracks->size() + 1 != size_t(rowCount())) {
        beginResetModel();
        _tracks = std::move(tracks);
        endResetModel();
        return;
    }
    if (!_tracks->empty())
        emit dataChanged(index(0), index(int(_tracks->size()) - 1));
}

InstrumentRef TrackListModel::track(int row) const
{
    return row >= 0 && row < int(_tracks->size()) ? (*_tracks)[size_t(row)] : nullptr;
}

} // namespace cadro
