#pragma once

#include "core/json.h"

#include <QFile>
#include <QString>

namespace cadro::test {

/**
 * A session with a routing folder Drums holding Kick (selected), a Bass and a Snare, a
 * clip per track, one output and one bus.
 */
inline Json drumsSession(const QString &folder)
{
    return Json::parse(R"({
        "name": "Song", "path": ")" + (folder + "/Song/Song.ptx").toStdString() + R"(",
        "sample_rate": "SR_44100", "bit_depth": "Bit32Float",
        "tracks": [
            {"name": "Drums", "type": "TT_RoutingFolder"},
            {"name": "Kick", "parent_folder_name": "Drums", "selected": true, "color": "#FF102E52"},
            {"name": "Bass", "online": true},
            {"name": "Snare"}
        ],
        "clips": [{"name": "Kick", "track": "Kick"}, {"name": "Bass", "track": "Bass"}],
        "timeline_selection": {"in_time": "48000", "out_time": "96000", "pre_roll_enabled": true,
                               "post_roll_enabled": false, "play_start_marker_time": "48000"},
        "outputs": ["Out 1-2"], "buses": ["Bus A"]
    })");
}

/** An empty file to import; the stand-in only checks that it exists. */
inline QString touch(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return path;
}

} // namespace cadro::test
