#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace cadro {

/**
 * The stream of incoming links: "cadro://..." custom-scheme links and "https://..."
 * universal links, as the native side hands them over. Links that arrive before anyone
 * listens are kept and can be taken once.
 */
class DeepLinkSource : public QObject
{
    Q_OBJECT
public:
    /** Hands one link to the subscribers. */
    void deliver(const QString &link);
    /** The links that came while nobody listened, oldest first; taking them empties the list. */
    QStringList takePending();

signals:
    void linkReceived(const QString &link);

private:
    QStringList _pending;
};

/** Scheme and host of a link, for logs: the rest may carry tokens. */
QString linkForLog(const QString &link);

/** The link text: what follows the first "://" up to a second one. Throws when there is none. */
QString deepLinkText(const QString &link);

/**
 * What one link asks for: the words its host and path hold (never its query) and the query
 * values they read ("" when absent).
 */
struct DeepLinkRequest
{
    bool samply = false;
    bool signin = false;
    bool route = false;
    bool functions = false;
    bool dialog = false;
    QString token;
    QString name;
    QString title;
    QString message;
};

/** Reads a link as handleDeepLink acts on it; throws as deepLinkText does. */
DeepLinkRequest readDeepLink(const QString &link);

} // namespace cadro
