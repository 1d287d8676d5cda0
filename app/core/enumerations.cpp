#include "core/enumerations.h"

namespace cadro {

namespace {
struct TrackTypeTraits
{
    TrackType type;
    int code;
    const char *text;
};
// trackTypeCode and trackTypeText index this table by the enum's integer value, so row i must
// describe the enumerator whose value is i.
constexpr std::array<TrackTypeTraits, 3> trackTypes{{
    {TrackType::routingFolder, 0, "TT_RoutingFolder"},
    {TrackType::aux, 1, "TT_Aux"},
    {TrackType::audio, 2, "TT_Audio"},
}};
} // namespace

int trackTypeCode(TrackType type)
{
    return trackTypes[static_cast<std::size_t>(type)].code;
}

QString trackTypeText(TrackType type)
{
    return QString::fromLatin1(trackTypes[static_cast<std::size_t>(type)].text);
}

// This searches by code rather than by index, so a code's value need not match the table row.
TrackType trackTypeFromInt(int code)
{
    for (const auto &t : trackTypes) {
        if (t.code == code)
            return t.type;
    }
    // Any unknown code, for example 7 or -1, falls back to an audio track.
    return TrackType::audio;
}

QString renameOptionText(RenameOption option)
{
    switch (option) {
    case RenameOption::noRename:
        return QStringLiteral("no_rename");
    case RenameOption::renameClip:
        return QStringLiteral("rename_clip");
    case RenameOption::renameClipAndFile:
        return QStringLiteral("rename_clip_and_file");
    }
    // A value outside the three options gets an empty string.
    return {};
}

} // namespace cadro
