#pragma once

#include <QStyledItemDelegate>

namespace cadro {

class WaveForms;

/** Paints a row from its track; the name field is its editor, open while the track is in rename mode. */
class TrackRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TrackRowDelegate(WaveForms &list);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    /** The tool tip of the "others" warning. */
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    WaveForms &_list;
};

} // namespace cadro
