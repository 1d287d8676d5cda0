#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace cadro {

/**
 * The desktop notification a bounce shows while each file is written. One notification
 * (one id) is shown again with a new body for every file and closed after it.
 */
class BounceNotifier
{
public:
    virtual ~BounceNotifier() = default;
    virtual QCoro::Task<> show(QString id, QString title, QString body) = 0;
    virtual QCoro::Task<> close(QString id) = 0;
};

/** Writes the notifications to the log only. */
class LoggingBounceNotifier : public BounceNotifier
{
public:
    QCoro::Task<> show(QString id, QString title, QString body) override;
    QCoro::Task<> close(QString id) override;
};

/** What a repository built without a notifier uses. */
std::shared_ptr<BounceNotifier> defaultBounceNotifier();

} // namespace cadro
