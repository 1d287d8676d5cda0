#pragma once

namespace cadro {

/**
 * Registers the icons and style images built into this library. A static library drops a
 * resource file nothing refers to, so whatever loads ":/cadro/..." calls this first; calls
 * after the first do nothing.
 */
void ensureUiResources();

} // namespace cadro
