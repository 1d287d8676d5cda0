#pragma once

#include "ui/import/wave_forms_state.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

class QLabel;
class QHBoxLayout;
class QTimer;

namespace cadro {

class AppContainer;
class WaveForms;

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

/** Where the parts of a row lie. */
/** The gap between a row's two cards, where its arrow sits; the heading keeps it too. */
inline constexpr int trackArrowGap = 32;

struct TrackRowLayout
{
    QRect left, arrow, right;
    QRect play, fileName, expand;
    QRect warning, name, more;
    QRect leftWave, rightWave;
    QRect leftInfo, rightInfo;
};

TrackRowLayout layoutTrackRow(const QRect &row, const Instrument &track);
int trackRowHeight(const Instrument &track);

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

/** The rows' gestures: clicks, long presses, the controls and the pointer's place. */
/** `font` followed by the faces that cover Japanese, Chinese, Korean and emoji in file names. */
QFont withNameFallbacks(QFont font);

class TrackListView : public QListView
{
    Q_OBJECT
public:
    explicit TrackListView(WaveForms &list, QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    InstrumentRef trackAt(const QPoint &position, int *row, TrackRowLayout *layout) const;
    void seekAt(const QPoint &position);

    WaveForms &_list;
    QTimer *_longPress;
    /** A click on the name area counts once no double click (rename) followed it. */
    QTimer *_nameClick;
    Qt::KeyboardModifiers _nameClickModifiers;
    int _nameClickRow = -1;
    int _pressedRow = -1;
    int _seekingRow = -1;
};

/**
 * The track list of the import workspace: a heading, one row per track built as it scrolls
 * into view, "Import more tracks" below the last row and the bottom bar. It owns the list's
 * state, made when the list is first shown and dropped when the workspace empties.
 */
class WaveForms : public QWidget
{
    Q_OBJECT
public:
    explicit WaveForms(AppContainer &container, QWidget *parent = nullptr);
    ~WaveForms() override;

    /** Shown: creates the state and runs its load step, also for files added later. */
    void open();
    /** Hidden for good: the state, its keys, its player, its poll and its hook on the file list go. */
    void close();

    WaveFormsState *state() const { return _state; }
    QListView *view() const { return _view; }
    TrackListModel *model() const { return _model; }
    /** The information lines' context as of the last redraw. */
    const TrackInfoContext &infoContext() const { return _context; }
    /** Draws the state now rather than at the next turn of the loop. */
    void refresh();

private:
    void scheduleRefresh();
    void syncEditors();
    void rebuildBar();
    QWidget *buildFooter();
    bool screenIsCurrent() const;

    AppContainer &_ref;
    QPointer<WaveFormsState> _state;
    TrackListModel *_model;
    TrackListView *_view;
    QPointer<QWidget> _footer;
    QWidget *_bar = nullptr;
    QLabel *_progressIcon = nullptr;
    QLabel *_progressText = nullptr;
    QLabel *_unreadableLine = nullptr;
    QHBoxLayout *_buttons = nullptr;
    QString _barSignature;
    TrackInfoContext _context;
    bool _refreshPending = false;
    /** Since the last refresh: refreshes come at most once a frame. */
    QElapsedTimer _sinceRefresh;
};

} // namespace cadro
