#pragma once

#include <QString>

#include <functional>

class QVBoxLayout;
class QWidget;

namespace cadro {

class AppContainer;
class CadroTextButton;

/**
 * The frame of the screens that walk a queue of sessions (the batch import, the bounce page):
 * the left rail with a veil over it while the walk works, the top bar, a scrolling column of
 * cards, and a bottom bar with a spinner, "Back" and the screen's own buttons.
 */
struct WalkScreenFrame
{
    QWidget *rail = nullptr;
    QWidget *veil = nullptr;
    QVBoxLayout *cardColumn = nullptr;
    QWidget *spinner = nullptr;
    /** "Back": its screen connects what leaving does. */
    CadroTextButton *back = nullptr;
    QVBoxLayout *barButtons = nullptr;
    bool closing = false;

    /**
     * Lays the frame out on `screen`. The bottom bar and its spinner take the object names given;
     * `status`, when there is one, stands beside the spinner, with `note` under it.
     */
    static WalkScreenFrame build(QWidget *screen, AppContainer &container, const QString &barName, const QString &spinnerName,
                                 QWidget *status, QWidget *note = nullptr);

    /** Keeps the veil over the rail; for the screen's resize. */
    void placeVeil(int height) const;
    /** Shows the veil and the spinner while the walk works, and empties the cards and the bar's buttons. */
    void clear(bool working) const;
    /**
     * After "Back" (`leaving`), once the walk acts no more, `screen` leaves the navigator (once);
     * true from then on, so the screen builds nothing more.
     */
    bool closeOnceLeft(QWidget *screen, bool leaving, bool acting);
    /** Fills the card column with `count` cards made by `card`. */
    void fillCards(int count, const std::function<QWidget *(int position)> &card) const;
};

} // namespace cadro
