#include "main_window.h"

#include "real_platform.h"

namespace cadro {

MainWindow::MainWindow(Platform &platform)
{
    setWindowTitle(QStringLiteral("Cadro"));
    // Installing the facilities must not move or resize the window.
    const QRect frame = geometry();
    installRealPlatform(platform, *this);
    setGeometry(frame);
}

} // namespace cadro
