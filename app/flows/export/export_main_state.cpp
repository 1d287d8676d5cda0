/*
 * Drives the export workspace's start-up and its print hot keys. initState defers
 * setExportDataModel by one event-loop turn and starts the manager-module request and the DAW
 * presence monitor at once. setExportDataModel either copies a recalled export into the shared
 * models or reads preferences, stored settings and the DAW; both paths end in endStartUp, which
 * registers three system hot keys, marks the state loaded and may ask for the add-print dialog. A
 * static owner list tracks live workspaces with keys, and only the newest acts on a press.
 * Coroutines hold a QPointer and stop after an await once the object is gone.
 */
#include "flows/export/export_main_state.h"

#include "core/async.h"
#include "core/export/route_tracing.h"
#include "core/json.h"
#include "core/logging.h"
#include "daw/daw_presence_monitor.h"
#include "daw/logic/logic_outputs.h"
#include "daw/logic/logic_session.h"
#include "daw/pro_tools/export_init_data.h"
#include "daw/pro_tools/pro_tools_outputs.h"
#include "daw/services/manager_repository.h"
#include "daw/session_information.h"
#include "flows/export/hot_key_print_flow.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/export_settings_storage.h"
#include "state/import_preferences.h"
#include "state/providers.h"
#include "state/usage_reports.h"

#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <utility>
#include <vector>

namespace cadro {

namespace {

// The workspaces whose hot keys are registered, oldest first.
std::vector<const ExportMainState *> &hotKeyOwners()
{
    // Function-local static shared by every ExportMainState; each instance removes itself in its
    // destructor.
    static std::vector<const ExportMainState *> owners;
    return owners;
}

HotKey printHotKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // A fresh UUID per key keeps identifiers distinct between workspaces, so presses and
    // unregistration match the right registration.
    return HotKey{QUuid::createUuid().toString(QUuid::WithoutBraces), key, modifiers, HotKeyScope::system};
}

} // namespace

std::unique_ptr<ExportMainServices> buildExportMainServices(AppContainer &)
{
    // Packs the presence monitor and the running-DAW probe into the services this state calls
    // through _services.
    return std::make_unique<ExportMainServices>(ExportMainServices{
        [](ScreenContext context, AppContainer &container) { return perpetualCheckProtools(std::move(context), container); },
        [](AppContainer &container) { return getRunningDaw(container); },
    });
}

// On macOS Qt maps Command to ControlModifier and Control to MetaModifier, so the keys are
// Cmd+Opt+C, Ctrl+Opt+C and Cmd+Opt+V.
ExportMainState::ExportMainState(QObject *screen, bool openAddPrintDialog, ExportDataRef recalledExportData,
                                 std::shared_ptr<RouteList> recalledRouteOutputs, ExportMainServices &services,
                                 AppContainer &container)
    : ChangeNotifier(screen)
    , _screen(screen)
    , _openAddPrintDialog(openAddPrintDialog)
    , _recalledExportData(std::move(recalledExportData))
    , _recalledRouteOutputs(std::move(recalledRouteOutputs))
    , _services(services)
    , _ref(container)
    , _hotKeyCmdOptC(printHotKey(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier))
    , _hotKeyCtrlOptC(printHotKey(Qt::Key_C, Qt::MetaModifier | Qt::AltModifier))
    , _hotKeyCmdOptV(printHotKey(Qt::Key_V, Qt::ControlModifier | Qt::AltModifier))
{
}

ExportMainState::~ExportMainState()
{
    auto &owners = hotKeyOwners();
    // Leaving the list first hands the hot keys to the next newest workspace, if any.
    owners.erase(std::remove(owners.begin(), owners.end(), this), owners.end());
    // A destructor cannot await, so unregistration runs detached with the identifiers passed by
    // value.
    if (_hotKeysRegistered)
        detach(unregisterHotkeys({_hotKeyCmdOptC.identifier, _hotKeyCtrlOptC.identifier, _hotKeyCmdOptV.identifier}));
}

ScreenContext ExportMainState::screenContext() const
{
    return ScreenContext(_screen, _ref.read(overlayPanelsProvider));
}

