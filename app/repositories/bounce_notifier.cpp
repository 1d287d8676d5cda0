/*
 * A bounce notifier that only writes each show and close to the log at info level, plus the
 * factory that hands it out.
 */
#include "repositories/bounce_notifier.h"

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

std::shared_ptr<BounceNotifier> defaultBounceNotifier()
{
    // Each call makes a new instance. The class declares no fields, so separate instances behave
    // the same.
    return std::make_shared<LoggingBounceNotifier>();
}

} // namespace cadro
