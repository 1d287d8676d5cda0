/*
 * Caches one status and byte array per address: request answers from the cache, or records loading
 * and starts a single GET whose finished handler stores the bytes or marks the address
 * unavailable, then notifies.
 */
#include "flows/export/samply_artwork.h"

#include "platform/http_client.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace cadro {

SamplyArtwork::~SamplyArtwork()
{
    // Fetches still under way end with the picker: none may report to it any more.
    for (QNetworkReply *reply : _network.findChildren<QNetworkReply *>())
        reply->disconnect(this);
}

SamplyArtwork::Status SamplyArtwork::request(const QString &address)
{
    // Any earlier answer stands, so an unavailable address is never fetched again while this
    // object lives.
    if (const auto known = _pictures.constFind(address); known != _pictures.constEnd())
        return known->status;
    const QUrl url(address);
    if (address.isEmpty() || !url.isValid() || !isHttpsOrLoopback(url)) {
        _pictures.insert(address, {Status::unavailable, {}});
        return Status::unavailable;
    }
    _pictures.insert(address, {Status::loading, {}});
    QNetworkReply *reply = _network.get(QNetworkRequest(url));
    connect(reply, &QNetworkReply::finished, this, [this, reply, address] {
        reply->deleteLater();
        Picture &picture = _pictures[address];
        picture = reply->error() == QNetworkReply::NoError ? Picture{Status::arrived, reply->readAll()}
                                                           : Picture{Status::unavailable, {}};
        notifyListeners();
    });
    return Status::loading;
}

QByteArray SamplyArtwork::data(const QString &address) const
{
    // An unknown address gives a default Picture, whose data is empty.
    return _pictures.value(address).data;
}

} // namespace cadro
