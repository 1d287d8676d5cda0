#pragma once

#include "core/import/instrument.h"

#include <QAbstractListModel>

#include <memory>
#include <vector>

namespace cadro {

/** The tracks of the list, one row each, and a last row for the footer. */
class TrackListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    /**
     * Takes the list: tracks added among the rows kept in their order are inserted, any other
     * change of rows resets them (true).
     */
    bool setTracks(std::shared_ptr<InstrumentList> tracks);
    InstrumentRef track(int row) const;
    bool isFooter(int row) const { return row == int(_rows.size()); }

private:
    std::shared_ptr<InstrumentList> _tracks = std::make_shared<InstrumentList>();
    /** The rows as of the last setTracks: the list itself may change in place before the next. */
    std::vector<InstrumentRef> _rows;
};

} // namespace cadro
