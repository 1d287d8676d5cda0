#pragma once

#include <QHash>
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
    /** Shows, or puts new text into, the notification known by `id`. */
    virtual QCoro::Task<> show(QString id, QString title, QString body);
    /** Takes the notification known by `id` away; nothing when there is none. */
    virtual QCoro::Task<> close(QString id);
};

/** The freedesktop notification service on the session bus. */
class DBusDesktopNotifier : public DesktopNotifier
{
public:
    void setup(QString appName) override;
    QCoro::Task<> show(QString title, QString body) override;
    QCoro::Task<> show(QString id, QString title, QString body) override;
    QCoro::Task<> close(QString id) override;

private:
    /** Sends Notify; answers the service's number for it, 0 when it was not shown. */
    QCoro::Task<uint> notify(uint replacesId, QString title, QString body);

    QString _appName = QStringLiteral("Cadro");
    /** The service's numbers of the notifications shown by id. */
    QHash<QString, uint> _shownIds;
};

} // namespace cadro
