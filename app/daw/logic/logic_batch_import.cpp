/*
 * Imports a batch of audio tracks into Logic Pro through requests to the local companion and
 * window scripts, and strips silence on request. addTrackInBatchLogic first readies Logic Pro's
 * windows and drops silent tracks. It then uses the import ledger so a retry sends only what is
 * not already in the project. The remaining tracks are grouped by category, output route and
 * folder, with one import request per group. The palette close, the optional clip renaming and
 * strip silence follow; a failing step ends the batch with an ImportIncomplete naming what did not
 * land.
 */
#include "daw/logic/logic_batch_import.h"

#include "core/app_container.h"
#include "core/in_flight_limit.h"
#include "core/logging.h"
#include "core/string_functions.h"
#include "core/work_in_flight.h"
#include "daw/daw_colors.h"
#include "daw/import_ledger.h"
#include "daw/import_report.h"
#include "daw/logic/logic_readings.h"
#include "daw/logic/logic_scripts.h"
#include "daw/services/local_server_repository.h"
#include "daw/track_groups.h"
#include "platform/apple_script.h"
#include "platform/http_client.h"
#include "state/import_settings.h"
#include "state/providers.h"

#include <QFileInfo>
#include <QLocale>

#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

namespace cadro {

namespace {

// Opaque black maps straight to Logic Pro colour "2", the same number an unmatched colour falls
// back to.
constexpr Argb logicImportBlack = 0xFF000000;
// The companion answers once Logic Pro has done the step by its windows (a group's files, the
// silence of every track): minutes on a large group, never ten.
constexpr std::chrono::milliseconds logicStepLimit = std::chrono::minutes(10);

// A track counts as silent only when its info is a JSON object whose "is_silence" is the string
// "True". A boolean true, another string, a missing key or no info all count as audible.
bool isSilentForLogic(const Instrument &track)
{
    if (!track.info || !track.info->is_object())
        return false;
    const auto it = track.info->find("is_silence");
    return it != track.info->end() && it->is_string() && it->get<std::string>() == "True";
}

QString logicRouteKey(const Instrument &track)
{
    return track.outputRoute ? track.outputRoute->getDisplayName() : QString();
}

QString logicFilePath(const Instrument &track)
{
    return track.file ? track.file->path : QString();
}

// Tracks without a file all share the key of the empty path, so they land in one folder group.
QString logicFolderKey(const Instrument &track)
{
    return QFileInfo(logicFilePath(track)).path();
}

// A whole number keeps its ".0": the companion takes these as decimals.
QString decimalText(double value)
{
    // FloatingPointShortest gives the shortest text that reads back as the same double. So 2 gives
    // "2", which becomes "2.0", while 0.5 stays "0.5". Exponent forms and non-finite values are
    // left untouched.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString wholeThreshold(double value)
{
    // A non-finite threshold throws instead of being sent, since truncating it to an integer would
    // be undefined.
    if (!std::isfinite(value))
        throw std::runtime_error(QStringLiteral("Strip silence threshold %1 is no number").arg(value).toStdString());
    // Truncates toward zero, so -40.7 is sent as "-40".
    return QString::number(static_cast<qint64>(std::trunc(value)));
}

// A JSON object whose "error" is a string gives that string. Any other body, including one that
// does not parse, gives its own text trimmed.
QString companionReason(const QByteArray &body)
{
    try {
        const Json json = Json::parse(body.toStdString());
        if (json.is_object() && json.contains("error") && json["error"].is_string())
            return fromStd(json["error"].get<std::string>());
    } catch (const std::exception &) {
    }
    return QString::fromUtf8(body).trimmed();
}

// One request of the batch; a refusal ends the batch with the companion's reason.
QCoro::Task<int> postForLogic(HttpClient &client, QString path, std::optional<Json> body = std::nullopt)
{
    std::optional<QString> refusal;
    QString reason;
    try {
        // turn is held until the request returns, so the request counts against the companion
        // limit for its whole length.
        const auto turn = co_await companionRequestLimit().acquire();
        const HttpResponse response
            = co_await client.post(companionServerAddress() + path, {}, std::move(body));
        co_return response.status;
    } catch (const HttpError &error) {
        // Only a BadResponse becomes a StepRefused; any other HttpError goes out unchanged.
        if (error.kind() != HttpError::Kind::BadResponse)
            throw;
        reason = companionReason(error.body());
        refusal = QString::fromUtf8(error.what()) + QStringLiteral(" from ") + path
                  + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
        // For example, status 409 with an empty body gives the reason "it answered 409", while the
        // log text ends with the path.
        if (reason.isEmpty())
            reason = QStringLiteral("it answered %1").arg(error.status());
    }
    throw StepRefused(*refusal, reason);
}

// `refusalFails`: a refusal fails the request too, not only a companion that cannot be reached.
QCoro::Task<> sendLogicStripSilence(AppContainer &container, QString path, bool refusalFails)
{
    const InstrumentNotifier &settings = container.read(instrumentNotifierProvider);
    const HttpQuery query = {
        {QStringLiteral("threshold_param"), wholeThreshold(settings.stripTresholdLogic)},
        {QStringLiteral("minimum_param"), decimalText(settings.minimunTime)},
        {QStringLiteral("pre_param"), decimalText(settings.preAttack)},
        {QStringLiteral("post_param"), decimalText(settings.postRelease)},
    };
    // The strip silence request uses the same step limit as the imports, since the companion
    // answers only after Logic Pro has worked through every track.
    HttpClient client(companionDawOptions(logicStepLimit));
    try {
        const auto turn = co_await companionRequestLimit().acquire();
        co_await client.post(companionServerAddress() + path, query);
    } catch (const HttpError &error) {
        // A link's strip silence does not read the answer: only a companion that cannot be reached fails it.
        if (error.kind() != HttpError::Kind::BadResponse || refusalFails)
            throw;
        // A refusal that does not fail the request is only logged with its status.
        qCInfo(lcDaw).noquote() << path + QStringLiteral(" answered ") + QString::number(error.status());
    }
}

QCoro::Task<> runLogicWindowScript(QString script)
{
    // The script's result is not read, so a script that fails inside it lets the batch go on.
    co_await AppleScriptRunner().run(std::move(script));
}

// The names of the project's tracks; none when Logic Pro's track list cannot be read, which
// cannot be told from a project without tracks.
QCoro::Task<QStringList> logicTrackNames()
{
    try {
        const ScriptResult read = co_await AppleScriptRunner().run(trackViewNamesScript());
        // A script that ran but did not succeed also gives the empty list.
        if (read.succeeded())
            co_return trackViewNamesFromLog(read.log);
    } catch (const Quitting &) {
        throw;
    } catch (const std::exception &error) {
        qCWarning(lcDaw).noquote() << "Cannot read Logic Pro's tracks: " + what(error);
    }
    co_return QStringList();
}

} // namespace

// Looks up an exact Logic Pro colour first. Failing that, it takes the colour's Pro Tools cell and
// that cell's nearest Logic Pro number. A miss at any stage gives "2" and is not logged.
QString logicColorNumber(Argb color)
{
    if (color == logicImportBlack)
        return QStringLiteral("2");
    QString number;
    if (const auto logic = logicColorNumbers().find(color); logic != logicColorNumbers().end()) {
        number = logic->second;
    } else {
        const auto cell = proToolsColorCells().find(color);
        if (cell == proToolsColorCells().end())
            return QStringLiteral("2");
        const auto nearest = proToolsColorsToLogic().find(cell->second);
        if (nearest == proToolsColorsToLogic().end())
            return QStringLiteral("2");
        number = nearest->second;
    }
    console(QStringLiteral("Logic Pro color: ") + number);
    return number;
}

QCoro::Task<> addTrackInBatchLogic(QStringList classNames, InstrumentList tracks, AppContainer &container)
{
    // Logic Pro's windows are un-minimised, the new track dialog is answered and the Mixer is
    // closed, in that order, before any request goes out.
    co_await reopenLogic();
    co_await createNewTrackDialog();
    co_await closeMixerLogic();

    ImportStateFlowNotifier &flow = container.read(importStateFlowProvider);
    flow.refresh();

    const InstrumentNotifier &settings = container.read(instrumentNotifierProvider);
    ImportLedger &ledger = container.read(importLedgerProvider);
    const SessionInfoNotifier &open = container.read(sessionInfoProvider);
    const QString session = open.sessionPath;
    HttpClient client(companionDawOptions(logicStepLimit));
    ImportReport report;

    struct Group
    {
        QString route;
        QString folder;
        InstrumentList tracks;
    };
    std::vector<Group> groups;
    // Silent tracks are neither given to the ledger nor imported nor reported.
    InstrumentList audible;
    for (const InstrumentRef &track : tracks) {
        if (!isSilentForLogic(*track))
            audible.push_back(track);
    }
    ledger.begin(session, open.sessionName, Daw::Logic, audible);
    // A retry adds only what is missing; a track the user took out of the project since comes
    // again. An unreadable track list cannot tell, and what landed stays out.
    QStringList present;
    // The track list is read only when the ledger already holds something for this session; a
    // first import has nothing to compare.
    if (ledger.holdsAny(session))
        present = co_await logicTrackNames();
    InstrumentList pending;
    InstrumentList gone;
    for (const InstrumentRef &track : audible) {
        // For example, a track that landed as "Kick" while the project lists only "Bass" is gone
        // and imported again. With the list empty it counts as present and is skipped. A track
        // that never landed stays pending.
        const std::optional<QString> landedAs = ledger.landedAs(session, *track);
        if (landedAs && !present.isEmpty() && !present.contains(*landedAs))
            gone.push_back(track);
        else if (landedAs) {
            console(QStringLiteral("Already in the project, not imported again: ") + track->name);
            ledger.skipped(track->name);
            continue;
        }
        pending.push_back(track);
    }
    // Forgetting the gone tracks keeps the ledger from still calling them landed once they are
    // sent again.
    ledger.forget(session, gone);
    InstrumentList grouped;
    // Groups follow the order of classNames, and a track's type matches a category regardless of
    // case.
    for (const QString &className : classNames) {
        InstrumentList classTracks;
        for (const InstrumentRef &track : pending) {
            if (track->type.compare(className, Qt::CaseInsensitive) == 0)
                classTracks.push_back(track);
        }
        grouped.insert(grouped.end(), classTracks.begin(), classTracks.end());
        // Splitting by route and then by folder gives every request a single routing destination
        // and a single folder.
        for (const auto &[route, routeTracks] : groupTracksBy<QString>(classTracks, logicRouteKey)) {
            for (const auto &[folder, folderTracks] : groupTracksBy<QString>(routeTracks, logicFolderKey))
                groups.push_back({route, folder, folderTracks});
        }
    }
    // Pending tracks whose type matched no category are reported, but the batch still goes on.
    QStringList classless;
    for (const InstrumentRef &track : pending) {
        if (std::find(grouped.begin(), grouped.end(), track) == grouped.end())
            classless << track->name;
    }
    report.notImported(classless, QStringLiteral("their category is none of those Cadro imports"));

    // A refused step ends the batch there; what did not land by then is named.
    const auto refused = [&](const std::exception &error, size_t firstMissing, const QString &step) {
        QStringList missing;
        for (size_t g = firstMissing; g < groups.size(); ++g) {
            for (const InstrumentRef &track : groups[g].tracks)
                missing << track->name;
        }
        const QString reason = reasonInWords(error, QStringLiteral("Logic Pro"), step);
        if (missing.isEmpty())
            report.stepFailed(reason);
        else
            report.notImported(missing, reason);
        return ImportIncomplete(report, what(error));
    };

    for (size_t g = 0; g < groups.size(); ++g) {
        const Group &group = groups[g];
        Json paths = Json::array();
        // Each track overwrites the colour, so the request carries the last track's colour.
        QString color = QStringLiteral("2");
        for (const InstrumentRef &track : group.tracks) {
            paths.push_back(Json{{"path", toStd(logicFilePath(*track))},
                                 {"name", toStd(cleanTrackName(track->name))},
                                 {"file_name", toStd(track->oldName)}});
            // Each track sends its cleaned name as the track name and oldName as the file name.
            color = logicColorNumber(track->color);
        }
        console(QStringLiteral("outputRoute ") + group.route + QStringLiteral(", folderPath ") + group.folder);
        const QString operation = settings.importSettingsLogic == LogicImportAudio::changeProject ? QStringLiteral("change")
                                                                                                 : QStringLiteral("convert");
        Json body = Json::object();
        body["track_paths"] = std::move(paths);
        body["color"] = toStd(color);
        body["routing_destination"] = toStd(group.route);
        body["audio_operation"] = toStd(operation);
        // The companion takes the colour style's stored text, one it does not know included.
        body["color_option"] = toStd(settings.colorCodeSettingsLogic.text());
        try {
            const int status = co_await postForLogic(client, QStringLiteral("/import_audio_logic"), std::move(body));
            console(QString::number(status));
        } catch (const Quitting &) {
            throw;
        } catch (const std::exception &error) {
            // The failing group counts as missing, because the ledger records it only after its
            // request answered.
            throw refused(error, g, QStringLiteral("the import"));
        }
        std::vector<std::pair<InstrumentRef, QString>> landed;
        for (const InstrumentRef &track : group.tracks)
            landed.emplace_back(track, track->name);
        // Each group is recorded as landed right after its request, so a later failure leaves the
        // earlier groups recorded and a retry skips them.
        ledger.landed(session, landed);
    }

    // Starting past the last group makes later failures name no tracks, so they are reported as
    // failed steps.
    const size_t after = groups.size();
    try {
        co_await postForLogic(client, QStringLiteral("/close_color_palette_and_delete_first_track"));
    } catch (const Quitting &) {
        throw;
    } catch (const std::exception &error) {
        throw refused(error, after, QStringLiteral("closing the colour palette and removing the empty first track"));
    }
    try {
        if (settings.clipRenameSettingsLogic == LogicClipRenaming::renameClip)
            co_await postForLogic(client, QStringLiteral("/rename_clips_logic"));
    } catch (const Quitting &) {
        throw;
    } catch (const std::exception &error) {
        throw refused(error, after, QStringLiteral("renaming the clips"));
    }
    try {
        // Here a refusal of strip silence fails the batch, unlike the strip silence run on
        // selected tracks.
        if (settings.isStripSilenceActive)
            co_await stripSilenceLogicPro(container);
    } catch (const Quitting &) {
        throw;
    } catch (const std::exception &error) {
        throw refused(error, after, QStringLiteral("strip silence"));
    }

    flow.refresh();
    // Every failed step has thrown already, so by this point only the tracks of no imported
    // category can be in the report.
    if (!report.isEmpty())
        throw ImportIncomplete(report, QStringLiteral("Import into Logic Pro incomplete: ") + report.sentence());
}

QCoro::Task<> stripSilenceLogicPro(AppContainer &container)
{
    co_await sendLogicStripSilence(container, QStringLiteral("/strip_silence_on_each_tracks_logic"), true);
}

QCoro::Task<> stripSilenceSelectedTracksLogicPro(AppContainer &container)
{
    // Here only a companion that cannot be reached fails the request; a refusal is only logged.
    co_await sendLogicStripSilence(container, QStringLiteral("/strip_silence_on_selected_tracks_logic"), false);
}

QString reopenLogicScript()
{
    // Each property is set inside its own try, so a window lacking one of them does not stop the
    // other.
    return QStringLiteral(R"(tell application "Logic Pro"
	try
		set miniaturized of windows to false
	end try
	try
		set collapsed of windows to false
	end try
end tell)");
}

QString createNewTrackDialogScript()
{
    // Tries the sheet's radio-button layout first and then the group layout. Each try returns on
    // success, so at most one of them acts, and an error in either is swallowed.
    return QStringLiteral(R"(tell application "Logic Pro" to activate
tell application "System Events"
	tell process "Logic Pro"
		set mainWindow to first window whose name contains "Tracks"
		try
			click (first radio button of radio group 1 of sheet 1 of mainWindow whose title is "Audio")
			key code 36
			return
		end try
		try
			click last group of group 1 of group 1 of sheet 1 of mainWindow
			key code 126
			delay 0.1
			key code 36
			return
		end try
	end tell
end tell)");
}

QString closeMixerLogicScript()
{
    // The try lets the script end quietly when no Mixer window is open.
    return QStringLiteral(R"(tell application "Logic Pro" to activate
tell application "System Events"
	tell process "Logic Pro"
		try
			click button 1 of (first window whose name contains "Mixer")
		end try
	end tell
end tell)");
}

QCoro::Task<> reopenLogic()
{
    co_await runLogicWindowScript(reopenLogicScript());
}

QCoro::Task<> createNewTrackDialog()
{
    co_await runLogicWindowScript(createNewTrackDialogScript());
}

QCoro::Task<> closeMixerLogic()
{
    co_await runLogicWindowScript(closeMixerLogicScript());
}

} // namespace cadro
