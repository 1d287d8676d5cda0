#pragma once

#include "core/import/instrument.h"

#include <QAbstractListModel>

#include <memory>

namespace cadro {

/** The tracks of the list, one row each, and a last row for the footer. */
class TrackListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    /** Takes the list; a new list object or another length resets the rows. */
    void setTracks(std::shared_ptr<InstrumentList> tracks);
    InstrumentRef track(int row) const;
    bool isFooter(int row) const { return row == int(_tracks->size()); }

private:
    std::shared_ptr<InstrumentList> _tracks = std::make_shared<InstrumentList>();
};

} // namespace cadro
