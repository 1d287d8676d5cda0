#pragma once

class QMainWindow;

namespace cadro {

class Platform;

/** Installs the real platform facilities, the window manager over `window`. */
void installRealPlatform(Platform &platform, QMainWindow &window);

} // namespace cadro
