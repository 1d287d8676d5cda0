#pragma once

#include "core/change_notifier.h"

#include <Qt>

namespace cadro {

class AppContainer;

/**
 * The marks of the track list and its undo: clicks and long presses on the rows, Cmd+A and
 * Cmd+Z. It works on the shared track list of the moment and notifies when the list should be
 * drawn anew; the tracks themselves change without a notification of the shared list.
 */
class TrackSelection : public ChangeNotifier
{
    Q_OBJECT
public:
    explicit TrackSelection(AppContainer &container, QObject *parent = nullptr);

    /** A click on the row at `index` with the keyboard's modifiers of that moment. */
    void click(int index, Qt::KeyboardModifiers modifiers);
    /** A long press marks or unmarks the row at `index`. */
    void longPress(int index);
    /** No track marked, none in rename mode. */
    void clear();
    /** Marks every track, unless one is in rename mode (its field has the keys then). */
    void markAll();
    /** Undoes the last rename or move still in the history; a track deleted since is skipped. */
    void undo();

private:
    AppContainer &_ref;
};

} // namespace cadro
