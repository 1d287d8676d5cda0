#pragma once

#include "flows/import/routing_flow.h"

#include <QWidget>

class QVBoxLayout;

namespace cadro {

class AppContainer;

/** Every track beside the output it will be routed to, before the session is queued; the work is the routing flow's. */
class RoutingPage : public QWidget
{
    Q_OBJECT
public:
    explicit RoutingPage(AppContainer &container, QWidget *parent = nullptr);
    ~RoutingPage() override;

    /** Taps the row of the track at `index` with these modifiers, as a click does. */
    void tapRow(int index, Qt::KeyboardModifiers modifiers);
    /** "Import": starts the flow's import and opens what it answers. */
    void import();
    /** "Add to queue": starts the flow's queueing, then opens a fresh Home; a failure shows in a snack bar. */
    void addToQueue();
    RoutingFlow &flow() { return _flow; }

protected:
    // The outputs are assigned again whenever the page's look changes: a resize, a new font or style.
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();

    AppContainer &_ref;
    RoutingFlow _flow;
    QVBoxLayout *_rows;
    QWidget *_addToQueue = nullptr;
    QWidget *_import = nullptr;
    std::uint64_t _tracksListener = 0;
    std::uint64_t _routesListener = 0;
};

/** The selection after a tap: Shift spans from the first selected track, Command toggles, else only the tapped one. */
void tapTrackSelection(AppContainer &ref, int index, Qt::KeyboardModifiers modifiers);

} // namespace cadro
