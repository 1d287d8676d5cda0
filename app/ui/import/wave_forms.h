#pragma once

#include "flows/import/wave_forms_state.h"
#include "ui/import/track_list_model.h"
#include "ui/import/track_list_view.h"
#include "ui/import/track_row_delegate.h"
#include "ui/import/track_row_layout.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

class QLabel;
class QHBoxLayout;
class QTimer;

namespace cadro {

class AppContainer;
class Spinner;
class WaveForms;

/** This platform's text of the hot key that starts the companion again. */
QString restartKeyText();

/** The companion-not-answering line with this platform's text of the restart hot key. */
QString companionNotAnsweringText();

/** The track menu with these entries at `at` in `list`'s window; completes when it closes. */
QCoro::Task<> openTrackMenu(std::vector<TrackMenuEntry> entries, QWidget *list, QPoint at);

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
    /** Hidden for good: the state, its keys, its player, its poll and its connection to the file list go. */
    void close();

    WaveFormsState *state() const { return _state; }
    TrackListView *view() const { return _view; }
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
    /** What the state opens through its screen. */
    WaveFormsPresenter presenter();
    bool screenIsCurrent() const;

    AppContainer &_ref;
    QPointer<WaveFormsState> _state;
    TrackListModel *_model;
    TrackListView *_view;
    QPointer<QWidget> _footer;
    QWidget *_bar = nullptr;
    QLabel *_progressIcon = nullptr;
    Spinner *_progressSpinner = nullptr;
    QLabel *_progressText = nullptr;
    QLabel *_unreadableLine = nullptr;
    QLabel *_notAudioLine = nullptr;
    QHBoxLayout *_buttons = nullptr;
    QString _barSignature;
    TrackInfoContext _context;
    bool _refreshPending = false;
    /** Since the last refresh: refreshes come at most once a frame. */
    QElapsedTimer _sinceRefresh;
};

} // namespace cadro
