/*
 * Holds the overlay's panels in the order they were inserted and notifies listeners on each
 * change; each panel gets a fresh id from a counter. ScreenContext pairs one screen with the
 * overlay through guarded pointers, stamps that screen onto the panels it inserts, and refuses new
 * panels once either is gone.
 */
#include "state/overlay_panels.h"

#include <algorithm>

namespace cadro {

OverlayPanel::Id OverlayPanels::insert(OverlayPanel panel)
{
    // The counter only grows and starts at 1, so an id is never reused and 0 is never handed out.
    panel.id = _nextId++;
    const OverlayPanel::Id id = panel.id;
    _panels.push_back(std::move(panel));
    notifyListeners();
    return id;
}

void OverlayPanels::remove(OverlayPanel::Id id)
{
    // erase_if returns how many it removed, so an unknown or already removed id notifies nothing.
    if (std::erase_if(_panels, [id](const OverlayPanel &panel) { return panel.id == id; }) > 0)
        notifyListeners();
}

void OverlayPanels::retry(OverlayPanel::Id id)
{
    const OverlayPanel *panel = find(id);
    if (!panel)
        return;
    // Taken before the panel goes: the action may show the next panel at once.
    const std::function<void()> action = panel->retry;
    // The removal notifies before the action runs, so listeners see the old panel gone first.
    remove(id);
    if (action)
        action();
}

const OverlayPanel *OverlayPanels::find(OverlayPanel::Id id) const
{
    const auto it = std::find_if(_panels.begin(), _panels.end(), [id](const OverlayPanel &panel) { return panel.id == id; });
    // Points into the vector, so any later insert or remove may invalidate it.
    return it == _panels.end() ? nullptr : &*it;
}

ScreenContext::ScreenContext(QObject *screen, OverlayPanels &overlay)
    : _screen(screen)
    , _overlay(&overlay)
{
}

bool ScreenContext::mounted() const
{
    // A QPointer turns null when its object is destroyed, so this is false once either one is
    // deleted.
    return _screen && _overlay;
}

std::optional<OverlayPanel::Id> ScreenContext::insert(OverlayPanel panel) const
{
    if (!mounted())
        return std::nullopt;
    panel.screen = _screen;
    return _overlay->insert(std::move(panel));
}

void ScreenContext::remove(std::optional<OverlayPanel::Id> id) const
{
    // Only the overlay has to exist here, so a flow can still take panels out after its screen is
    // gone.
    if (id && _overlay)
        _overlay->remove(*id);
}

} // namespace cadro
