#pragma once

#include "core/change_notifier.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace cadro {

/** One panel floating over the window, at its right edge. */
struct OverlayPanel
{
    enum class Kind { progress, error };
    using Id = quint64;

    Kind kind = Kind::progress;
    /** The progress text, or the error panel's title. */
    QString text;
    /** The line under an error panel's title. */
    QString hint;
    /** What "Retry" starts once the panel is gone; error panels only. Without one the panel only has "OK". */
    std::function<void()> retry;

    /** Given by the overlay when the panel goes in. */
    Id id = 0;
    /** The screen the panel was shown for. */
    QPointer<QObject> screen;
};

/**
 * The panels the window shows over its screens, oldest first. Flows put panels in and take
 * them out; the window's overlay only draws them and hands the buttons back here.
 */
class OverlayPanels : public ChangeNotifier
{
    Q_OBJECT
public:
    OverlayPanel::Id insert(OverlayPanel panel);
    /** Nothing happens for a panel that is gone already. */
    void remove(OverlayPanel::Id id);
    /** "Retry": the panel goes, then its retry action starts. */
    void retry(OverlayPanel::Id id);

    const std::vector<OverlayPanel> &panels() const { return _panels; }
    const OverlayPanel *find(OverlayPanel::Id id) const;

private:
    std::vector<OverlayPanel> _panels;
    OverlayPanel::Id _nextId = 1;
};

/**
 * Where a flow shows its panels: the window's overlay, for one screen. Once that screen is
 * gone the flow shows nothing more; panels it already showed can still be taken out.
 */
class ScreenContext
{
public:
    ScreenContext(QObject *screen, OverlayPanels &overlay);

    /** The screen and the overlay are both still there. */
    bool mounted() const;
    /** Shows the panel for this screen; none while the screen is gone. */
    std::optional<OverlayPanel::Id> insert(OverlayPanel panel) const;
    void remove(std::optional<OverlayPanel::Id> id) const;

    QObject *screen() const { return _screen; }

private:
    QPointer<QObject> _screen;
    QPointer<OverlayPanels> _overlay;
};

} // namespace cadro
