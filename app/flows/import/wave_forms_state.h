#pragma once

#include "core/change_notifier.h"
#include "core/daw.h"
#include "core/import/extended_file.h"
#include "core/import/instrument.h"
#include "core/import/instrument_class.h"
#include "core/json.h"
#include "flows/import/recognition_run.h"
#include "flows/import/track_audio_info.h"
#include "flows/import/track_menu_model.h"
#include "flows/import/track_preview.h"
#include "flows/import/track_rename.h"
#include "flows/import/track_selection.h"
#include "platform/hot_key_manager.h"
#include "state/import_settings.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace cadro {

class AppContainer;
class FileNotifier;
class InstrumentClassNotifier;
class InstrumentNotifier;

/** The left part of the bottom bar. */
struct ProgressLine
{
    /** A spinner while work runs, else a check mark. */
    bool spinner = false;
    QString text;
};

/**
 * The progress line while recognition waits for a companion server that does not answer (it
 * keeps asking), with the way out: the restart hot key, as the user reads it.
 */
QString companionNotAnsweringText(const QString &restartKey);

/** What the bottom bar shows, in its order. */
struct BottomBar
{
    enum class Main { none, importOrRouting, next };
    ProgressLine progress;
    /** The files of the last batch that could not be read, each with why, the first few in one line; "" for none. */
    QString unreadable;
    /** Every one of them, for the line's tool tip. */
    QString unreadableAll;
    /** What the last drop left out as not audio, in one line; "" for none. */
    QString notAudio;
    bool addToQueueShown = true;
    bool addToQueueEnabled = false;
    QString mainText;
    bool mainArrow = false;
    bool mainEnabled = false;
    Main mainAction = Main::none;
    /** Why the main action is disabled, as its tool tip says; "" while it is enabled. */
    QString mainDisabledReason;
    /** Why "Add to queue" is disabled; "" while it is enabled. */
    QString addToQueueDisabledReason;
};

/** What the information lines read besides the track. */
struct TrackInfoContext
{
    Daw currentDaw = Daw::ProTools;
    int sessionSampleRate = 0;
    double sessionSampleRateKhz = 0;
    QString sessionBitDepth;
    StoredChoice<ProToolsImportAudio> importSettings = ProToolsImportAudio::copyAndConvert;
    InstrumentClassList classes;
};

/** One information line; an empty text is not shown. */
struct TrackInfoLine
{
    QString channels;
    QString sampleRate;
    bool sampleRateRed = false;
    QString separator;
    QString bitDepth;
    QString category;
};

/** Hz as kHz with at least one digit after the point: 48000 gives "48.0", 44100 "44.1". */
QString kiloText(double value);
/** Only processed tracks with audio information show the lines. */
bool showsInfoLines(const Instrument &track);
TrackInfoLine leftInfoLine(const Instrument &track, const TrackInfoContext &context);
TrackInfoLine rightInfoLine(const Instrument &track, const TrackInfoContext &context);
/**
 * What the list's screen does for its state: the dialogs it opens and what the state cannot see
 * itself. Each is optional: a state without a screen opens nothing and its keys always act.
 */
struct WaveFormsPresenter
{
    /** The settings dialog (Cmd+Shift+S); completes once it has closed. */
    std::function<QCoro::Task<>()> openSettings;
    /** The batch rename dialog of the marked tracks; completes once it has closed. */
    std::function<QCoro::Task<>()> openBatchRename;
    /** Whether the list's screen is the current one; the list's keys act only then. */
    std::function<bool()> isShown;
    /** The companion's restart hot key as the user reads it, named in the progress line. */
    QString restartKey;
};

/** The list's own keys, registered once by its load step; none before. */
struct TrackListHotKeys
{
    /** Cmd+Z: the selection's undo. */
    std::optional<HotKey> cmdZ;
    /** Cmd+A: every track marked. */
    std::optional<HotKey> cmdA;
    /** Cmd+Shift+S: the settings dialog. */
    std::optional<HotKey> cmdShiftS;
};

/**
 * The track list's state: the copies of the shared lists it last drew, the list's keys and
 * what the bottom bar shows (its queue actions are TrackListQueueFlow's). The work itself is
 * done by its parts, which the screen reaches through it: the recognition run (recognition,
 * the audio-information poll, the end of each batch with its stereo-to-mono step), the
 * selection with its undo, the rename, the preview and the track menu's model. Whenever a part
 * or a shared state object the list draws notifies, the state takes its copies and notifies in
 * turn; the dialogs it needs its screen opens (see WaveFormsPresenter). The shared state
 * objects are read again at every use, since the sorts swap in new list objects. Every flow
 * that waits ends without touching this object once it is gone.
 */
class WaveFormsState : public ChangeNotifier
{
    Q_OBJECT
public:
    explicit WaveFormsState(AppContainer &container, WaveFormsPresenter presenter = {}, QObject *parent = nullptr);
    ~WaveFormsState() override;

    /** The load step: the keys, recognition of the files that have no track yet, and the poll unless it runs. */
    QCoro::Task<> loadAll();
    /** Copies the classes and the tracks and redraws whenever they change. */
    void loadEndUser();
    /** Takes the copies of the shared state and notifies: the view draws them. */
    void redraw();
    /**
     * The list closed: the batch it runs ends here (the processing and stereo-to-mono flags go
     * down) and no step of it writes anything more; the object itself goes later.
     */
    void listClosed();

    // The parts that do the list's work; the view hands them its gestures.
    /** The recognition run: recognition, the audio-information poll, the stereo-to-mono step. */
    RecognitionRun &recognition() const { return *_run; }
    /** The marks and their undo. */
    TrackSelection &selection() const { return *_selection; }
    /** The name field, the numbering and going back to the file names. */
    TrackRename &rename() const { return *_rename; }
    /** The preview player, the play position and the waveforms. */
    TrackPreview &preview() const { return *_preview; }
    /** The track menu's entries and the moves and deletions it does. */
    TrackMenuModel &menu() const { return *_menu; }

    // What is the list's own: its keys, picking files and what the bar and the rows read.
    /** Registers the list's keys once; each acts only while its screen is the current one. */
    QCoro::Task<> addHotkey();
    const TrackListHotKeys &hotKeys() const { return _hotKeys; }
    /** "Import more tracks": the picked files join the file list; a cancel adds nothing. */
    QCoro::Task<> handleFilePicker();
    /** Waits for the batch rename dialog the screen opens, then redraws. */
    QCoro::Task<> batchRenameTracks();
    BottomBar bottomBar() const;
    TrackInfoContext infoContext() const;

private:
    /** The Shift key, kept for the rest of the run. */
    QCoro::Task<> _addShift();

    AppContainer &_ref;
    WaveFormsPresenter _presenter;
    bool _closed = false;
    bool _watching = false;
    bool _shiftAdded = false;
    TrackListHotKeys _hotKeys;
    // What the list last drew.
    bool _processing = false;
    bool _stereoToMono = true;
    std::shared_ptr<InstrumentList> _tracks = std::make_shared<InstrumentList>();
    std::shared_ptr<InstrumentClassList> _classes = std::make_shared<InstrumentClassList>();
    std::shared_ptr<FileList> _files = std::make_shared<FileList>();
    RecognitionRun *_run;
    TrackSelection *_selection;
    TrackRename *_rename;
    TrackPreview *_preview;
    TrackMenuModel *_menu;
};

} // namespace cadro
