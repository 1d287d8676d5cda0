#pragma once

#include <QObject>
#include <QString>

namespace cadro {

/**
 * The stream of incoming links: "cadro://..." custom-scheme links and "https://..."
 * universal links, as the native side hands them over.
 */
class DeepLinkSource : public QObject
{
    Q_OBJECT
public:
    /** Hands one link to the subscribers. */
    void deliver(const QString &link) { emit linkReceived(link); }

signals:
    void linkReceived(const QString &link);
};

} // namespace cadro
