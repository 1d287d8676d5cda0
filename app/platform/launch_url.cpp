/*
 * Parses the address strictly and asks the platform's URL launcher to open it, turning a parse
 * failure or a refused open into a std::runtime_error.
 */
#include "platform/launch_url.h"

#include "platform/platform.h"
#include "platform/url_launcher.h"

#include <QUrl>

#include <stdexcept>

namespace cadro {

QCoro::Task<> launchUrl(QString address)
{
    const QUrl uri(address, QUrl::StrictMode);
    if (!uri.isValid())
        throw std::runtime_error("FormatException: " + uri.errorString().toStdString());
    const bool opened = co_await platform().urlLauncher().open(uri);
    if (!opened)
        throw std::runtime_error("Could not launch " + uri.toString().toStdString());
}

} // namespace cadro
