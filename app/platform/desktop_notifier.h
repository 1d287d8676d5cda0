#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace cadro {

/** Desktop notifications: a title and a body. */
class DesktopNotifier
{
public:
    virtual ~DesktopNotifier() = default;
    /** Names the app whose notifications these are; call once at start. */
    virtual void setup(QString appName) = 0;
    /** Never fails: a desktop that cannot show it only costs a log line. */
    virtual QCoro::Task<> show(QString title, QString body) = 0;
};

/** The freedesktop notification service on the session bus. */
class DBusDesktopNotifier : public DesktopNotifier
{
public:
    void setup(QString appName) override;
    QCoro::Task<> show(QString title, QString body) override;

private:
    QString _appName = QStringLiteral("Cadro");
};

} // namespace cadro
