#pragma once

#include <QUrl>

#include <QCoro/QCoroTask>

namespace cadro {

/** Opens an address in the default browser or the handler of its scheme. */
class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;
    /** False when the platform could not open it. */
    virtual QCoro::Task<bool> open(QUrl url) = 0;
};

} // namespace cadro
