// LogicAutomations: exporting a print's tracks through the Export dialog, without the master.
#include "daw/logic/logic_automations.h"

#include "core/async.h"
#include "core/logging.h"
#include "daw/logic/logic_scripts.h"
#include "platform/apple_script.h"

#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;

namespace cadro {

// Runs the script in a detached coroutine, so the caller goes on at once and the script's result
// is never read.
void LogicAutomations::_start(QString script)
{
    detach([](QString text) -> QCoro::Task<> { co_await AppleScriptRunner().run(std::move(text)); }(std::move(script)));
}

QCoro::Task<> LogicAutomations::bounceWithoutMaster(ExportDataRef exportData, PrintRef print, TrackList tracks)
{
    TrackList selected;
    for (const TrackRef &track : tracks) {
        if (track->selected)
            selected.push_back(track);
    }
    // With no target the export would take whatever stays selected in Logic Pro.
    if (selected.empty()) {
        qCWarning(lcAutomations).noquote() << "Print " + print->name + " has no selected track: nothing was exported";
        co_return;
    }

    // The selection decides what the Export dialog exports, so it is made first. The pauses give
    // Logic Pro time to apply it and then to open the dialog.
    co_await selectTracks(selected);
    co_await delay(400ms);
    if (!print->format->individualTracks)
        co_await openExportMulti();
    else
        co_await openExportSingle();
    co_await delay(600ms);
    co_await setAndStartBounceWithoutMaster(exportData, print);
    co_await delay(3s);
    // The dialog scripts are only started, not awaited, so this call is what waits for the export
    // to end and throws past the wait limit.
    co_await checkIfBounceIsDone();
    co_await delay(200ms);
}

QCoro::Task<> LogicAutomations::openExportMulti()
{
    _start(openExportMultiScript());
    co_return;
}

QCoro::Task<> LogicAutomations::openExportSingle()
{
    _start(openExportSingleScript());
    co_return;
}

QCoro::Task<> LogicAutomations::setAndStartBounceWithoutMaster(ExportDataRef exportData, PrintRef print)
{
    co_await delay(400ms);
    // The destination is checked before the script is built, since the script is filled from it.
    if (!exportData->location)
        throw std::runtime_error(("No export destination is set for print " + print->name).toStdString());
    const QString script = exportWithoutMasterScript(*exportData, *print);
    _start(script);
    console(script);
}

} // namespace cadro