void ExportMainState::initState()
{
    // After the first frame: the screen shows at once and fills in as the reads come back.
    QTimer::singleShot(0, this, [this] { detach(setExportDataModel()); });
    // These two start at once and do not wait for the deferred model read.
    detach(initManagerModule());
    detach(_services.presenceMonitor(screenContext(), _ref));
}

QCoro::Task<> ExportMainState::initManagerModule()
{
    try {
        // A failed request is only logged; start-up goes on without it.
        const QByteArray data = co_await requestManager(QStringLiteral("/module?module=export"));
        qCInfo(lcApp).noquote() << QString::fromUtf8(data);
    } catch (const std::exception &e) {
        qCWarning(lcApp).noquote() << QStringLiteral("Error: ") + QString::fromUtf8(e.what());
    }
}

QCoro::Task<> ExportMainState::setExportDataModel()
{
    qCInfo(lcApp).noquote() << QStringLiteral("Setting export data model");
    // No recalled export: settings, preferences and the DAW are read fresh.
    if (!_recalledExportData) {
        co_await initAll();
        co_return;
    }
    const ExportDataModel &r = *_recalledExportData;
    ExportDataModel &m = _ref.read(exportProvider);
    // Every field below is copied from the recalled model into the shared one the other screens
    // read.
    m.takeOverPrints(r.prints);
    m.sessionTracks = r.sessionTracks;
    m.routeOutput = r.routeOutput;
    m.location = r.location;
    m.baseFileName = r.baseFileName;
    m.fileSuffixes = r.fileSuffixes;
    m.method = r.method;
    m.includeMaster = r.includeMaster;
    m.formatOptions = r.formatOptions;
    m.favoritePrints = r.favoritePrints;
    m.completedPrints = r.completedPrints;
    m.multipleAudioFormats = r.multipleAudioFormats;

    AudioFormatList &formats = _ref.read(exportAudioFormatsProvider);
    formats.audioFormats.clear();
    // Recalled multiple formats are taken as they stand; otherwise one format entry is built from
    // the single format options.
    if (!r.multipleAudioFormats.empty()) {
        formats.audioFormats = r.multipleAudioFormats;
    } else {
        AudioFormatOptions options;
        options.audioFormat = r.formatOptions.audioFormat;
        options.bitDepth = r.formatOptions.bitDepth;
        options.sampleRate = r.formatOptions.sampleRate;
        formats.audioFormats.push_back(std::make_shared<MultipleAudioFormatModel>(options));
    }
    co_await initRemainingSetup();
}

QCoro::Task<bool> ExportMainState::readStoredSettings()
{
    QPointer<ExportMainState> self(this);
    // The screen report runs detached and is not awaited.
    detach(sendScreenToPostHog(QStringLiteral("Export Screen"), _ref));
    co_await _getPreferences();
    if (!self)
        co_return false;
    co_await getExportSettingsLocal(_ref);
    // Answers false once the object is gone, so callers stop before touching members.
    co_return !self.isNull();
}

QCoro::Task<> ExportMainState::initAll()
{
    QPointer<ExportMainState> self(this);
    if (!co_await readStoredSettings())
        co_return;
    co_await readDaw();
    if (!self)
        co_return;
    co_await endStartUp();
}

