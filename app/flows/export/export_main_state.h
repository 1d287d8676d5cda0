#pragma once

#include "core/app_container.h"
#include "core/change_notifier.h"
#include "core/daw.h"
#include "core/export/export_data_model.h"
#include "core/route_output.h"
#include "platform/hot_key_manager.h"
#include "state/overlay_panels.h"

#include <QCoro/QCoroTask>

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace cadro {

/** What the export workspace asks of the DAW flows; tests of the screen put in their own. */
struct ExportMainServices
{
    /** The DAW presence monitor, running while its screen lives. */
    std::function<QCoro::Task<>(ScreenContext, AppContainer &)> presenceMonitor;
    /** Which DAWs run; sets the running DAW. Asked when no screen has asked yet in this run. */
    std::function<QCoro::Task<std::optional<RunningDaws>>(AppContainer &)> runningDaw;
};
/** The real services: the presence monitor and the running-DAW probe. */
std::unique_ptr<ExportMainServices> buildExportMainServices(AppContainer &container);
inline const Provider<ExportMainServices> exportMainServicesProvider{"exportMainServicesProvider", buildExportMainServices};

/**
 * The export workspace's start-up and its print hot keys. Created with its screen, it tells the
 * companion manager, starts the presence monitor and, after the first frame, loads the
 * preferences and the export categories, then either reads the DAW (a fresh workspace) or puts
 * a recalled session's data into the live state, and ends by registering the hot keys.
 *
 * Several workspaces may live on the navigation stack at once, each with the same three key
 * combinations registered; a press acts only in the newest of them.
 *
 * What only the screen can open, it asks for by a signal: the print dialog at the end of a
 * start-up that was asked to open it, the session dialog when a key is pressed with no DAW.
 */
class ExportMainState : public ChangeNotifier
{
    Q_OBJECT
public:
    /** `screen` owns this state; the panels shown while reading the DAW belong to it. */
    ExportMainState(QObject *screen, bool openAddPrintDialog, ExportDataRef recalledExportData,
                    std::shared_ptr<RouteList> recalledRouteOutputs, ExportMainServices &services,
                    AppContainer &container);
    /** Unregisters the hot keys, without waiting. */
    ~ExportMainState() override;

    /** Schedules the start-up after the first frame; tells the manager and starts the monitor now. */
    void initState();

    QCoro::Task<> initManagerModule();
    QCoro::Task<> setExportDataModel();
    QCoro::Task<> initAll();
    /** The screen view and the stored settings both start-ups begin with; false once the screen has gone. */
    QCoro::Task<bool> readStoredSettings();
    QCoro::Task<> initRemainingSetup();
    void initializeCustoms();

    /** The newest workspace whose hot keys are registered is this one. */
    bool actsOnHotKeys() const;

    bool isLoaded() const { return _isLoaded; }
    /** The DAW's outputs are being read, under the progress panel. */
    bool isReadingDawSettings() const { return _isReadingDawSettings; }
    const HotKey &hotKeyCmdOptC() const { return _hotKeyCmdOptC; }
    const HotKey &hotKeyCtrlOptC() const { return _hotKeyCtrlOptC; }
    const HotKey &hotKeyCmdOptV() const { return _hotKeyCmdOptV; }
    AppContainer &container() const { return _ref; }

signals:
    /** A hot key reached this workspace; which of the three. */
    void hotKeyPressed(const QString &identifier);
    /** The start-up has ended and was asked to open the add-print dialog. */
    void addPrintDialogWanted();
    /** A hot key was pressed while no DAW runs: a session is to be chosen. */
    void sessionChoiceWanted();

private:
    QCoro::Task<> _getPreferences();
    QCoro::Task<> _addHotkey();
    ScreenContext screenContext() const;
    QCoro::Task<> endStartUp();
    QCoro::Task<> readDaw();
    void setReadingDawSettings(bool reading);
    QCoro::Task<> onHotKey(QString identifier);

    QPointer<QObject> _screen;
    bool _openAddPrintDialog;
    ExportDataRef _recalledExportData;
    std::shared_ptr<RouteList> _recalledRouteOutputs;
    ExportMainServices &_services;
    AppContainer &_ref;
    bool _isLoaded = false;
    bool _isReadingDawSettings = false;
    bool _hotKeysRegistered = false;
    HotKey _hotKeyCmdOptC;
    HotKey _hotKeyCtrlOptC;
    HotKey _hotKeyCmdOptV;
};

/** Unregisters the three keys in order, awaiting each. */
QCoro::Task<> unregisterHotkeys(QStringList identifiers);

} // namespace cadro
