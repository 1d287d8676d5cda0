#pragma once

#include "core/app_container.h"
#include "core/export/track_model.h"
#include "core/json.h"
#include "daw/automations.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace cadro {

/** The DAW reads of the hot-key prints; a container entry, which tests fill with their own. */
struct HotKeyPrintServices
{
    /** The DAW automation's selected tracks. */
    std::function<QCoro::Task<TrackList>(Daw daw)> selectedTracks;
    /** Pro Tools' selected tracks without those inside a selected routing folder. */
    std::function<QCoro::Task<TrackList>()> folderSelection;
    /** Pro Tools' timeline selection. */
    std::function<QCoro::Task<Json>()> selectionTimeline;
};
/** The real reads: the DAW automations and Pro Tools' scripting service. */
std::unique_ptr<HotKeyPrintServices> buildHotKeyPrintServices(AppContainer &container);
inline const Provider<HotKeyPrintServices> hotKeyPrintServicesProvider{"hotKeyPrintServicesProvider", buildHotKeyPrintServices};

/** What the name prompt answers when the user cancels it. */
inline constexpr auto printNameCancelled = "CADROERROR";

/** The name prompt's script: logs the entered text, or the cancel marker. */
QString printNamePromptScript();

/**
 * Asks for the print's name through osascript: the entered name, the cancel marker, or "" when
 * the prompt gave nothing or failed.
 */
QCoro::Task<QString> setTrackNameExport();

/**
 * The prints the hot keys make. Each press does nothing while a print run is busy, asks for a
 * session (`askForSession`) while no DAW runs, and otherwise appends a print made from the DAW's
 * selection and shows a notification for 2 s. A failing DAW read reaches the caller.
 */
class HotKeyPrintFlow
{
public:
    HotKeyPrintFlow(AppContainer &container, HotKeyPrintServices &services, std::function<void()> askForSession);

    /** One file of the selected tracks, on the Pro Tools path (selection and timeline from Pro Tools). */
    QCoro::Task<> grouped(bool isSetSoloExport);
    /** One file of the selected tracks of the chosen DAW. */
    QCoro::Task<> groupedFromChosenDaw(bool isSetSoloExport);
    /** One file per selected track on the Pro Tools path; a lone routing folder stands for its tracks. */
    QCoro::Task<> individual();
    /** One file per selected track of the chosen DAW. */
    QCoro::Task<> individualFromChosenDaw();

private:
    bool stopsBeforeReading();
    QCoro::Task<std::optional<QString>> printNameFor(const TrackList &tracks);
    /** The chosen DAW's selection, named by the user, without a timeline. */
    QCoro::Task<> fromChosenDaw(bool individual, bool isSetSoloExport);
    void appendPrint(const QString &name, bool individual, TrackList tracks, bool isSetSoloExport,
                     std::optional<Json> timeline);

    AppContainer &_ref;
    HotKeyPrintServices &_services;
    std::function<void()> _askForSession;
};

} // namespace cadro