QCoro::Task<> ExportMainState::readDaw()
{
    // A local reference to the container, so reads after an await do not go through this.
    AppContainer &ref = _ref;
    QPointer<ExportMainState> self(this);
    const ScreenContext context = screenContext();
    std::optional<OverlayPanel::Id> progress;
    try {
        RouteOutputNotifier &routes = ref.read(routeOutputProvider);
        UtilityStates &flags = ref.read(utilityStatesProvider);
        // Straight from onboarding nothing has probed the DAWs yet; unknown is not Logic Pro.
        if (!flags.runningDaw && routes.exportOutputs->empty())
            co_await _services.runningDaw(ref);
        // Known routes or no running DAW leave nothing to read here.
        if (!routes.exportOutputs->empty() || flags.runningDaw == RunningDaws::None)
            co_return;

        setReadingDawSettings(true);
        // The panel's id is kept so an exception path and the final remove can still take it down.
        progress = context.insert(dawSettingsProgressPanel());
        co_await getOutputsExport(ref);
        // std::exchange clears the id, so the remove at the end gets no id for a panel already
        // gone.
        context.remove(std::exchange(progress, std::nullopt));
        if (!self)
            co_return;
        setReadingDawSettings(false);

        // With both DAWs running, the chosen one is read, as the hot keys and the bounce act on it.
        const bool proTools = flags.currentDaw == Daw::ProTools && isRunning(flags.runningDaw, Daw::ProTools);
        if (proTools) {
            co_await initData(ref);
            co_await getFavoritePrintsLocal(ref);
            ExportDataModel &exportData = ref.read(exportProvider);
            const PrintList prints = exportData.prints;
            for (const PrintRef &print : prints) {
                // Only favorite prints get their categories and colours set from the session
                // tracks.
                if (!print->favorite)
                    continue;
                qCInfo(lcApp).noquote() << QStringLiteral("Processing favorite print: ") + print->name
                                               + (print->isSetSoloExport ? QStringLiteral(" true") : QStringLiteral(" false"));
                setCategoriesFromTracksExternal(*print, *ref.read(exportCategoriesProvider).categories,
                                                *exportData.sessionTracks);
                setCategoriesColorBasedOnTracksExternal(*print, *exportData.sessionTracks);
            }
        } else {
            co_await getOutputsLogicExport(ref);
            co_await getFavoritePrintsLocal(ref);
            co_await getLogicProjectPath(ref);
        }
        // Said once: the favorites that could not be read are kept aside, the others are listed.
        UnreadFavorites &unread = ref.read(unreadFavoritesProvider);
        // The reported flag lives in the shared model, so a later workspace does not show the
        // notice again.
        if (unread.count > 0 && !unread.reported) {
            unread.reported = true;
            OverlayPanel notice;
            notice.kind = OverlayPanel::Kind::error;
            notice.text = QStringLiteral("Some favorite prints could not be read");
            notice.hint = QStringLiteral("They are kept aside; the others are in the list.");
            context.insert(std::move(notice));
        }
    } catch (const std::exception &e) {
        // Any failure inside the try is logged as Pro Tools not running, whichever call threw.
        qCWarning(lcApp).noquote() << QStringLiteral("Pro Tools not running");
        qCDebug(lcApp).noquote() << QString::fromUtf8(e.what());
    }
    // Takes down the progress panel when an exception left it up.
    context.remove(progress);
    // The setter touches members, so it runs only while the object lives.
    if (self)
        setReadingDawSettings(false);
}

void ExportMainState::setReadingDawSettings(bool reading)
{
    // Notifies only on a real change, so repeated false calls stay quiet.
    if (_isReadingDawSettings == reading)
        return;
    _isReadingDawSettings = reading;
    notifyListeners();
}

QCoro::Task<> ExportMainState::initRemainingSetup()
{
    QPointer<ExportMainState> self(this);
    if (!co_await readStoredSettings())
        co_return;
    AppContainer &ref = _ref;
    try {
        RouteOutputNotifier &routes = ref.read(routeOutputProvider);
        // Recalled routes fill in only when the shared list is still empty.
        if (_recalledRouteOutputs && !_recalledRouteOutputs->empty() && routes.exportOutputs->empty()) {
            routes.exportOutputs->clear();
            for (const RouteRef &route : *_recalledRouteOutputs)
                routes.exportOutputs->push_back(route);
            routes.notifyListeners();
        }
    } catch (const std::exception &e) {
        qCWarning(lcApp).noquote() << QStringLiteral("DAW communication error: ") + QString::fromUtf8(e.what());
    }
    co_await endStartUp();
}

