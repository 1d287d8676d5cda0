#include "platform/deep_link_source.h"

#include "utils/logging.h"

#include <QMetaMethod>
#include <QUrl>

#include <utility>

namespace cadro {

void DeepLinkSource::deliver(const QString &link)
{
    qCInfo(lcPlatform).noquote() << "Link received:" << linkForLog(link);
    if (!isSignalConnected(QMetaMethod::fromSignal(&DeepLinkSource::linkReceived))) {
        _pending.append(link);
        return;
    }
    emit linkReceived(link);
}

QStringList DeepLinkSource::takePending()
{
    return std::exchange(_pending, {});
}

QString linkForLog(const QString &link)
{
    const QUrl url(link);
    return url.scheme() + QStringLiteral("://") + url.host();
}

} // namespace cadro
