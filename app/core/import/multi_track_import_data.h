#pragma once

#include "core/import/instrument.h"

#include <QString>

#include <vector>

namespace cadro {

/** MultiTrackImportData written out: the map, plus each track's live objects (see InstrumentJson). */
struct MultiTrackImportJson
{
    Json map;
    /** The live objects of each item of "tracks", in the same order. */
    std::vector<InstrumentObjects> tracks;
};

/** The data of one queued import session. */
class MultiTrackImportData
{
public:
    QString path;
    QString fileName;
    QString name;
    bool stripSilence = false;
    bool routing = false;
    bool moveTracks = false;
    InstrumentList tracks;

    MultiTrackImportJson toJson() const;
    /** "tracks" must be a list; its items are read as tracks, sharing the live objects written beside them. */
    static MultiTrackImportData fromJson(const MultiTrackImportJson &json);
    static MultiTrackImportData fromJson(const Json &map);
};

} // namespace cadro
