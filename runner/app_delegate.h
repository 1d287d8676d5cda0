#pragma once

#include <QLocalServer>
#include <QObject>
#include <QStringList>

namespace cadro {

class DeepLinkSource;

/**
 * What the desktop asks of the running program. Starting Cadro again while it runs is the
 * "Dock click" here: the new process hands "reopen" and its links to this one over a local
 * socket and ends.
 */
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    explicit AppDelegate(DeepLinkSource &links);

    /** Where the instance socket is, and why nothing may listen or connect there ("" when it may). */
    struct InstanceSocket
    {
        QString path;
        QString problem;
    };
    /**
     * The socket, always in a folder only this user can enter (another user listening on it would
     * receive our links, sign-in tokens included): CADRO_INSTANCE when it is a path; else that
     * name, or "cadro-<user>", in XDG_RUNTIME_DIR when only this user can enter it, else in
     * "<home>/.cadro-run" (made 0700). Never in the shared temporary folder.
     */
    static InstanceSocket instanceSocket();
    static QString instanceName() { return instanceSocket().path; }
    /** Links among the program's arguments: "cadro://..." and "https://...". */
    static QStringList linksIn(const QStringList &arguments);
    /**
     * Hands "reopen" and the links to a running instance; true when one took them, and
     * this process should end.
     */
    static bool handOff(const QStringList &links);

    /**
     * Listens for later starts, for this user only; a socket a crashed run left behind is
     * replaced. False, and logged, when the name cannot be taken.
     */
    bool listen();

    static bool applicationSupportsSecureRestorableState() { return true; }
    static bool applicationShouldTerminateAfterLastWindowClosed() { return false; }
    /** Shows every hidden window again unless one is visible; answers true either way. */
    static bool applicationShouldHandleReopen();
    /** Hands a universal link on; answers false whatever happened. */
    bool continueUserActivity(const QString &universalLink);

private:
    void receive(const QByteArray &message);

    DeepLinkSource &_links;
    QLocalServer _server;
};

} // namespace cadro
