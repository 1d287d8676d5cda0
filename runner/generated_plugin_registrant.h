#pragma once

class QMainWindow;

namespace cadro {

class Platform;

/** Registers the platform facilities, always all fifteen and always in this order. */
void registerGeneratedPlugins(Platform &platform, QMainWindow &window);

} // namespace cadro
