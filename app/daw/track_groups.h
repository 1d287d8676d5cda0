#pragma once

#include "core/import/instrument.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace cadro {

/** The tracks grouped by `key`: groups in the order their keys first appear, members in list order. */
template<typename Key>
std::vector<std::pair<Key, InstrumentList>> groupTracksBy(const InstrumentList &tracks, Key (*key)(const Instrument &))
{
    std::vector<std::pair<Key, InstrumentList>> groups;
    for (const InstrumentRef &track : tracks) {
        const Key k = key(*track);
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto &group) { return group.first == k; });
        if (it == groups.end())
            groups.push_back({k, {track}});
        else
            it->second.push_back(track);
    }
    return groups;
}

} // namespace cadro
