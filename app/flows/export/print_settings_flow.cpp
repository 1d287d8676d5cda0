/*
 * Backs the print settings dialog: free helpers for the option-set tabs, sample-rate keys and
 * folder paths, and PrintSettingsFlow, which fills defaults into the shared export and format
 * models before the dialog shows and carries out its actions. toggleIncludeMaster() reads the
 * opening flags that prepare() sets. A listener held from construction to destruction keeps the
 * export model's option sets equal to the tab list. The coroutines take the container into a local
 * reference and, where they touch the flow after an await, check a QPointer first.
 */
#include "flows/export/print_settings_flow.h"

#include "core/app_container.h"
#include "core/logging.h"
#include "core/string_functions.h"
#include "platform/file_dialogs.h"
#include "platform/platform.h"
#include "state/providers.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace cadro {

int sessionBitDepthOr24(const SessionInfoNotifier &session)
{
    // Only std::invalid_argument is read as no session; any other exception from the read goes on
    // to the caller.
    try {
        return session.getSessionBitDepth();
    } catch (const std::invalid_argument &) {
        // No session read yet.
        return 24;
    }
}

void syncAudioFormats(AppContainer &container)
{
    container.read(exportProvider).setMultipleAudioFormats(container.read(exportAudioFormatsProvider).audioFormats);
}

int selectedAudioFormat(AppContainer &container)
{
    StateController<int> &selected = container.read(selectedAudioFormatIndexProvider);
    const int count = int(container.read(exportAudioFormatsProvider).audioFormats.size());
    // A recall may have replaced the sets since the index was chosen.
    if (selected.state >= count || selected.state < 0)
        selected.setState(std::max(0, count - 1));
    // With 3 sets and a stored 5 the answer is 2; with no sets 0 is stored, which is why
    // selectedSet() checks for an empty list before indexing.
    return selected.state;
}

void deleteAudioFormat(AppContainer &container, int index)
{
    AudioFormatList &formats = container.read(exportAudioFormatsProvider);
    // This path does not remove the last remaining set.
    if (formats.audioFormats.size() <= 1)
        return;
    StateController<int> &selected = container.read(selectedAudioFormatIndexProvider);
    const int s = selected.state;
    formats.removeAudioFormatAt(index);
    // With sets A, B, C and C (2) selected, deleting B (1) moves the index to 1, still C; deleting
    // the selected set selects the one before it, or the new first when it was the first.
    if (index == s)
        selected.setState(std::max(0, index - 1));
    else if (index < s)
        selected.setState(s - 1);
}

const std::vector<SampleRateEntry> &sampleRateEntries()
{
    static const std::vector<SampleRateEntry> entries{
        {QStringLiteral("44 kHz"), QStringLiteral("44.1 kHz"), 44100}, {QStringLiteral("48 kHz"), QStringLiteral("48 kHz"), 48000},
        {QStringLiteral("88 kHz"), QStringLiteral("88.2 kHz"), 88200}, {QStringLiteral("96 kHz"), QStringLiteral("96 kHz"), 96000},
        {QStringLiteral("176 kHz"), QStringLiteral("176.4 kHz"), 176400}, {QStringLiteral("192 kHz"), QStringLiteral("192 kHz"), 192000},
    };
    return entries;
}

QString sampleRateKey(int hertz)
{
    // Integer division drops the fraction, so 44100 gives "44 kHz" and 88200 "88 kHz", the keys of
    // sampleRateEntries().
    return QString::number(hertz / 1000) + QStringLiteral(" kHz");
}

QString sessionFolderOf(const QString &sessionPath)
{
    QStringList segments = sessionPath.split(QLatin1Char('/'));
    // "/S/Song/Song.ptx" gives "/S/Song"; a path with no slash gives an empty string.
    segments.removeLast();
    return segments.join(QLatin1Char('/'));
}

LocationRef pickedLocation(bool proTools, const QString &sessionPath, const QString &picked)
{
    // Only an exact match of the session folder plus "/Bounced Files" counts as the session's
    // folder; a subfolder, or proTools false, gives a user folder.
    if (proTools && picked == sessionFolderOf(sessionPath) + QStringLiteral("/Bounced Files"))
        return std::make_shared<LocationModel>(true, picked);
    return std::make_shared<LocationModel>(false, picked);
}

QString cleanedPath(const QString &path)
{
    return shortenStringBackward(QString(path).remove(QStringLiteral("/Volumes/Macintosh HD")));
}

PrintSettingsFlow::PrintSettingsFlow(AppContainer &container, OutputsReader readOutputs)
    : _ref(container)
    , _readOutputs(std::move(readOutputs))
{
    // The export model holds the tabs' very sets, whoever changes the list.
    _formatsListener = _ref.read(exportAudioFormatsProvider).addListener([this] { syncAudioFormats(_ref); });
}

PrintSettingsFlow::~PrintSettingsFlow()
{
    // Removing the listener here keeps the format list from calling into a destroyed flow.
    _ref.read(exportAudioFormatsProvider).removeListener(_formatsListener);
}

