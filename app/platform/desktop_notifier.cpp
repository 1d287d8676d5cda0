/*
 * Shows desktop notifications through the session bus's Notifications service. The base
 * DesktopNotifier shows a notification with an id as one without it, and its close does nothing.
 * DBusDesktopNotifier maps each caller's id to the number the server gave, so showing again under
 * the same id replaces that notification and close removes it. setup should come first, since
 * every Notify sends _appName.
 */
#include "platform/desktop_notifier.h"

#include "core/logging.h"
#include "core/work_in_flight.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <QCoro/QCoroDBusPendingCall>

namespace cadro {

void DBusDesktopNotifier::setup(QString appName)
{
    _appName = std::move(appName);
}

// The id is ignored, so each call here shows a new notification.
QCoro::Task<> DesktopNotifier::show(QString, QString title, QString body)
{
    co_await show(std::move(title), std::move(body));
}

QCoro::Task<> DesktopNotifier::close(QString)
{
    co_return;
}

namespace {
QDBusMessage notificationsCall(const QString &method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                          QStringLiteral("/org/freedesktop/Notifications"),
                                          QStringLiteral("org.freedesktop.Notifications"), method);
}
} // namespace

QCoro::Task<uint> DBusDesktopNotifier::notify(uint replacesId, QString title, QString body)
{
    refuseWhenQuitting();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCInfo(lcPlatform).noquote() << "No session bus; notification not shown:" << title;
        // 0 means nothing was shown; show(id, ...) then leaves its map unchanged.
        co_return 0u;
    }
    QDBusMessage call = notificationsCall(QStringLiteral("Notify"));
    // Arguments in Notify's order: app name, the number to replace (0 for new), an empty icon,
    // summary, body, no actions, no hints, and -1 for the server's own timeout.
    call << _appName << replacesId << QString() << title << body << QStringList() << QVariantMap() << -1;
    const QDBusMessage reply = co_await bus.asyncCall(call);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qCInfo(lcPlatform).noquote() << "Notification not shown:" << reply.errorMessage();
        co_return 0u;
    }
    // The reply's first argument is the number the server gave this notification.
    co_return reply.arguments().value(0).toUInt();
}

QCoro::Task<> DBusDesktopNotifier::show(QString title, QString body)
{
    co_await notify(0u, std::move(title), std::move(body));
}

QCoro::Task<> DBusDesktopNotifier::show(QString id, QString title, QString body)
{
    // The first show("sync", ...) sends 0, the server answers, say, 7, and "sync" maps to 7; the
    // next sends 7 and replaces it.
    const uint shown = co_await notify(_shownIds.value(id, 0u), std::move(title), std::move(body));
    if (shown != 0u)
        _shownIds.insert(id, shown);
}

QCoro::Task<> DBusDesktopNotifier::close(QString id)
{
    refuseWhenQuitting();
    // Taken out before any bus call, so a later show under this id starts a new notification even
    // if closing fails.
    const uint shown = _shownIds.take(id);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (shown == 0u || !bus.isConnected())
        co_return;
    QDBusMessage call = notificationsCall(QStringLiteral("CloseNotification"));
    call << shown;
    const QDBusMessage reply = co_await bus.asyncCall(call);
    if (reply.type() == QDBusMessage::ErrorMessage)
        qCInfo(lcPlatform).noquote() << "Notification not closed:" << reply.errorMessage();
}

} // namespace cadro
