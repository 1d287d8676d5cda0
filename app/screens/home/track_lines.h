#pragma once

#include "screens/home/wave_forms_state.h"

#include <QPointer>
#include <QWidget>

class QListWidget;

namespace cadro {

class AppContainer;
class WaveFormsState;

/**
 * The track list's place in the import start screen while the list itself is a plain one: one
 * line per track, drawn from the list's state, which it creates when the list is first shown
 * and lets go when the workspace empties.
 */
class TrackLines : public QWidget
{
    Q_OBJECT
public:
    explicit TrackLines(AppContainer &container, QWidget *parent = nullptr);
    ~TrackLines() override;

    /** Shown: creates the state and runs its load step, also for files added later. */
    void open();
    /** Hidden for good: the state, its poll and its hook on the file list go. */
    void close();

    WaveFormsState *state() const { return _state; }

private:
    void scheduleRefresh();
    void refresh();

    AppContainer &_ref;
    QPointer<WaveFormsState> _state;
    QListWidget *_lines = nullptr;
    bool _refreshPending = false;
};

} // namespace cadro
