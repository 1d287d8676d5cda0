#include "platform/deep_link_source.h"

#include "core/logging.h"

#include <QMetaMethod>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <stdexcept>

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

namespace {

// A parameter of the link's query, decoded as web pages encode it ("+" for a space); "" when absent.
QString linkParameter(const QUrl &url, const QString &name)
{
    QString query = url.query(QUrl::FullyEncoded);
    query.replace(QLatin1Char('+'), QStringLiteral("%20"));
    return QUrlQuery(query).queryItemValue(name, QUrl::FullyDecoded);
}

} // namespace

QString deepLinkText(const QString &link)
{
    const QStringList pieces = link.split(QStringLiteral("://"));
    if (pieces.size() < 2)
        throw std::runtime_error("Not a link: no \"://\" in " + linkForLog(link).toStdString());
    return pieces.at(1);
}

DeepLinkRequest readDeepLink(const QString &link)
{
    DeepLinkRequest request;
    // Words count only in the host and path: a query is free text (a dialog's title, a page's
    // tracking values) and must not run actions of its own.
    const QString text = deepLinkText(link);
    const QString place = text.left(text.indexOf(QRegularExpression(QStringLiteral("[?#]"))));
    const QUrl url(link);
    request.samply = place.contains(QStringLiteral("samply"));
    request.signin = place.contains(QStringLiteral("signin"));
    request.route = place.contains(QStringLiteral("route"));
    request.functions = place.contains(QStringLiteral("functions"));
    request.dialog = place.contains(QStringLiteral("dialog"));
    request.token = linkParameter(url, QStringLiteral("token"));
    request.name = linkParameter(url, QStringLiteral("name"));
    request.title = linkParameter(url, QStringLiteral("title"));
    request.message = linkParameter(url, QStringLiteral("message"));
    return request;
}

} // namespace cadro
