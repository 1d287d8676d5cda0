#pragma once

namespace cadro {

class CompanionServer;

/**
 * Clicks, key presses and typing: "/click_at", "/click_with_modifiers", "/key_press",
 * "/multiple_key_press", "/type_text". Without an X display they answer 503.
 */
void addInputRoutes(CompanionServer &server);

} // namespace cadro
