#pragma once

#include "core/change_notifier.h"
#include "core/import/extended_file.h"
#include "core/import/instrument.h"
#include "core/json.h"
#include "flows/import/companion_asking.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>

class QTimer;

namespace cadro {

class AppContainer;
class FileNotifier;
class ImportStateFlowNotifier;
class InFlightLimit;
class InstrumentClassNotifier;
class InstrumentNotifier;

/** Colours the recognition gives a track. */
inline constexpr Argb pendingTrackColor = 0xFF9E9E9E;
inline constexpr Argb othersTrackColor = 0xFF102E52;
inline constexpr Argb polledSilentTrackColor = 0xFF122052;

/** Converter runs of every stereo-to-mono step wait for a turn here: at most one per core. */
InFlightLimit &stereoToMonoLimit();

/**
 * The recognition of the files that joined the file list: one step per file, the end of the
 * batch in the step that finishes last (the sort, the stereo-to-mono step, the report), and the
 * audio-information poll for tracks that still lack it. A file the companion cannot read leaves
 * the list at its first answer, named in the file list's report with why; a companion that
 * does not answer is asked again until it does (see CompanionAsking). It raises the processing
 * and stereo-to-mono flags of the import and lowers them again, also when it is closed midway or
 * the workspace's files are emptied ("Clear"): then every step that waits ends without writing
 * anything, and the requests in flight end with it. Notifies when the list should be drawn anew.
 */
class RecognitionRun : public ChangeNotifier
{
    Q_OBJECT
public:
    explicit RecognitionRun(AppContainer &container, QObject *parent = nullptr);
    ~RecognitionRun() override;

    /**
     * Starts one step for each file without a track; returns before any waits. The files are
     * claimed (their pending tracks listed) before anyone hears of the first, so a recognition
     * started meanwhile by another list finds them taken. A closed run starts nothing.
     */
    void classifyNew();
    /**
     * {"name", "type"}: the recognised name with the type's id replaced by its name, and the lower-cased
     * display name of the class holding the type of "instrument" (else of "instrument_type"), or "others".
     */
    Json customType(const Json &map) const;
    /**
     * Replaces stereo files of the given tracks whose content is mono by the converter's copy.
     * Files known to have one channel are left alone; the others are converted a few at a time
     * (see stereoToMonoLimit()), each result applied as it comes.
     */
    QCoro::Task<> toMono(InstrumentList tracks);

    /** Starts the audio-information poll: every 5 s, the first after 5 s. */
    void startPolling();
    /** The poll's timer; none before the poll started. */
    QTimer *pollTimer() const { return _timer; }

    /** The batch ends here (the flags this run raised go down) and no step writes anything more. */
    void close();
    bool isClosed() const { return _closed; }

private:
    QCoro::Task<> recognise(InstrumentRef track, QString repetition);
    QCoro::Task<> endOfBatch();
    /** The batch under way ends here: its steps stop, its flags go down, its requests end. */
    void endBatchHere();
    /** One poll cycle; the timer starts none while one runs. */
    QCoro::Task<> pollCycle();
    /** Asks, one at a time, for the audio information each track still lacks. */
    QCoro::Task<> pollTracks();
    /** One converter run for `track` and what its output says; a failure is logged here. */
    QCoro::Task<> convertToMono(InstrumentRef track);

    InstrumentNotifier &instruments() const;
    InstrumentClassNotifier &instrumentClasses() const;
    FileNotifier &fileNotifier() const;
    ImportStateFlowNotifier &importFlow() const;

    /** The run is gone or closed: a step that waited stops here. */
    static bool gone(const QPointer<RecognitionRun> &run) { return !run || run->_closed; }
    /** The same, or the batch the step belongs to (`batch`) was ended meanwhile. */
    static bool gone(const QPointer<RecognitionRun> &run, quint64 batch) { return gone(run) || run->_batch != batch; }

    AppContainer &_ref;
    CompanionAsking *_asking;
    bool _closed = false;
    /** Counts the batches ended early: a step begun under an earlier count writes nothing. */
    quint64 _batch = 0;
    /** This run raised the processing flag and its batch has not ended. */
    bool _batchOpen = false;
    /** This run raised the stereo-to-mono flag and the step has not ended. */
    bool _monoOpen = false;
    bool _polling = false;
    QTimer *_timer = nullptr;
};

} // namespace cadro
