#pragma once

#include "ui/shell/walk_screen_frame.h"

#include <QWidget>

class QLabel;

namespace cadro {

class AppContainer;
class CadroTextButton;
class ExportedPrintsState;

/**
 * The bounce page: the left rail, the top bar, one card per queued export session with a row
 * per selected print, and a bottom bar with the run's status, "Back" and "Stop printing",
 * "Resume printing" or "Start new". The walk starts as soon as the page is made; it lives in
 * ExportedPrintsState, the page only draws it.
 */
class ExportedPrints : public QWidget
{
    Q_OBJECT
public:
    explicit ExportedPrints(AppContainer &container, QWidget *parent = nullptr);

    ExportedPrintsState &state() const { return *_state; }
    /** Covers the left rail while prints are being bounced. */
    QWidget *veil() const { return _frame.veil; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *buildCard(int position);

    AppContainer &_ref;
    ExportedPrintsState *_state;
    WalkScreenFrame _frame;
    QLabel *_status = nullptr;
    QLabel *_samply = nullptr;
    CadroTextButton *_primary = nullptr;
};

} // namespace cadro
