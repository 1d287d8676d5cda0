#include "main_window.h"

#include "generated_plugin_registrant.h"

namespace cadro {

MainWindow::MainWindow(Platform &platform)
{
    setWindowTitle(QStringLiteral("Cadro"));
    // Installing the facilities must not move or resize the window.
    const QRect frame = geometry();
    registerGeneratedPlugins(platform, *this);
    setGeometry(frame);
}

} // namespace cadro
