#pragma once

#include "core/change_notifier.h"

#include <QByteArray>
#include <QHash>
#include <QNetworkAccessManager>
#include <QString>

namespace cadro {

/**
 * The Samply projects' pictures while the picker is open, each address fetched once. The
 * address comes from the project's owner: only a web picture (https, or http to this machine)
 * is fetched, never a local file or another scheme. Notifies once per picture that arrives or fails.
 */
class SamplyArtwork : public ChangeNotifier
{
    Q_OBJECT
public:
    enum class Status
    {
        /** Asked for, no answer yet. */
        loading,
        /** Arrived: data() holds it. */
        arrived,
        /** Not fetched, or the fetch failed: the default picture stands. */
        unavailable,
    };

    SamplyArtwork() = default;
    ~SamplyArtwork() override;

    /** What is known of the picture at `address`; the first question starts its fetch. */
    Status request(const QString &address);
    /** The bytes of an arrived picture; empty otherwise. */
    QByteArray data(const QString &address) const;

private:
    struct Picture
    {
        Status status = Status::loading;
        QByteArray data;
    };
    QHash<QString, Picture> _pictures;
    QNetworkAccessManager _network;
};

} // namespace cadro
