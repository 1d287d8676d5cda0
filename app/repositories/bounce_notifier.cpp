#include "repositories/bounce_notifier.h"

#include "platform/desktop_notifier.h"
#include "platform/platform.h"
#include "utils/logging.h"

namespace cadro {

QCoro::Task<> LoggingBounceNotifier::show(QString id, QString title, QString body)
{
    qCInfo(lcRepositories).noquote() << "Notification" << id << ":" << title << "-" << body;
    co_return;
}

QCoro::Task<> LoggingBounceNotifier::close(QString id)
{
    qCInfo(lcRepositories).noquote() << "Notification" << id << "closed";
    co_return;
}

QCoro::Task<> PlatformBounceNotifier::show(QString id, QString title, QString body)
{
    co_await platform().desktopNotifier().show(std::move(id), std::move(title), std::move(body));
}

QCoro::Task<> PlatformBounceNotifier::close(QString id)
{
    co_await platform().desktopNotifier().close(std::move(id));
}

std::shared_ptr<BounceNotifier> defaultBounceNotifier()
{
    return std::make_shared<PlatformBounceNotifier>();
}

} // namespace cadro
