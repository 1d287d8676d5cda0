/*
 * Opens the URL through QDesktopServices and returns whether it succeeded.
 */
#include "platform/gui/desktop_url_launcher.h"

#include <QDesktopServices>

namespace cadro {

QCoro::Task<bool> DesktopUrlLauncher::open(QUrl url)
{
    co_return QDesktopServices::openUrl(url);
}

} // namespace cadro
