#pragma once

#include "core/change_notifier.h"
#include "core/enumerations.h"
#include "core/json_fwd.h"

#include <memory>

namespace cadro {

class FormatModel;
using FormatRef = std::shared_ptr<FormatModel>;

/** A print's channel layout: mono or stereo, one file for all tracks or one per track. */
class FormatModel : public ChangeNotifier
{
    Q_OBJECT
public:
    FormatModel(Channel channel, bool individualTracks);

    FormatRef copyWith() const;

    Json toJson() const;
    /** "channel" must name a Channel; anything else throws. */
    static FormatRef fromJson(const Json &map);

    Channel channel;
    bool individualTracks;
};

} // namespace cadro
