#pragma once

#include "ui/shell/walk_screen_frame.h"

#include <QWidget>

class QLabel;

namespace cadro {

class AppContainer;
class CadroTextButton;
class MultiImportState;

/**
 * The batch import screen: the left rail, the top bar, one card per queued import session and
 * a bottom bar with "Back" and "Stop import", "Resume import" or "Start new". The walk starts
 * as soon as the screen is made; it lives in MultiImportState, the screen draws it and opens
 * the next screen.
 */
class MultiImport : public QWidget
{
    Q_OBJECT
public:
    explicit MultiImport(AppContainer &container, QWidget *parent = nullptr);

    MultiImportState &state() const { return *_state; }
    /** Covers the left rail while sessions are being worked on. */
    QWidget *veil() const { return _frame.veil; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *buildCard(int position);

    AppContainer &_ref;
    MultiImportState *_state;
    WalkScreenFrame _frame;
    QLabel *_status = nullptr;
    CadroTextButton *_primary = nullptr;
};

} // namespace cadro
