#pragma once

#include "core/export/location_model.h"
#include "ui/shell/overlay_dialog.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace cadro {

class AppContainer;
class SessionInfoNotifier;

/** The flags fixed when the dialog opens. */
struct PrintSettingsOpening
{
    /** "Bounce in Master" may not be switched off. */
    bool masterLock = false;
    /** Some print is Mute: the lock's explanation says so. */
    bool muteReason = false;
};

/** The session's bit depth; 24 while no session has been read. */
int sessionBitDepthOr24(const SessionInfoNotifier &session);
/** The defaults the dialog fills in before it shows; reads the Pro Tools outputs when none are known. */
QCoro::Task<PrintSettingsOpening> preparePrintSettings(AppContainer &container);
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

/** The print settings over the live export model and option sets; completes when the dialog closes. */
QCoro::Task<> showPrintPreparationDialog(QWidget *context, AppContainer &container);

/** The dialog: rebuilt from the shared state after every change. */
class PrintSettingsDialog : public OverlayDialog
{
    Q_OBJECT
public:
    PrintSettingsDialog(QWidget *context, AppContainer &container, PrintSettingsOpening opening);
    void refresh();
    QWidget *content() const { return _content; }

private:
    QWidget *fileSection();
    QWidget *audioFormatSection();
    QWidget *locationSection();
    QWidget *buttons();
    /** Runs "Print" or "Add to queue" with both buttons off; a press while one runs is ignored. */
    QCoro::Task<> runQueueAction(std::function<QCoro::Task<>()> action);
    QCoro::Task<> refreshIo();
    QCoro::Task<> pickFolder();
    QCoro::Task<> pickSamply();

    QPointer<QWidget> _context;
    AppContainer &_ref;
    PrintSettingsOpening _opening;
    bool _queueActionRunning = false;
    std::vector<QPointer<QWidget>> _queueButtons;
    QPointer<QWidget> _content;
};

/** The numbered tabs of the option sets, with the add button while there are fewer than six. */
QWidget *MultipleButtonsRow(AppContainer &container, std::function<void()> onChanged);
/** "Do you want to delete this audio format?"; `onConfirm` runs on "Delete". */
QCoro::Task<> showDeleteConfirmationDialog(QWidget *context, std::function<void()> onConfirm);

} // namespace cadro
