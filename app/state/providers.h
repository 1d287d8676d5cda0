#pragma once

// The container's entries. Adding one: include its class and declare it here.

#include "core/app_container.h"
#include "core/export/audio_format_list.h"
#include "core/export/export_data_model.h"
#include "core/export/export_local_data.h"
#include "core/state_controller.h"
#include "state/import_state_flow_notifier.h"
#include "state/instrument_class_notifier.h"
#include "state/instrument_notifier.h"
#include "state/instrument_type_notifier.h"
#include "state/overlay_panels.h"
#include "state/route_output_notifier.h"
#include "state/session_info_notifier.h"
#include "state/session_state_notifier.h"
#include "state/unreadable_texts.h"
#include "state/utility_states.h"
#include "state/web_settings.h"

namespace cadro {

inline const Provider<InstrumentNotifier> instrumentNotifierProvider{"instrumentNotifierProvider",
                                                                    buildDefault<InstrumentNotifier>};
/** The instrument classes; building it builds the type list too (the templates hold its types). */
inline const Provider<InstrumentClassNotifier> instrumentProvider{
    "instrumentProvider", [](AppContainer &c) { return std::make_unique<InstrumentClassNotifier>(c); }};
inline const Provider<InstrumentTypeNotifier> instrumentTypeProvider{"instrumentTypeProvider",
                                                                    buildDefault<InstrumentTypeNotifier>};
inline const Provider<UtilityStates> utilityStatesProvider{"utilityStatesProvider", buildDefault<UtilityStates>};
/** The settings row's web address and Samply values; filled by the sign-in. */
inline const Provider<WebSettings> webSettingsProvider{"webSettingsProvider", buildDefault<WebSettings>};
inline const Provider<RouteOutputNotifier> routeOutputProvider{"routeOutputProvider", buildDefault<RouteOutputNotifier>};
inline const Provider<SessionInfoNotifier> sessionInfoProvider{"sessionInfoProvider", buildDefault<SessionInfoNotifier>};
inline const Provider<ImportStateFlowNotifier> importStateFlowProvider{"importStateFlowProvider",
                                                                      buildDefault<ImportStateFlowNotifier>};
/** The panels floating over the window; the shell's overlay draws them. */
inline const Provider<OverlayPanels> overlayPanelsProvider{"overlayPanelsProvider", buildDefault<OverlayPanels>};
/** The queued import sessions; in memory only. */
inline const Provider<ImportSessionStateNotifier> importSessionStateProvider{"importSessionStateProvider",
                                                                          buildDefault<ImportSessionStateNotifier>};
/** The queued export sessions; in memory only. */
inline const Provider<ExportSessionStateNotifier> exportSessionStateProvider{"exportSessionStateProvider",
                                                                          buildDefault<ExportSessionStateNotifier>};
/** The user's export categories; the settings edit a copy and save it into this one. */
inline const Provider<ExportLocalData> exportCategoriesProvider{"exportCategoriesProvider",
                                                               buildDefault<ExportLocalData>};
/** The export categories settings' editing copy; refilled at each opening, never stored. */
inline const Provider<ExportLocalData> tempExportCategoriesProvider{"tempExportCategoriesProvider",
                                                                   buildDefault<ExportLocalData>};
/** The live export options, prints and tracks of the open session. */
inline const Provider<ExportDataModel> exportProvider{"exportProvider", buildDefault<ExportDataModel>};
/** The stored texts of the settings that could not be read this run, and where each is kept. */
inline const Provider<UnreadableTexts> unreadableTextsProvider{"unreadableTextsProvider", buildDefault<UnreadableTexts>};
/** The option sets the print settings dialog edits. */
inline const Provider<AudioFormatList> exportAudioFormatsProvider{"exportAudioFormatsProvider",
                                                                 buildDefault<AudioFormatList>};


/**
 * Raised by the Samply picker's "Log in", lowered when a token comes back by link: only then is
 * a linked token taken without asking the user.
 */
inline const Provider<StateController<bool>> samplySignInAwaitedProvider{
    "samplySignInAwaitedProvider", [](AppContainer &) { return std::make_unique<StateController<bool>>(false); }};

/** The audio-format option set chosen in the print settings dialog. */
inline const Provider<StateController<int>> selectedAudioFormatIndexProvider{
    "selectedAudioFormatIndexProvider", [](AppContainer &) { return std::make_unique<StateController<int>>(0); }};
/** Logic Pro track picker: true lists only the tracks marked exportable. */
inline const Provider<StateController<bool>> logicTracksViewVisualization{
    "logicTracksViewVisualization", [](AppContainer &) { return std::make_unique<StateController<bool>>(true); }};

} // namespace cadro