namespace {

/** The stored class list reads whole. */
bool storedClassesReadable(const QString &text)
{
    try {
        // Any parse or element failure makes the whole text unreadable; an empty array reads.
        const Json list = parseJson(text);
        if (!list.is_array())
            return false;
        for (const Json &item : list)
            InstrumentClass::fromJson(item);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

QCoro::Task<> ExportMainState::_getPreferences()
{
    QPointer<ExportMainState> self(this);
    InstrumentClassNotifier &classes = _ref.read(instrumentProvider);
    // Unreadable stored classes must not replace the classes the user works with in this run.
    const auto stored = platform().preferences().getString(QString::fromLatin1(importClassesKey));
    // A copy of the live classes taken before loading can replace them.
    const InstrumentClassList live = *classes.instruments;
    // Decided before loading. Example: stored text that is not a JSON array, with live classes
    // present, restores the live ones afterwards.
    const bool keepLive = stored && !live.empty() && !storedClassesReadable(*stored);
    co_await loadImportPreferences(_ref);
    if (keepLive) {
        classes.instruments->clear();
        for (const InstrumentClassRef &instrumentClass : live)
            classes.addInstrument(instrumentClass);
    }
    if (self)
        notifyListeners();
}

QCoro::Task<> ExportMainState::endStartUp()
{
    QPointer<ExportMainState> self(this);
    // Registration, successful or not, always ends before the state counts as loaded.
    co_await _addHotkey();
    if (!self)
        co_return;
    _isLoaded = true;
    notifyListeners();
    // The add-print dialog is asked for only after the loaded state has been announced.
    initializeCustoms();
}

QCoro::Task<> ExportMainState::_addHotkey()
{
    QPointer<ExportMainState> self(this);
    try {
        HotKeyManager &keys = platform().hotKeyManager();
        // Keys are registered one at a time; a throw stops the loop, leaving earlier keys
        // registered and this state out of the owner list.
        for (const HotKey *hotKey : {&_hotKeyCmdOptC, &_hotKeyCtrlOptC, &_hotKeyCmdOptV}) {
            const QString identifier = hotKey->identifier;
            // The handler captures a guarded pointer and the identifier by value, so a press after
            // this state is gone does nothing.
            co_await keys.registerHotKey(*hotKey, [self, identifier]() -> QCoro::Task<> {
                if (self)
                    co_await self->onHotKey(identifier);
            });
            if (!self) {
                // Gone while registering: the destructor did not know these keys yet.
                detach(keys.unregister(identifier));
                co_return;
            }
            // Set after each key, so the destructor unregisters once any key went through.
            _hotKeysRegistered = true;
        }
        // Pushed last, making this the newest owner and the one that acts on presses.
        hotKeyOwners().push_back(this);
    } catch (const std::exception &e) {
        qCWarning(lcApp).noquote() << QStringLiteral("Print hot keys not registered: ") + QString::fromUtf8(e.what());
    }
}

bool ExportMainState::actsOnHotKeys() const
{
    const auto &owners = hotKeyOwners();
    // Older workspaces still receive presses but ignore them.
    return !owners.empty() && owners.back() == this;
}

QCoro::Task<> ExportMainState::onHotKey(QString identifier)
{
    if (!actsOnHotKeys())
        co_return;
    emit hotKeyPressed(identifier);
    QPointer<ExportMainState> self(this);
    AppContainer &ref = _ref;
    // The session-choice callback checks its guard, as the flow can call it while this state is
    // being destroyed.
    HotKeyPrintFlow flow(ref, ref.read(hotKeyPrintServicesProvider), [self] {
        if (self)
            emit self->sessionChoiceWanted();
    });
    const UtilityStates &flags = ref.read(utilityStatesProvider);
    // Cmd+Opt+V makes an individual print; Pro Tools as the chosen DAW takes the direct path.
    if (identifier == _hotKeyCmdOptV.identifier) {
        if (flags.currentDaw == Daw::ProTools)
            co_await flow.individual();
        else
            co_await flow.individualFromChosenDaw();
        co_return;
    }
    // Cmd+Opt+C prints solo, Ctrl+Opt+C does not.
    const bool solo = identifier == _hotKeyCmdOptC.identifier;
    // Here the running DAWs decide: only a running set equal to ProTools takes the direct grouped
    // path.
    const bool proTools = flags.runningDaw == RunningDaws::ProTools;
    console(QStringLiteral("HOTKEY TRIGGERED"));
    console(proTools ? QStringLiteral("true") : QStringLiteral("false"));
    if (proTools) {
        console(QStringLiteral("CREATING PRINT FROM HOTKEY"));
        co_await flow.grouped(solo);
    } else {
        co_await flow.groupedFromChosenDaw(solo);
    }
}

void ExportMainState::initializeCustoms()
{
    if (_openAddPrintDialog)
        emit addPrintDialogWanted();
}

QCoro::Task<> unregisterHotkeys(QStringList identifiers)
{
    HotKeyManager &keys = platform().hotKeyManager();
    // Unregisters in order, awaiting each; a throw skips the rest.
    for (const QString &identifier : identifiers)
        co_await keys.unregister(identifier);
}

} // namespace cadro
