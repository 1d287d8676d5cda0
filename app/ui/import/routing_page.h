#pragma once

#include <QWidget>

class QVBoxLayout;

namespace cadro {

class AppContainer;

/** Every track beside the output it will be routed to, before the session is queued. */
class RoutingPage : public QWidget
{
    Q_OBJECT
public:
    explicit RoutingPage(AppContainer &container, QWidget *parent = nullptr);
    ~RoutingPage() override;

    /** Taps the row of the track at `index` with these modifiers, as a click does. */
    void tapRow(int index, Qt::KeyboardModifiers modifiers);
    void import();
    void addToQueue();

protected:
    // The outputs are assigned again whenever the page's look changes: a resize, a new font or style.
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void checkAndSetOutToInstrument();

    AppContainer &_ref;
    QVBoxLayout *_rows;
    QWidget *_addToQueue = nullptr;
    std::uint64_t _tracksListener = 0;
    std::uint64_t _routesListener = 0;
    bool _waitingForRoutes = false;
};

/** The selection after a tap: Shift spans from the first selected track, Command toggles, else only the tapped one. */
void tapTrackSelection(AppContainer &ref, int index, Qt::KeyboardModifiers modifiers);

} // namespace cadro
