#pragma once

#include "core/change_notifier.h"
#include "core/export/location_model.h"
#include "core/export/multiple_audio_format_model.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <vector>

namespace cadro {

class AppContainer;
class SessionInfoNotifier;

/** The flags fixed when the print settings open. */
struct PrintSettingsOpening
{
    /** "Bounce in Master" may not be switched off. */
    bool masterLock = false;
    /** Some print is Mute: the lock's explanation says so. */
    bool muteReason = false;
};

/** The session's bit depth; 24 while no session has been read. */
int sessionBitDepthOr24(const SessionInfoNotifier &session);
/** The export model's option sets become the tabs' sets, the same objects. */
void syncAudioFormats(AppContainer &container);
/** The selected tab; an index past the sets selects (and stores) the last one. */
int selectedAudioFormat(AppContainer &container);
/** Removes the set at `index` and keeps the same set selected where it can. */
void deleteAudioFormat(AppContainer &container, int index);
/** The "Sample Rate" entries: key, label, value in Hz. */
struct SampleRateEntry
{
    QString key;
    QString label;
    int hertz;
};
const std::vector<SampleRateEntry> &sampleRateEntries();
/** The key a sample rate is shown under: whole kHz and " kHz". */
QString sampleRateKey(int hertz);
/** The session's folder: its path without the last segment. */
QString sessionFolderOf(const QString &sessionPath);
/** What a picked folder becomes: the session's "Bounced Files" (Pro Tools only) or a folder of the user's. */
LocationRef pickedLocation(bool proTools, const QString &sessionPath, const QString &picked);
/** A shown path: without "/Volumes/Macintosh HD", cut to its last 38 characters. */
QString cleanedPath(const QString &path);

/**
 * What the print settings do besides showing: the defaults filled in before they show, the
 * master lock, the option-set tabs, re-reading the outputs, picking the folder and one queue
 * action at a time. Every write goes through the shared models, which tell their listeners;
 * this flow tells its own listeners when the opening flags or the running action change.
 */
class PrintSettingsFlow : public ChangeNotifier
{
    Q_OBJECT
public:
    /** Reads the Pro Tools outputs into the route state. */
    using OutputsReader = std::function<QCoro::Task<>(AppContainer &)>;

    PrintSettingsFlow(AppContainer &container, OutputsReader readOutputs);
    ~PrintSettingsFlow() override;

    /** The defaults before the dialog shows; reads the outputs when none are known. */
    QCoro::Task<> prepare();
    const PrintSettingsOpening &opening() const { return _opening; }

    bool isProTools() const;
    int selectedIndex() const;
    AudioFormatRef selectedSet() const;
    void selectAudioFormat(int index);
    void addAudioFormat();
    void deleteAudioFormat(int index);
    /** "Bounce in Master"; does nothing while the master is locked on. */
    void toggleIncludeMaster();

    /** Forgets the known outputs and reads them again; the first becomes the mix source when none is set. */
    QCoro::Task<> refreshIo();
    /** Asks for the output folder; a dismissed dialog changes nothing. */
    QCoro::Task<> pickFolder();

    bool queueActionRunning() const { return _queueActionRunning; }
    /** Runs "Print" or "Add to queue"; a press while one runs is ignored. */
    QCoro::Task<> runQueueAction(std::function<QCoro::Task<>()> action);

private:
    void setQueueActionRunning(bool on);
    void adoptMixSourceIfNone();

    AppContainer &_ref;
    OutputsReader _readOutputs;
    PrintSettingsOpening _opening;
    bool _queueActionRunning = false;
    ChangeNotifier::ListenerId _formatsListener = 0;
};

} // namespace cadro
