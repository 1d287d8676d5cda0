#pragma once

#include "core/change_notifier.h"
#include "core/json_fwd.h"

#include <QString>

#include <memory>

namespace cadro {

class LocationModel;
using LocationRef = std::shared_ptr<LocationModel>;

/** Where bounced files go: the session's "Bounced Files" folder or a folder of the user's. */
class LocationModel : public ChangeNotifier
{
    Q_OBJECT
public:
    LocationModel(bool isSessionFolder, QString customDirectory);

    Json toJson() const;
    /** Absent or null keys give the session folder and ""; a value of the wrong type throws JsonTypeError. */
    static LocationRef fromJson(const Json &map);
    /** For logs. */
    QString toString() const;

    bool isSessionFolder;
    /** Without a trailing "/". */
    QString customDirectory;
};

} // namespace cadro
