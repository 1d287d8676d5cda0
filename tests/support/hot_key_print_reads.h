#pragma once

#include "core/export/track_model.h"
#include "core/json.h"
#include "flows/export/hot_key_print_flow.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace cadro::test {

/**
 * The hot-key prints' DAW reads answered from the lists below, each read noted in `reads`:
 * "automation proTools" or "automation logic", "folders", "timeline".
 */
struct HotKeyPrintReads
{
    TrackList automationSelection;
    TrackList folderSelection;
    Json timeline{{"in_time", "00:00:01:00"}, {"out_time", "00:00:09:00"}};
    QStringList reads;

    /** Services answering from this object, which must outlive them. */
    HotKeyPrintServices fakeServices()
    {
        return HotKeyPrintServices{
            [this](Daw daw) -> QCoro::Task<TrackList> {
                reads << (daw == Daw::ProTools ? QStringLiteral("automation proTools") : QStringLiteral("automation logic"));
                co_return TrackList(automationSelection);
            },
            [this]() -> QCoro::Task<TrackList> {
                reads << QStringLiteral("folders");
                co_return TrackList(folderSelection);
            },
            [this]() -> QCoro::Task<Json> {
                reads << QStringLiteral("timeline");
                co_return timeline;
            },
        };
    }

    /** A selected track of the session, audio unless said. */
    static TrackRef selectedTrack(const QString &name, TrackType type = TrackType::audio)
    {
        return std::make_shared<TrackModel>(std::nullopt, name, type, QString(), QString(), QString(), Argb(0xFF102E52), true);
    }

    static TrackList tracksNamed(const QStringList &names)
    {
        TrackList tracks;
        for (const QString &name : names)
            tracks.push_back(selectedTrack(name));
        return tracks;
    }
};

} // namespace cadro::test
