#include "platform/desktop_notifier.h"

#include "utils/logging.h"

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

QCoro::Task<> DBusDesktopNotifier::show(QString title, QString body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCInfo(lcPlatform).noquote() << "No session bus; notification not shown:" << title;
        co_return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    call << _appName << 0u << QString() << title << body << QStringList() << QVariantMap() << -1;
    const QDBusMessage reply = co_await bus.asyncCall(call);
    if (reply.type() == QDBusMessage::ErrorMessage)
        qCInfo(lcPlatform).noquote() << "Notification not shown:" << reply.errorMessage();
}

} // namespace cadro
