/*
 * Imports a group of audio files into the open Pro Tools session through PTSL and then gives each
 * new track its requested name. importAudioAdvanced selects the target track, or clears the
 * selection, and imports every path in one call. It then takes the tracks selected afterwards as
 * the new ones and colours them. For each file it picks a track with findAndRemoveMatchingTrack,
 * renames it to a name not yet taken in the session, and may rename its clips. A failure before or
 * during the import fails the whole response, except a PTSL deadline, which is rethrown. After the
 * import, each file gets a LandedFile of its own.
 */
#include "daw/pro_tools/ptsl_audio_importer.h"

#include "core/async.h"
#include "core/logging.h"
#include "daw/import_report.h"
#include "link/ptsl_client.h"

#include <QHash>
#include <QRegularExpression>

#include <chrono>
#include <optional>

namespace cadro {

using namespace std::chrono_literals;

namespace {

QString operationText(AudioOperation operation)
{
    // convertAudio, and any value outside the enum, falls through to "ConvertAudio".
    switch (operation) {
    case AudioOperation::addAudio:
        return QStringLiteral("AddAudio");
    case AudioOperation::copyAudio:
        return QStringLiteral("CopyAudio");
    case AudioOperation::convertAudio:
        break;
    }
    return QStringLiteral("ConvertAudio");
}

QString withoutExtension(const QString &fileName)
{
    // Only the last dot counts: "a.b.wav" gives "a.b", a name without a dot stays whole, and
    // ".wav" gives an empty name.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

} // namespace

QCoro::Task<ImportAudioResponse> PtslAudioImporter::importAudioAdvanced(ImportAudioRequest request)
{
    co_await _session.connect();
    qCDebug(lcRepositories).noquote()
        << QStringLiteral("DEBUG: Starting importAudioAdvanced with %1 tracks").arg(request.trackPaths.size());
    for (const TrackImportData &file : request.trackPaths)
        qCDebug(lcRepositories).noquote() << QStringLiteral("DEBUG: Track: %1 (%2) -> %3").arg(file.path, file.fileName, file.name);

    ImportAudioResponse response;
    try {
        // A track is selected only when selectTrack is set and the route holds text. Otherwise the
        // selection is cleared with an empty list.
        if (request.selectTrack && request.outputRoute && !request.outputRoute->isEmpty()) {
            qCInfo(lcRepositories).noquote() << "Selecting track: " + *request.outputRoute;
            co_await _selectTarget(*request.outputRoute);
        } else {
            co_await _session.selectTracks({});
        }
        co_await delay(100ms);

        QStringList paths;
        for (const TrackImportData &file : request.trackPaths)
            paths.append(file.path);
        // All paths go in one call, so either the whole group is imported or the catch below
        // answers for the whole group.
        const Json imported = co_await _session.client().importAudioAsTrack(paths, operationText(request.audioOperation));
        qCInfo(lcRepositories).noquote() << "Import result: " + fromStd(imported.dump());
    } catch (const PtslDeadlineExceeded &error) {
        // Not "nothing landed": Pro Tools may still be importing. The caller ends its run.
        qCWarning(lcRepositories).noquote() << "Error in importAudioAdvanced: " + what(error);
        throw;
    } catch (const std::exception &error) {
        qCWarning(lcRepositories).noquote() << "Error in importAudioAdvanced: " + what(error);
        response.success = false;
        response.error = what(error);
        co_return response;
    }

    // The files are in the session now: from here on each file is answered on its own, as
    // landed, named as asked or not.
    response.success = true;
    TrackList available;
    try {
        // When reading fails, available stays empty and every file reports that no matching track
        // was found. A colour failure after a good read keeps the tracks that were read.
        available = co_await _newTracks();
        co_await delay(100ms);
        co_await _palette.applyColor(request.color);
    } catch (const std::exception &error) {
        qCWarning(lcRepositories).noquote() << "Error in importAudioAdvanced: " + what(error);
    }

    // The session's names are read once, on the first match, and then kept current from this
    // group's own renames: nothing else changes the session while the group is imported.
    std::optional<QHash<QString, qsizetype>> sessionNames;
    for (const TrackImportData &file : request.trackPaths) {
        // One LandedFile is added per file, in request order, before any check, so each file is
        // answered even when it is skipped.
        LandedFile &landed = response.landed.emplace_back(LandedFile{file.path, QString(), QString()});
        const QString cleanName = withoutExtension(file.fileName);
        // The match is removed from available so that no track serves two files. For example, two
        // files named "Kick" take "Kick" and then "Kick.1".
        const TrackRef match = findAndRemoveMatchingTrack(available, cleanName, request.audioOperation);
        if (!match) {
            qCWarning(lcRepositories).noquote() << "DEBUG: WARNING! No matching track found for fileName: " + cleanName;
            landed.problem = QStringLiteral("Cadro could not tell which new track in Pro Tools holds it");
            continue;
        }
        landed.name = match->name;
        QString step = QStringLiteral("reading the session's track names");
        try {
            if (!sessionNames) {
                QHash<QString, qsizetype> read;
                for (const TrackRef &track : co_await _session.allTracks())
                    ++read[track->name];
                sessionNames = std::move(read);
            }
            QHash<QString, qsizetype> &names = *sessionNames;
            // carriers counts the tracks other than the match that already carry the wanted name.
            // If the session holds "Bass" twice and the match is one of them, 2 - 1 leaves 1, so a
            // unique name is generated. If the match alone carries it, the count is 0 and the name
            // is kept.
            qsizetype carriers = names.value(file.name);
            if (match->name == file.name)
                --carriers;
            // The predicate treats a non-empty name as taken while the counts hold at least one
            // track with that name.
            const QString uniqueName =
                carriers > 0 ? PtslClient::uniqueTrackName(
                                   file.name, [&](const QString &name) { return !name.isEmpty() && names.value(name) > 0; })
                             : file.name;
            qCDebug(lcRepositories).noquote()
                << QStringLiteral("DEBUG: Generated unique name - desired: %1, final: %2").arg(file.name, uniqueName);

            step = QStringLiteral("the rename");
            if (match->name == uniqueName) {
                qCDebug(lcRepositories).noquote() << "DEBUG: No renaming needed - track already has correct name: " + uniqueName;
            } else if (co_await _renameTrack(match->name, uniqueName)) {
                // The counts move from the old name to the new one, so later files in the group
                // see the new name as taken.
                if (--names[match->name] <= 0)
                    names.remove(match->name);
                ++names[uniqueName];
            } else {
                qCWarning(lcRepositories).noquote()
                    << QStringLiteral("Pro Tools did not rename %1 to %2").arg(match->name, uniqueName);
                landed.problem = QStringLiteral("Pro Tools did not rename it");
                // landed.name keeps the match's current name, set above, and the track is not
                // added to renamed.
                continue;
            }
            landed.name = uniqueName;
            response.renamed.push_back({file.name, uniqueName});

            // Clip names only polish the result: a failure there leaves the track as it is.
            step.clear();
            if (request.renameOption != RenameOption::noRename)
                co_await _renameClips(cleanName, uniqueName, request.renameOption == RenameOption::renameClipAndFile);
        } catch (const std::exception &error) {
            qCWarning(lcRepositories).noquote() << "Error in importAudioAdvanced: " + what(error);
            if (!step.isEmpty())
                landed.problem = reasonInWords(error, QStringLiteral("Pro Tools"), step);
        }
    }

    QStringList pairs;
    for (const RenamedTrack &pair : response.renamed)
        pairs.append(pair.oldName + QStringLiteral(" -> ") + pair.newName);
    qCDebug(lcRepositories).noquote() << "DEBUG: Final renamedTracks list: [" + pairs.join(QStringLiteral(", ")) + "]";
    co_return response;
}

TrackRef PtslAudioImporter::findAndRemoveMatchingTrack(TrackList &available, QString cleanName, AudioOperation operation)
{
    // For convertAudio, '"', '?' and '/' in the name are replaced with '_' before matching.
    if (operation == AudioOperation::convertAudio) {
        cleanName.replace(QLatin1Char('"'), QLatin1Char('_'));
        cleanName.replace(QLatin1Char('?'), QLatin1Char('_'));
        cleanName.replace(QLatin1Char('/'), QLatin1Char('_'));
    }
    // Three passes, each over the whole list, so a better kind of match wins even when it comes
    // later in the list. The first pass takes the name itself or the name plus ".N", such as
    // "Kick.2". The second takes names that end with it, optionally plus ".N". The third takes any
    // name that contains it.
    static const QRegularExpression numbered(QStringLiteral("^\\.[0-9]+$"));
    const QRegularExpression endPattern(QRegularExpression::escape(cleanName) + QStringLiteral("(\\.[0-9]+)?$"));

    auto take = [&](auto fits, const char *how) -> TrackRef {
        for (auto it = available.begin(); it != available.end(); ++it) {
            if (fits((*it)->name)) {
                TrackRef found = *it;
                available.erase(it);
                qCDebug(lcRepositories).noquote()
                    << QStringLiteral("DEBUG: Matched %1 to track %2 (%3)").arg(cleanName, found->name, QLatin1String(how));
                return found;
            }
        }
        return nullptr;
    };

    if (TrackRef found = take(
            [&](const QString &name) {
                return name.startsWith(cleanName) && (name.size() == cleanName.size() || numbered.match(name.mid(cleanName.size())).hasMatch());
            },
            "exact or numbered"))
        return found;
    // With an empty cleanName the first pass takes only a track named "" or one like ".3". This
    // pass then takes the first remaining track, since every name ends with the empty string.
    if (TrackRef found = take([&](const QString &name) { return name.endsWith(cleanName) || endPattern.match(name).hasMatch(); },
                              "suffix or end pattern"))
        return found;
    if (TrackRef found = take([&](const QString &name) { return name.contains(cleanName); }, "contains"))
        return found;
    qCDebug(lcRepositories).noquote() << "DEBUG: No track matches " + cleanName;
    return nullptr;
}

PtslAudioImporter::PtslAudioImporter(PtslSessionAdapter session)
    : _session(std::move(session))
{
}

// Errors are logged and swallowed, so the import goes on without the target selected.
QCoro::Task<> PtslAudioImporter::_selectTarget(QString trackName)
{
    try {
        co_await _session.connect();
        co_await _session.selectTracks(QStringList{trackName});
    } catch (const std::exception &error) {
        qCWarning(lcRepositories).noquote() << error.what();
    }
}

// connect is outside the try, so a connection failure reaches the caller. Only a failed read of
// the selected tracks gives an empty list.
QCoro::Task<TrackList> PtslAudioImporter::_newTracks()
{
    co_await _session.connect();
    try {
        co_return co_await _session.selectedTracks();
    } catch (const std::exception &error) {
        qCWarning(lcRepositories).noquote() << "Error getting selected tracks: " + QString::fromUtf8(error.what());
    }
    co_return TrackList{};
}

// Exceptions reach importAudioAdvanced, which reports them with the step "the rename". A false
// result means Pro Tools declined the rename.
QCoro::Task<bool> PtslAudioImporter::_renameTrack(QString currentName, QString newName)
{
    co_await _session.connect();
    co_return co_await _session.renameTargetTrack(currentName, newName);
}

// A clip rename error is only logged here, while a connect failure goes on to the caller.
QCoro::Task<> PtslAudioImporter::_renameClips(QString clipName, QString newName, bool renameFile)
{
    co_await _session.connect();
    try {
        co_await _session.renameTargetClip(clipName, newName, renameFile);
    } catch (const std::exception &error) {
        qCWarning(lcRepositories).noquote() << "Error renaming target clips: " + QString::fromUtf8(error.what());
    }
}

} // namespace cadro
