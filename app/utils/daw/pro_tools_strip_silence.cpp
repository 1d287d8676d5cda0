/*
 * Drives Pro Tools' Strip Silence window for a list of instruments. It reads the session's track
 * names through the track calls, opens the window with a UI script and sends the four strip values
 * to the companion server. Then, for each matching track, it selects the track, selects its clips
 * and clicks Strip. closeStripSilence runs the closing script on its own. The variant for tracks
 * already selected in Pro Tools sends no values and logs each script's log and output.
 */
#include "utils/daw/pro_tools_strip_silence.h"

#include "platform/apple_script.h"
#include "platform/http_client.h"
#include "repositories/local_server_repository.h"
#include "state_management/app_container.h"
#include "state_management/providers.h"
#include "utils/daw/pro_tools_track_calls.h"
#include "utils/daw/pro_tools_ui_script.h"
#include "utils/logging.h"

#include <cmath>
#include <stdexcept>

namespace cadro {

namespace {

QString openWindowSteps()
{
    // Opens the window only when it is not already open, so the same step can lead every script.
    return QStringLiteral("\t\tif not (exists window \"Strip Silence\") then\n\t\t")
           + QStringLiteral("\tclick ") + proToolsMenuItem(QStringLiteral("Edit"), QStringLiteral("Strip Silence"))
           + QStringLiteral("\n\t\tend if\n");
}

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
    // NaN or an infinity throws before the query is complete, so nothing is sent; otherwise 3.9
    // gives "3" and -2.7 gives "-2".
    if (!std::isfinite(value))
        throw std::runtime_error(QStringLiteral("Strip silence value %1 is no number").arg(value).toStdString());
    return QString::number(static_cast<qint64>(std::trunc(value)));
}

// The reply is not read: a companion that refuses the values leaves Pro Tools' own in place.
QCoro::Task<> sendStripValues(const InstrumentNotifier &settings)
{
    const HttpQuery query = {
        {QStringLiteral("x1"), truncated(settings.stripTreshold)},
        {QStringLiteral("x2"), truncated(settings.stripDuration)},
        {QStringLiteral("x3"), truncated(settings.clipStart)},
        {QStringLiteral("x4"), truncated(settings.clipEnd)},
    };
    HttpClient client;
    try {
        co_await client.get(companionServerAddress(QStringLiteral("localhost")) + QStringLiteral("/set_strip"), query);
    } catch (const HttpError &error) {
        // Only a bad status from the companion is tolerated and logged at debug level; connection
        // failures and other errors reach the caller.
        if (error.kind() != HttpError::Kind::BadResponse)
            throw;
        qCDebug(lcDaw) << "The companion answered the strip values with" << error.status();
    }
}

} // namespace

QCoro::Task<> stripSilence(InstrumentList instruments)
{
    co_await stripSilence(appContainer(), std::move(instruments));
}

QCoro::Task<> stripSilence(AppContainer &container, InstrumentList instruments)
{
    ProToolsTrackCalls tracks;
    const QStringList sessionTracks = co_await tracks.allTrackNames();

    InstrumentList work;
    // Looping over the session's tracks on the outside puts the work in session order. Instruments
    // that match no track are skipped, and an instrument is taken once for each track bearing its
    // name.
    for (const QString &trackName : sessionTracks) {
        for (const InstrumentRef &instrument : instruments) {
            if (instrument->name == trackName)
                work.push_back(instrument);
        }
    }

    co_await AppleScriptRunner().run(openingScript());
    // The values go out after the window is open and before the first strip.
    co_await sendStripValues(container.read(instrumentNotifierProvider));

    for (const InstrumentRef &instrument : work) {
        // Tracks are matched by name but selected by fieldName().
        const QString name = instrument->fieldName();
        co_await tracks.selectTrack(name);
        co_await tracks.selectAllClipsOnTrack(name);
        co_await AppleScriptRunner().run(stripScript());
    }
}

QCoro::Task<> closeStripSilence()
{
    co_await AppleScriptRunner().run(closingScript());
}

QCoro::Task<> exteralStripSilence()
{
    ProToolsTrackCalls tracks;
    const QStringList selected = co_await tracks.selectedTrackNames();
    co_await AppleScriptRunner().run(openingScript());
    for (const QString &name : selected) {
        co_await tracks.selectTrack(name);
        co_await tracks.selectAllClipsOnTrack(name);
        const ScriptResult result = co_await AppleScriptRunner().run(stripScript());
        qCInfo(lcDaw).noquote() << result.log;
        qCInfo(lcDaw).noquote() << result.output;
    }
}

} // namespace cadro
