#pragma once

#include "state/overlay_panels.h"

#include <QPointer>
#include <QWidget>

#include <map>

class QTimer;
class QVBoxLayout;

namespace cadro {

class AppContainer;

/** The context a flow started from `screen` shows its panels in: the window's overlay. */
ScreenContext screenContext(QWidget *screen, AppContainer &container);

/** A turning arc in the accent colour; turns only while it is shown. */
class SpinningIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit SpinningIndicator(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {28, 28}; }
    int angle() const { return _angle; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *_timer;
    int _angle = 0;
};

/**
 * Draws the panels of `panels` over `host`, one under another at its right edge, centred
 * vertically, and hands "Retry" and "Cancel" back to them. Covers only the panels, so the rest
 * of the window stays usable. Rebuilds from the panels whenever they change.
 */
class PanelOverlay : public QWidget
{
    Q_OBJECT
public:
    PanelOverlay(OverlayPanels &panels, QWidget *host);

    /** The widget drawing that panel; none when it is not shown. */
    QWidget *panelWidget(OverlayPanel::Id id) const;

    static constexpr int edgeMargin = 24;
    static constexpr int panelWidth = 340;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void place();
    QWidget *buildPanel(const OverlayPanel &panel);

    QPointer<OverlayPanels> _panels;
    QVBoxLayout *_layout;
    std::map<OverlayPanel::Id, QPointer<QWidget>> _shown;
};

} // namespace cadro
