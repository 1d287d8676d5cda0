#pragma once

#include "entities/import/extended_file.h"
#include "entities/import/instrument.h"
#include "entities/import/instrument_class.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>

class QTimer;

namespace cadro {

class AppContainer;
class FileNotifier;
class ImportStateFlowNotifier;
class InstrumentClassNotifier;
class InstrumentNotifier;

/** Colours the recognition gives a track. */
inline constexpr Argb pendingTrackColor = 0xFF9E9E9E;
inline constexpr Argb othersTrackColor = 0xFF102E52;
inline constexpr Argb polledSilentTrackColor = 0xFF122052;

/** Audio information that says the file is silent ("is_silence" is the text "True"). */
bool isSilentInfo(const Json &info);
/** A track whose audio information says its file is silent. */
bool isSilentTrack(const Instrument &track);

/**
 * The track list's state: the copies of the shared lists it last drew, the recognition of the
 * files that joined the file list, the audio-information poll and the stereo-to-mono step at the
 * end of each batch. The shared state objects are read again at every use, since the sorts swap
 * in new list objects. Every flow that waits ends without touching this object once it is gone.
 */
class WaveFormsState : public QObject
{
    Q_OBJECT
public:
    explicit WaveFormsState(AppContainer &container, QObject *parent = nullptr);
    ~WaveFormsState() override;

    /** The load step: recognition of the files that have no track yet, and the poll unless it runs. */
    QCoro::Task<> _loadAll();
    /** Copies the classes and the tracks and redraws whenever they change. */
    void loadEndUser();
    /** Starts one per-file step for each file without a track; returns before any waits. */
    void _classifyInstrumentsNew();
    /** Starts the audio-information poll: every 5 s, the first after 5 s. */
    void _continuousAudioInfo();
    /** Replaces stereo files of the given tracks whose content is mono by the converter's copy. */
    QCoro::Task<> _cadro2Mono(InstrumentList tracks);
    /**
     * {"name", "type"}: the recognised name with the type's id replaced by its name, and the lower-cased
     * display name of the class holding the type of "instrument" (else of "instrument_type"), or "others".
     */
    Json _getCustomType(const Json &map) const;

    /** Takes the copies of the shared state and tells the view. */
    void redraw();

    bool isProcessing = false;
    bool isStereoToMonoRunning = true;
    double menuX = 0;
    double menuY = 0;
    std::shared_ptr<InstrumentList> tracks = std::make_shared<InstrumentList>();
    std::shared_ptr<InstrumentClassList> classes = std::make_shared<InstrumentClassList>();
    std::shared_ptr<FileList> files = std::make_shared<FileList>();
    /** The naming style as the list last drew it; new names are cased with it. */
    QString renamingStyle = QStringLiteral("3");
    double playPosition = 0;
    QTimer *_timer = nullptr;

signals:
    /** The view draws the state anew. */
    void redrawn();

private:
    QCoro::Task<> recognise(FileRef file, QString repetition);
    QCoro::Task<> endOfBatch();
    QCoro::Task<> pollCycle();
    /** What the companion makes of the file; retried every second while it fails. */
    QCoro::Task<Json> recognition(FileRef file, QString repetition);

    InstrumentNotifier &instruments() const;
    InstrumentClassNotifier &instrumentClasses() const;
    FileNotifier &fileNotifier() const;
    ImportStateFlowNotifier &importFlow() const;

    AppContainer &_ref;
    bool _watching = false;
};

} // namespace cadro
