#pragma once

#include "daw/automations.h"
#include "daw/logic/logic_readings.h"
#include "daw/solo_record.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace cadro {

struct ScriptResult;

/**
 * Logic Pro through UI scripting of its English interface: the project's tracks, selection and
 * sample rate; prints bounced through the Bounce dialog, or exported through the Export dialog
 * when the master is left out. Holds nothing; every script is awaited unless said otherwise.
 */
class LogicAutomations : public Automations
{
public:
    /** With a container, the bounce keeps the solo and mute it switches in the container's record. */
    explicit LogicAutomations(AppContainer *container = nullptr)
        : _container(container)
    {
    }

    // The project.

    /**
     * The Mixer's channel strips as tracks, in Mixer order; empty when Logic Pro does not run
     * or its window cannot be read. Clears any solo; warns, and waits, when two strips share a name.
     */
    QCoro::Task<TrackList> getAllTracks();
    /** The records of the Mixer read's log lines joined by blanks. */
    static QList<MixerStripRecord> parseTrackInfo(const QString &text);
    /** Widens the Tracks window, hides its side panes and shows every strip in the Mixer. */
    QCoro::Task<> showMixerAndAllTracks();
    /** The names of the track list, every stack opened; empty when the window cannot be read. */
    QCoro::Task<QStringList> getTracksNameFromTrackView();
    /** Hz; 44100 when the Audio settings show no single readable rate. */
    QCoro::Task<int> getDefaultSampleRate();
    /** The selected tracks of the track list, in its order. */
    QCoro::Task<TrackList> getSelectedTracks() override;

    // The bounce.

    /**
     * A selected print in every format entry (and per selected track for individual tracks),
     * each run's file recorded in the print; without the master, the export of bounceWithoutMaster.
     * A run fails on a missing or unlistable destination and on a bounce that outlasts the wait limit.
     */
    QCoro::Task<> bounceMix(ExportDataRef exportData, PrintRef print) override;
    /**
     * One run: solos (or mutes) the run's tracks, bounces them into a free name of the destination,
     * puts every strip it switched back, also when the run fails, and records the path.
     */
    QCoro::Task<> bounceWithFormat(ExportDataRef exportData, PrintRef print, TrackList tracks, AudioFormatRef optionSet,
                                   QString suffix);
    QCoro::Task<> openBouncePcm(ExportDataRef run);
    /** Also sets the MP3 destination when the run includes one. */
    QCoro::Task<> setPcmParams(ExportDataRef run, PrintRef print);
    QCoro::Task<> setMp3Parameters(ExportDataRef run);
    QCoro::Task<> startBounce(ExportDataRef run, QString fileName);
    /** Ends with the bounce; throws when it outlasts the wait limit of the settings. */
    QCoro::Task<> checkIfBounceIsDone();
    QCoro::Task<> unSoloTracks();
    QCoro::Task<> deselectAll();
    /** Makes exactly these tracks the selected ones of the track list. */
    QCoro::Task<> selectTracks(TrackList tracks);

    // The export without master.

    /**
     * Selects the print's selected tracks and exports them through the Export dialog; a print
     * without a selected track is skipped. Records no path.
     */
    QCoro::Task<> bounceWithoutMaster(ExportDataRef exportData, PrintRef print, TrackList tracks);
    /** Starts the script that opens the Export dialog for the selection as one file; does not wait for it. */
    QCoro::Task<> openExportMulti();
    /** Starts the script that opens the Export dialog for one file per track; does not wait for it. */
    QCoro::Task<> openExportSingle();
    /** Starts the script that fills and confirms the Export dialog; throws without a destination. */
    QCoro::Task<> setAndStartBounceWithoutMaster(ExportDataRef exportData, PrintRef print);

private:
    static QCoro::Task<ScriptResult> _run(QString script);
    static void _start(QString script);
    /** Clicks the solo (or mute) buttons of the strips named `names`. */
    QCoro::Task<ScriptResult> _switchStrips(QStringList names, bool solo);
    /** The strips to switch for this run, after reading the Mixer's solo and mute buttons. */
    QCoro::Task<QStringList> _stripsToSwitch(QStringList runNames, bool solo);
    QCoro::Task<> _switchBack(QStringList names, bool solo);
    /** Records the switch about to be made; counts as under way while the answer lives. */
    std::unique_ptr<SoloRecord::Switching> _recordSwitch(const QStringList &switched, const QStringList &runNames, bool solo);

    AppContainer *_container = nullptr;
};

} // namespace cadro