QCoro::Task<> PrintSettingsFlow::prepare()
{
    QPointer<PrintSettingsFlow> self(this);
    AppContainer &ref = _ref;
    ExportDataModel &model = ref.read(exportProvider);
    AudioFormatList &formats = ref.read(exportAudioFormatsProvider);
    const SessionInfoNotifier &session = ref.read(sessionInfoProvider);
    if (formats.audioFormats.empty()) {
        // When runningDaw is RunningDaws::ProTools the first set takes the session's bit depth and
        // sample rate and the current mix source; otherwise a plain default set is added.
        if (ref.read(utilityStatesProvider).runningDaw == RunningDaws::ProTools) {
            AudioFormatOptions options;
            options.bitDepth = sessionBitDepthOr24(session);
            options.sampleRate = session.sampleRate;
            formats.addAudioF(std::make_shared<MultipleAudioFormatModel>(options, model.routeOutput));
        } else {
            formats.addAudioFormat();
        }
    }
    // A location of the same kind pickedLocation() gives for the session's Bounced Files, with no
    // path yet.
    if (!model.location)
        model.setLocation(std::make_shared<LocationModel>(true, QString()));
    if (isProTools()) {
        model.setBitDepth(sessionBitDepthOr24(session));
        model.setSampleRate(session.sampleRate);
        // Outputs are read here only when none are known; refreshIo() forces a fresh read.
        if (ref.read(routeOutputProvider).exportOutputs->empty())
            co_await _readOutputs(ref);
        // The flow may have been destroyed while the outputs were read.
        if (!self)
            co_return;
        adoptMixSourceIfNone();
    }
    syncAudioFormats(ref);
    PrintSettingsOpening opening;
    // Every print counts for the mute reason, selected or not; only selected prints count as not
    // exportable. Either one locks Bounce in Master on for the dialog's whole life.
    const bool anyMute = std::any_of(model.prints.begin(), model.prints.end(), [](const PrintRef &p) { return !p->isSetSoloExport; });
    const bool notExportable = std::any_of(model.prints.begin(), model.prints.end(),
                                           [](const PrintRef &p) { return p->selected && p->isNotExportable(); });
    if (notExportable || anyMute) {
        model.setMasterLogic();
        opening.masterLock = true;
        qCInfo(lcApp).noquote() << QStringLiteral("Not exportable tracks selected in this print.");
    }
    opening.muteReason = anyMute;
    _opening = opening;
    notifyListeners();
}

bool PrintSettingsFlow::isProTools() const
{
    return _ref.read(utilityStatesProvider).currentDaw == Daw::ProTools;
}

int PrintSettingsFlow::selectedIndex() const
{
    return selectedAudioFormat(_ref);
}

AudioFormatRef PrintSettingsFlow::selectedSet() const
{
    const AudioFormatSets &sets = _ref.read(exportAudioFormatsProvider).audioFormats;
    if (sets.empty())
        return nullptr;
    return sets[size_t(selectedIndex())];
}

void PrintSettingsFlow::selectAudioFormat(int index)
{
    StateController<int> &selected = _ref.read(selectedAudioFormatIndexProvider);
    if (selected.state != index)
        selected.setState(index);
}

void PrintSettingsFlow::addAudioFormat()
{
    _ref.read(exportAudioFormatsProvider).addAudioFormat();
}

void PrintSettingsFlow::deleteAudioFormat(int index)
{
    cadro::deleteAudioFormat(_ref, index);
}

void PrintSettingsFlow::toggleIncludeMaster()
{
    if (!_opening.masterLock)
        _ref.read(exportProvider).toggleIncludeMaster();
}

void PrintSettingsFlow::adoptMixSourceIfNone()
{
    ExportDataModel &model = _ref.read(exportProvider);
    const RouteList &outputs = *_ref.read(routeOutputProvider).exportOutputs;
    if (!model.routeOutput && !outputs.empty())
        model.setRouteOutput(outputs.front());
}

QCoro::Task<> PrintSettingsFlow::refreshIo()
{
    QPointer<PrintSettingsFlow> self(this);
    AppContainer &ref = _ref;
    ref.read(routeOutputProvider).exportOutputs->clear();
    co_await _readOutputs(ref);
    // An existing mix source is kept; only an unset one takes the first output read.
    if (self)
        self->adoptMixSourceIfNone();
}

QCoro::Task<> PrintSettingsFlow::pickFolder()
{
    AppContainer &ref = _ref;
    const bool proTools = isProTools();
    const QString sessionPath = ref.read(sessionInfoProvider).sessionPath;
    FileDialogOptions options;
    if (proTools) {
        options.initialDirectory = sessionFolderOf(sessionPath);
        qCInfo(lcApp).noquote() << options.initialDirectory;
    }
    const std::optional<QString> picked = co_await platform().fileDialogs().pickDirectory(options);
    if (picked)
        ref.read(exportProvider).setLocation(pickedLocation(proTools, sessionPath, *picked));
}

void PrintSettingsFlow::setQueueActionRunning(bool on)
{
    // Listeners hear only real changes of the flag.
    if (_queueActionRunning == on)
        return;
    _queueActionRunning = on;
    notifyListeners();
}

QCoro::Task<> PrintSettingsFlow::runQueueAction(std::function<QCoro::Task<>()> action)
{
    // One walk at a time: a second press while the first packs would queue and bounce again.
    if (_queueActionRunning)
        co_return;
    QPointer<PrintSettingsFlow> self(this);
    setQueueActionRunning(true);
    try {
        co_await action();
    } catch (...) {
        // The flag drops on failure too, before the error goes on, so a failed action does not
        // leave later presses ignored.
        if (self)
            self->setQueueActionRunning(false);
        throw;
    }
    if (self)
        self->setQueueActionRunning(false);
}

} // namespace cadro
