/*
 * Keeps one Cadro per user. A later start connects to a per-user local socket, sends a "reopen"
 * line and its links, and ends. The running instance listens on that socket and turns each line
 * into a window reopen or a delivered deep link. Both sides take the path from instanceSocket, so
 * handOff and listen always agree on it.
 */
#include "app_delegate.h"

#include "core/logging.h"
#include "platform/deep_link_source.h"
#include "platform/folder_rights.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QWidget>

namespace cadro {

AppDelegate::AppDelegate(DeepLinkSource &links)
    : _links(links)
{
    // Each connection is read only once its peer disconnects, so a message arrives whole, and all
    // pending connections are drained in one signal. deleteLater is used, not delete, because the
    // socket is still emitting the signal this lambda runs in.
    connect(&_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = _server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, [this, socket] {
                receive(socket->readAll());
                socket->deleteLater();
            });
        }
    });
}

AppDelegate::InstanceSocket AppDelegate::instanceSocket()
{
    const QString given = qEnvironmentVariable("CADRO_INSTANCE");
    // Any slash makes the value a path used as given. For "/tmp/x/sock" the folder "/tmp/x" is
    // checked, while a plain name such as "test" goes on to the runtime folder.
    if (given.contains(QLatin1Char('/'))) {
        const QFileInfo path(given);
        return {path.absoluteFilePath(), privateFolderProblem(path.absolutePath())};
    }
    const QString name = given.isEmpty() ? QStringLiteral("cadro-") + qEnvironmentVariable("USER", QStringLiteral("user")) : given;
    // Not Qt's runtime location: without XDG_RUNTIME_DIR it falls back to the shared temporary
    // folder, and to a bare name, also in it, when someone else made its folder there.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The runtime folder is used only when the variable is set and passes the private-folder
    // check; otherwise the home folder is used.
    if (!runtime.isEmpty() && privateFolderProblem(runtime).isEmpty())
        return {QDir(runtime).filePath(name), {}};
    const QString own = QDir::homePath() + QStringLiteral("/.cadro-run");
    // makePrivateFolder's answer becomes the problem, so a home folder that cannot be made private
    // stops both sides from using the socket.
    return {QDir(own).filePath(name), makePrivateFolder(own)};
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
    const InstanceSocket instance = instanceSocket();
    if (!instance.problem.isEmpty()) {
        // Whoever listens there may not be Cadro.
        qCWarning(lcPlatform).noquote() << "Not looking for a running Cadro:" << instance.problem;
        return false;
    }
    // Blocking waits are fine here: the event loop has not started and this process ends next.
    QLocalSocket socket;
    socket.connectToServer(instance.path);
    // One second without an answer means no instance runs, and false makes this process the
    // instance.
    if (!socket.waitForConnected(1000))
        return false;
    QByteArray message = "reopen\n";
    for (const QString &link : links)
        message += link.toUtf8() + '\n';
    socket.write(message);
    // These waits keep the process alive until the bytes leave and the peer sees the disconnect
    // that makes it read.
    socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(2000);
    return true;
}

bool AppDelegate::listen()
{
    const InstanceSocket instance = instanceSocket();
    const QString &name = instance.path;
    if (!instance.problem.isEmpty()) {
        qCWarning(lcPlatform).noquote() << "Cannot listen for later starts on" << name + QLatin1Char(':') << instance.problem;
        return false;
    }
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
        // A visible window that is not a popup means the app is already on screen, so nothing is
        // shown or raised.
        if (window->isVisible() && window->isWindow() && !window->windowFlags().testFlag(Qt::Popup))
            return true;
    }
    for (QWidget *window : windows) {
        // Only plain top-level windows of type Qt::Window are brought back; dialogs, tool windows
        // and null entries are skipped.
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
