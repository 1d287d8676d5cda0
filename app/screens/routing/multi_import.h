#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace cadro {

class AppContainer;
class MultiImportState;

/**
 * The batch import screen: the left rail, the top bar, one card per queued import session and
 * a bottom bar with "Back" and "Stop import", "Resume import" or "Start new". The walk starts
 * as soon as the screen is made; it lives in MultiImportState, the screen only draws it.
 */
class MultiImport : public QWidget
{
    Q_OBJECT
public:
    explicit MultiImport(AppContainer &container, QWidget *parent = nullptr);

    MultiImportState &state() const { return *_state; }
    /** Covers the left rail while sessions are being worked on. */
    QWidget *veil() const { return _veil; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *buildCard(int position);

    AppContainer &_ref;
    MultiImportState *_state;
    QWidget *_rail = nullptr;
    QWidget *_veil = nullptr;
    QWidget *_cards = nullptr;
    QVBoxLayout *_cardColumn = nullptr;
    QWidget *_spinner = nullptr;
    QWidget *_back = nullptr;
    QWidget *_primary = nullptr;
    QVBoxLayout *_barButtons = nullptr;
};

} // namespace cadro
