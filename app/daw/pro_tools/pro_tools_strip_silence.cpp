/*
 * Drives Pro Tools' Strip Silence window. UI scripts open the window and click its Strip button,
 * the PTSL repository selects each track and its clips, and the companion server types the four
 * strip-silence values from the import settings into the window. stripSilence matches the
 * requested instruments to session tracks, sends the values once, then strips one track at a time.
 * exteralStripSilence strips the tracks selected in Pro Tools and sends no values, so it uses
 * whatever the window already shows.
 */
#include "daw/pro_tools/pro_tools_strip_silence.h"

#include "core/app_container.h"
#include "core/in_flight_limit.h"
#include "core/logging.h"
#include "daw/pro_tools/pro_tools_ui_script.h"
#include "daw/pro_tools/ptsl_repository.h"
#include "daw/services/local_server_repository.h"
#include "link/ptsl_client.h"
#include "platform/apple_script.h"
#include "platform/http_client.h"
#include "state/providers.h"

#include <cmath>
#include <stdexcept>

namespace cadro {

namespace {

QString openWindowSteps()
{
    // The menu item is clicked only when no window named "Strip Silence" exists, so a window that
    // is already open is left as it is.
    return QStringLiteral("\t\tif not (exists window \"Strip Silence\") then\n\t\t")
           + QStringLiteral("\tclick ") + proToolsMenuItem(QStringLiteral("Edit"), QStringLiteral("Strip Silence"))
           + QStringLiteral("\n\t\tend if\n");
}

// Shared by stripScript and closingScript.
const QString clickStrip = QStringLiteral("\t\tclick button \"Strip\" of window \"Strip Silence\"\n");

QString openingScript()
{
    return proToolsUiScript(openWindowSteps(), true);
}

QString stripScript()
{
    return proToolsUiScript(openWindowSteps() + clickStrip, true);
}

QString closingScript()
{
    return proToolsUiScript(QStringLiteral("\t\tif exists window \"Strip Silence\" then\n\t\t\tclick ")
                                + proToolsMenuItem(QStringLiteral("Edit"), QStringLiteral("Strip Silence"))
                                + QStringLiteral("\n\t\tend if\n") + clickStrip,
                            true);
}

// The value as the companion takes it: an integer, cut toward zero.
QString truncated(double value)
{
    // NaN and infinity have no integer form, so an exception is thrown before any request is sent.
    // For example, -3.7 becomes "-3" and 2.9 becomes "2".
    if (!std::isfinite(value))
        throw std::runtime_error(QStringLiteral("Strip silence value %1 is no number").arg(value).toStdString());
    return QString::number(static_cast<qint64>(std::trunc(value)));
}

// Only the status counts: a refusal must not strip with whatever values Pro Tools shows.
QCoro::Task<> sendStripValues(const InstrumentNotifier &settings)
{
    // x1 to x4 carry the threshold, the duration, the clip start and the clip end, in that order.
    const HttpQuery query = {
        {QStringLiteral("x1"), truncated(settings.stripTreshold)},
        {QStringLiteral("x2"), truncated(settings.stripDuration)},
        {QStringLiteral("x3"), truncated(settings.clipStart)},
        {QStringLiteral("x4"), truncated(settings.clipEnd)},
    };
    // turn holds a slot of the companion request limit until the coroutine returns, which covers
    // the request below.
    const auto turn = co_await companionRequestLimit().acquire();
    // The companion types the values into Pro Tools' window: a minute of silence means it hangs.
    HttpClient client(companionDawOptions(std::chrono::minutes(1)));
    co_await client.get(companionServerAddress() + QStringLiteral("/set_strip"), query);
}

} // namespace

QCoro::Task<ImportReport> stripSilence(AppContainer &container, InstrumentList instruments)
{
    ImportReport report;
    PTSLRepository repository(std::make_shared<PtslClient>());
    const TrackList sessionTracks = co_await repository.getAllTracks();

    InstrumentList work;
    // Looping over session tracks on the outside keeps the session's order. An instrument whose
    // name is carried by two session tracks is added twice.
    for (const TrackRef &track : sessionTracks) {
        for (const InstrumentRef &instrument : instruments) {
            if (instrument->name == track->name)
                work.push_back(instrument);
        }
    }

    // The window is opened before the values are sent, since the companion types them into it.
    co_await AppleScriptRunner().run(openingScript());
    co_await sendStripValues(container.read(instrumentNotifierProvider));

    for (const InstrumentRef &instrument : work) {
        const QString name = instrument->fieldName();
        co_await repository.selectTracksString(name);
        // "Strip" acts on whatever is selected: without this track's clips it would strip others.
        if (!co_await repository.selectAllClipsOnTrack(name)) {
            report.notStripped(name, QStringLiteral("Pro Tools did not select the clips, so Cadro did not strip them"));
            continue;
        }
        // The script's result is not read: a strip that fails inside the script is not reported.
        co_await AppleScriptRunner().run(stripScript());
    }
    co_return report;
}

QCoro::Task<> closeStripSilence()
{
    co_await AppleScriptRunner().run(closingScript());
}

QCoro::Task<> exteralStripSilence()
{
    PTSLRepository repository(std::make_shared<PtslClient>());
    const TrackList selected = co_await repository.getSelectedTracks();
    co_await AppleScriptRunner().run(openingScript());
    for (const TrackRef &track : selected) {
        co_await repository.selectTracksString(track->name);
        if (!co_await repository.selectAllClipsOnTrack(track->name)) {
            qCWarning(lcDaw).noquote() << "Silence not stripped from " + track->name + ": its clips were not selected";
            continue;
        }
        // The script's log and output are only logged. The next track is tried either way.
        const ScriptResult result = co_await AppleScriptRunner().run(stripScript());
        qCInfo(lcDaw).noquote() << result.log;
        qCInfo(lcDaw).noquote() << result.output;
    }
}

} // namespace cadro
