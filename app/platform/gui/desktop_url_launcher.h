#pragma once

#include "platform/url_launcher.h"

namespace cadro {

/** QDesktopServices: the desktop's default browser or the handler of the scheme. */
class DesktopUrlLauncher : public UrlLauncher
{
public:
    QCoro::Task<bool> open(QUrl url) override;
};

} // namespace cadro
