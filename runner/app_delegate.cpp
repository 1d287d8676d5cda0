#include "app_delegate.h"

#include "core/logging.h"
#include "platform/deep_link_source.h"

#include <QApplication>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

namespace cadro {

AppDelegate::AppDelegate(DeepLinkSource &links)
    : _links(links)
{
    connect(&_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = _server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, [this, socket] {
                receive(socket->readAll());
                socket->deleteLater();
            });
        }
    });
}

QString AppDelegate::instanceName()
{
    const QString given = qEnvironmentVariable("CADRO_INSTANCE");
    if (!given.isEmpty())
        return given;
    const QString name = QStringLiteral("cadro-") + qEnvironmentVariable("USER", QStringLiteral("user"));
    // In the user's own runtime folder (mode 0700): in the shared temporary folder another
    // user could take the name first and receive our links, sign-in tokens included.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? name : QDir(runtime).filePath(name);
}

QStringList AppDelegate::linksIn(const QStringList &arguments)
{
    QStringList links;
    for (const QString &argument : arguments) {
        if (argument.startsWith(QStringLiteral("cadro://")) || argument.startsWith(QStringLiteral("https://")))
            links << argument;
    }
    return links;
}

bool AppDelegate::handOff(const QStringList &links)
{
    // Blocking waits are fine here: the event loop has not started and this process ends next.
    QLocalSocket socket;
    socket.connectToServer(instanceName());
    if (!socket.waitForConnected(1000))
        return false;
    QByteArray message = "reopen\n";
    for (const QString &link : links)
        message += link.toUtf8() + '\n';
    socket.write(message);
    socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(2000);
    return true;
}

bool AppDelegate::listen()
{
    const QString name = instanceName();
    // Only this user may connect: the links carry sign-in and Samply tokens.
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    if (_server.listen(name))
        return true;
    // A name left by a crashed instance: nobody answered handOff(), so it is stale.
    QLocalServer::removeServer(name);
    if (_server.listen(name))
        return true;
    qCWarning(lcPlatform).noquote() << "Cannot listen for later starts on" << name + QLatin1Char(':') << _server.errorString();
    return false;
}

bool AppDelegate::applicationShouldHandleReopen()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isVisible() && window->isWindow() && !window->windowFlags().testFlag(Qt::Popup))
            return true;
    }
    for (QWidget *window : windows) {
        if (!qobject_cast<QWidget *>(window) || window->windowType() != Qt::Window)
            continue;
        if (!window->isVisible())
            window->show();
        window->raise();
        window->activateWindow();
    }
    return true;
}

bool AppDelegate::continueUserActivity(const QString &universalLink)
{
    if (!universalLink.isEmpty())
        _links.deliver(universalLink);
    return false;
}

void AppDelegate::receive(const QByteArray &message)
{
    const QList<QByteArray> lines = message.split('\n');
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line == QStringLiteral("reopen")) {
            qCInfo(lcPlatform) << "Reopen requested";
            applicationShouldHandleReopen();
        } else if (!line.isEmpty()) {
            continueUserActivity(line);
        }
    }
}

} // namespace cadro
