#include "daw/pro_tools/print_bouncer.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/logging.h"
#include "core/work_in_flight.h"
#include "daw/automations.h"
#include "daw/bounce_names.h"
#include "daw/pro_tools/print_bounce.h"
#include "daw/pro_tools/pro_tools_solo_switch.h"
#include "link/ptsl_client.h"
#include "platform/desktop_notifier.h"
#include "platform/platform.h"
#include "state/providers.h"

#include <QFileInfo>
#include <QUuid>

#include <chrono>
#include <exception>

using namespace std::chrono_literals;

namespace cadro {

namespace {

const QString bouncingTitle = QStringLiteral("Cadro! is bouncing");

QString withSuffix(const QString &name, const QString &suffix, const QString &separator)
{
    return suffix.isEmpty() ? name : name + separator + suffix;
}

QString fileExtension(const Json &settings)
{
    const std::string format = settings.value("audio_format", std::string());
    return format == "EM_WAV" ? QStringLiteral(".wav") : format == "EM_AIFF" ? QStringLiteral(".aiff") : QString();
}

// The name the bounce gives the file, extension and all.
QString slotOf(const Json &settings, const QString &fileName)
{
    return bounceFileName(fileName) + fileExtension(settings);
}

} // namespace

struct PrintBouncer::BounceContext
{
    /** With its "export_format". */
    Json exportSettings;
    /** The client leaves the source type it tried last in here. */
    std::shared_ptr<Json> mixSources;
    QString suffix;
    QString notificationId;
    QStringList onlineTracks;
    QString baseFileName;
    Method method;
    bool solo;
    /** How long each file plays, when the selection tells: Pro Tools' deadline follows from it. */
    std::optional<std::chrono::milliseconds> length;
};

PrintBouncer::PrintBouncer(PtslSessionAdapter session, AppContainer &container)
    : _session(std::move(session))
    , _container(container)
{
}

bool PrintBouncer::_timelineRecall() const
{
    return _container.read(exportProvider).timelineRecall;
}

QCoro::Task<> PrintBouncer::exportMix(ExportDataRef exportData, PrintRef print)
{
    // The export workspace always sets a destination; without one there is nowhere to bounce to.
    if (!exportData->location)
        throw std::runtime_error(("No bounce destination is set for print " + print->name).toStdString());

    // Each read, and the bounce after them, registers afresh.
    co_await _session.connect();
    const Json currentTimeline = co_await _session.selectionTimeline();
    qCInfo(lcRepositories).noquote() << "Current Timeline: " + jsonText(currentTimeline);
    co_await _session.connect();
    const QStringList onlineTracks = co_await _session.onlineTracks();
    if (!_timelineRecall())
        print->selectionTimeline = std::nullopt;

    co_await _session.connect();
    qCInfo(lcRepositories).noquote() << "Print:" << print->name << "timeline selection:"
                                     << (print->selectionTimeline ? jsonText(*print->selectionTimeline) : "null");

    // The print's own selection is played when it has one, else the one the timeline shows now.
    const std::optional<Json> &own = print->selectionTimeline;
    const std::optional<std::chrono::milliseconds> length =
        PtslClient::selectionLength(own && !own->is_null() && !own->empty() ? *own : currentTimeline);

    const QString notificationId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const std::vector<BounceFormat> formats = bounceFormats(*exportData);
    const auto mixSources = std::make_shared<Json>(bounceMixSources(*exportData));

    // A refused or impossible bounce fails the print, but the user's timeline is put back first.
    std::exception_ptr failure;
    try {
        if (print->selected) {
            if (mixSources->empty())
                throw std::runtime_error(("Print " + print->name
                                          + " has no mix source: choose a bus or an output to bounce it. Nothing was bounced.")
                                             .toStdString());
            co_await delay(1s);
            for (std::size_t i = 0; i < formats.size(); ++i) {
                bool bounced = false;
                Json settings = bounceExportSettings(*exportData, formats[i]);
                for (std::size_t s = 0; s < mixSources->size(); ++s) {
                    qCInfo(lcRepositories).noquote() << "Mix source:" << jsonText((*mixSources)[s]) << "settings:"
                                                     << jsonText(settings) << "channel:" << enumName(print->format->channel);
                    settings["export_format"] = toStd(bounceExportFormat(print->format->channel));

                    auto context = std::make_shared<BounceContext>();
                    context->exportSettings = settings;
                    context->mixSources = mixSources;
                    context->suffix = formats[i].suffix;
                    context->notificationId = notificationId;
                    context->onlineTracks = onlineTracks;
                    context->baseFileName = exportData->baseFileName;
                    context->method = exportData->method;
                    context->solo = print->isSetSoloExport;
                    context->length = length;
                    if (print->format->individualTracks)
                        bounced = co_await _bounceTracks(print, context) || bounced;
                    else
                        bounced = co_await _bounceGroup(print, context) || bounced;
                }
                // A format whose files were all kept from an earlier run gave Pro Tools nothing to settle.
                if (i + 1 < formats.size() && bounced)
                    co_await delay(2s);
            }
            co_await delay(1s);
            // A refused file only fails itself: the others are bounced first, then the print says so.
            QStringList refused;
            for (const PrintFile &file : print->files)
                if (!file.error.isEmpty())
                    refused << file.error;
            if (!refused.isEmpty())
                throw FilesNotBounced(refused.join(QLatin1Char('\n')).toStdString());
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (_timelineRecall()) {
        co_await _session.connect();
        co_await _session.setTimelineToSelection(currentTimeline);
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<bool> PrintBouncer::_bounceGroup(PrintRef print, BounceContextRef context)
{
    QStringList trackNames;
    for (const TrackRef &track : print->tracks) {
        if (track->selected)
            trackNames.append(track->name);
    }
    qCInfo(lcRepositories).noquote() << "trackNames: " + trackNames.join(QStringLiteral(", "));

    const QString fileName = withSuffix(context->baseFileName + print->name, context->suffix, QStringLiteral("_"));
    const QString body = context->suffix.isEmpty() ? "Bouncing " + print->name
                                                   : "Bouncing " + print->name + " (" + context->suffix + ")";
    bool online = context->method == Method::online;
    for (const QString &name : trackNames)
        online = online || context->onlineTracks.contains(name);
    const QString slot = slotOf(context->exportSettings, fileName);
    if (keptFromLastRun(*print, slot))
        co_return false;
    co_await _bounceFile(print, context, trackNames, fileName, slot, online ? "TB_False" : "TB_True", body);
    co_return true;
}

QCoro::Task<bool> PrintBouncer::_bounceTracks(PrintRef print, BounceContextRef context)
{
    bool bounced = false;
    // A copy: the print's list may be replaced while the bounce waits.
    const TrackList tracks = print->tracks;
    for (const TrackRef &track : tracks) {
        if (!track->selected)
            continue;
        const QString body = "Bouncing track " + track->name + " of " + print->name
                             + (context->suffix.isEmpty() ? QString() : " (" + context->suffix + ")");
        const bool online = context->onlineTracks.contains(track->name) || context->method == Method::online;
        const QString name = track->name == print->name ? track->name : print->name + "_" + track->name;
        const QString fileName = withSuffix(context->baseFileName + name, context->suffix, QStringLiteral("_"));
        const QString slot = slotOf(context->exportSettings, fileName);
        if (keptFromLastRun(*print, slot))
            continue;
        co_await _bounceFile(print, context, QStringList{track->name}, fileName, slot, online ? "TB_False" : "TB_True", body);
        bounced = true;
    }
    co_return bounced;
}

QCoro::Task<> PrintBouncer::_bounceFile(PrintRef print, BounceContextRef context, QStringList trackNames,
                                        QString fileName, QString slot, QString offlineBounce, QString notificationBody)
{
    co_await _setSoloOrMute(context->solo, true, trackNames);

    // Whatever happens, the user's session must not stay soloed or muted.
    std::exception_ptr failure;
    bool shown = false;
    try {
        co_await platform().desktopNotifier().show(context->notificationId, bouncingTitle, notificationBody);
        shown = true;
        co_await delay(1s);

        const Json &settings = context->exportSettings;
        QString folder;
        if (settings.value("file_destination", std::string()) == "EM_FD_SessionFolder") {
            const Json info = co_await _session.client().getSessionInfo();
            folder = QFileInfo(readString(info, "session_path")).path() + "/Bounced Files/";
        } else {
            folder = readString(settings, "location_directory");
        }
        // Prints often share a name; Pro Tools would write over the earlier file without a word.
        fileName = freeBounceName(fileName, folderEntries(folder) + print->paths);
        const QString path = folder + fileName + fileExtension(settings);

        auto lastError = std::make_shared<QString>();
        const bool accepted = co_await _session.client().exportMix(fileName, context->mixSources, settings, offlineBounce,
                                                                   print->selectionTimeline, lastError, context->length);
        // Only a file Pro Tools took on may be handed on, to an upload for one. A refusal is this
        // file's alone: the next format may well go through.
        if (accepted) {
            print->paths.append(path);
            print->files.push_back(PrintFile{slot, path, {}, false, {}});
        } else {
            print->files.push_back(
                PrintFile{slot, {}, "Pro Tools did not bounce " + fileName + ": " + *lastError, false, fileName + fileExtension(settings)});
        }

        co_await platform().desktopNotifier().close(context->notificationId);
        shown = false;
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure && shown) {
        try {
            co_await platform().desktopNotifier().close(context->notificationId);
        } catch (const std::exception &error) {
            qCWarning(lcRepositories).noquote() << "Error: " + QString::fromUtf8(error.what());
        }
    }
    co_await _setSoloOrMute(context->solo, false, trackNames);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> PrintBouncer::_setSoloOrMute(bool solo, bool state, QStringList trackNames)
{
    try {
        // Recorded until switched back, so a quit (or the next start) can put the session back.
        co_await switchProToolsTracks(_session.client(), _container, solo, state, trackNames);
    } catch (const Quitting &) {
        // No file may be bounced with its tracks unsoloed while the quit puts the session back.
        throw;
    } catch (const std::exception &error) {
        qCWarning(lcRepositories).noquote() << "Error: " + QString::fromUtf8(error.what());
    }
}

} // namespace cadro
