/*
 * Imports the session's audible tracks into Pro Tools through the scripting link, one request per
 * group, and reports what did and did not land. addTrackInBatch first drops silence tracks, then
 * skipLandedTracks asks the import ledger to leave out tracks already in the session, then the
 * routing folder inputs are read. The tracks are then split by class name, output route and
 * instrument type, and each group is sent with its colour, folder selection and rename and audio
 * options. Successful responses write the session's names back into the shared InstrumentNotifier
 * and record the landed names in the ledger under the session path. Failures go into an
 * ImportReport, which is returned or carried out by a thrown ImportIncomplete or ImportCutShort,
 * and landedTracks and tracksNotLanded read the same ledger afterwards.
 */
#include "daw/pro_tools/pro_tools_batch_import.h"

#include "core/app_container.h"
#include "core/import/import_audio_request.h"
#include "core/logging.h"
#include "core/string_functions.h"
#include "daw/daw_colors.h"
#include "daw/import_ledger.h"
#include "daw/import_report.h"
#include "daw/pro_tools/pro_tools_io_view.h"
#include "daw/pro_tools/ptsl_repository.h"
#include "daw/track_groups.h"
#include "link/ptsl_client.h"
#include "state/import_settings.h"
#include "state/providers.h"

#include <QMap>
#include <QSet>

#include <vector>

namespace cadro {

namespace {

// Fully opaque black in ARGB; proToolsColorName answers "None" for it.
constexpr Argb opaqueBlack = 0xFF000000;

// A setting this version does not know converts, as the first choice does.
AudioOperation audioOperationOf(const StoredChoice<ProToolsImportAudio> &setting)
{
    if (setting == ProToolsImportAudio::copy)
        return AudioOperation::copyAudio;
    if (setting == ProToolsImportAudio::add)
        return AudioOperation::addAudio;
    return AudioOperation::convertAudio;
}

RenameOption renameOptionOf(const StoredChoice<ProToolsClipRenaming> &setting)
{
    if (setting == ProToolsClipRenaming::renameClip)
        return RenameOption::renameClip;
    if (setting == ProToolsClipRenaming::renameClipAndFile)
        return RenameOption::renameClipAndFile;
    return RenameOption::noRename;
}

bool isSilence(const Instrument &track)
{
    // A track is silence only when its info object holds "is_silence" as the text "True". A
    // missing info, an info that is not an object, or a boolean true all count as audible.
    if (!track.info || !track.info->is_object())
        return false;
    const auto it = track.info->find("is_silence");
    return it != track.info->end() && it->is_string() && it->get<std::string>() == "True";
}

QString routeGroupName(const Instrument &track)
{
    // Tracks with no output route are grouped, and later looked up among the folder inputs, under
    // the name "default".
    return track.outputRoute ? track.outputRoute->getDisplayName() : QStringLiteral("default");
}

QString instrumentTypeOf(const Instrument &track)
{
    // Tracks with no instrument type form one group under the empty id.
    return track.instrumentType.value_or(QString());
}

// The routing folder the route feeds, else the route itself.
QString targetOf(const Json &folderInputs, const QString &routeName)
{
    // The first folder in the JSON object's iteration order whose input or own name matches wins.
    // An input that is not text counts as an empty name.
    for (const auto &[folder, input] : folderInputs.items()) {
        const QString folderName = fromStd(folder);
        const QString inputName = input.is_string() ? fromStd(input.get<std::string>()) : QString();
        // A folder named like the route is taken itself too: the import selects it by name.
        if (inputName == routeName || folderName == routeName)
            return folderName;
    }
    // With no match, the route name itself becomes the target, e.g. route "Bus 3" with no folder
    // fed by it selects "Bus 3".
    return routeName;
}

// Writes the names the session gave back into the import track list; answers the last new name placed.
std::optional<QString> applyRenames(InstrumentNotifier &notifier, const ImportAudioResponse &response)
{
    std::optional<QString> lastNamed;
    for (const RenamedTrack &pair : response.renamed) {
        const InstrumentList &tracks = *notifier.tracks;
        // Each pair goes to the first track whose cleaned field name or raw name equals the old
        // name, so with duplicate names only the first is renamed. Unmatched pairs are logged and
        // skipped, and lastNamed ends as the new name of the last matched pair, or empty if none
        // matched.
        const auto it = std::find_if(tracks.begin(), tracks.end(), [&](const InstrumentRef &track) {
            return cleanTrackName(track->fieldName()) == pair.oldName || track->name == pair.oldName;
        });
        if (it == tracks.end()) {
            qCWarning(lcDaw).noquote() << "DEBUG: WARNING! No matching instrument found for rename: " + pair.oldName
                                              + " -> " + pair.newName;
            continue;
        }
        const InstrumentRef track = *it;
        track->name = pair.newName;
        track->nameController->setText(pair.newName);
        notifier.updateInstrument(track);
        lastNamed = pair.newName;
    }
    return lastNamed;
}

QStringList namesOf(const InstrumentList &tracks)
{
    QStringList names;
    for (const InstrumentRef &track : tracks)
        names.append(track->fieldName());
    return names;
}

// Keeps what each file of a group that went in became: its name in the session, in the ledger
// and in the list, and what is not as asked, in the report.
void noteLanded(InstrumentNotifier &notifier, ImportLedger &ledger, const QString &session, const InstrumentList &group,
                const ImportAudioRequest &request, const ImportAudioResponse &response, ImportReport &report)
{
    std::vector<std::pair<InstrumentRef, QString>> landed;
    // Files are paired with tracks by position: the i-th landed file belongs to the i-th track
    // sent, because request.trackPaths was filled in group order. Extra entries on either side are
    // ignored, so a short response leaves the trailing tracks out of the ledger.
    for (size_t i = 0; i < response.landed.size() && i < group.size(); ++i)
        landed.emplace_back(group[i], response.landed[i].name);
    // The ledger is written under the names the session reported, before any list name is
    // corrected below.
    ledger.landed(session, landed);
    for (size_t i = 0; i < response.landed.size() && i < group.size(); ++i) {
        const LandedFile &file = response.landed[i];
        const InstrumentRef &track = group[i];
        if (file.problem.isEmpty())
            continue;
        // request.trackPaths has one entry per track of group, in the same order, so index i names
        // the same track here.
        report.notRenamed(request.trackPaths[i].name, file.name, file.problem);
        // The list shows the name the track really has.
        if (!file.name.isEmpty() && track->fieldName() != file.name) {
            track->name = file.name;
            track->nameController->setText(file.name);
            notifier.updateInstrument(track);
        }
    }
}

} // namespace

QString getInstrumentTypeNamebyId(AppContainer &container, const QString &id)
{
    // Searches every class's types in order, and the first type with a matching id wins. An id
    // that matches none, such as the empty id of untyped tracks, gives "Unknown", which
    // addTrackInBatch replaces with the id itself.
    const InstrumentClassNotifier &classes = container.read(instrumentProvider);
    for (const InstrumentClassRef &instrumentClass : *classes.instruments) {
        if (!instrumentClass->types)
            continue;
        for (const InstrumentTypeRef &type : *instrumentClass->types) {
            if (type->id == id)
                return type->name;
        }
    }
    return QStringLiteral("Unknown");
}

QString proToolsColorName(Argb color, const StoredChoice<ProToolsColorStyle> &colorCodeSettings)
{
    // The name is resolved in order: opaque black gives "None", an exact cell gives its name, a
    // colour in the Logic palette is carried over through its Logic number, and anything else
    // gives "1_1". The style then narrows the name: default colours keep only cell names, and
    // style none always answers "None". E.g. a colour missing from every table becomes "1_1" and
    // stays "1_1" under default colours.
    const auto &cells = proToolsColorCells();
    QString name;
    if (color == opaqueBlack) {
        name = QStringLiteral("None");
    } else if (const auto cell = cells.find(color); cell != cells.end()) {
        name = cell->second;
    } else {
        name = QStringLiteral("1_1");
        const auto &logicNumbers = logicColorNumbers();
        if (const auto number = logicNumbers.find(color); number != logicNumbers.end()) {
            const auto &logicToProTools = logicColorsToProTools();
            if (const auto fromLogic = logicToProTools.find(number->second); fromLogic != logicToProTools.end())
                name = fromLogic->second;
        }
    }

    if (colorCodeSettings == ProToolsColorStyle::defaultColors) {
        // Black keeps "None": it has no cell of its own.
        if (name.contains(QLatin1Char('_'))) {
            const auto cell = cells.find(color);
            name = cell != cells.end() ? cell->second : QStringLiteral("1_1");
        }
    } else if (colorCodeSettings == ProToolsColorStyle::none) {
        name = QStringLiteral("None");
    }
    return name;
}

QCoro::Task<ImportReport> createCommandBatch(AppContainer &container)
{
    // The class names and both import settings are read from the live model at the time of the
    // call.
    const QStringList classNames = container.read(instrumentProvider).importClassNames();
    const InstrumentNotifier &settings = container.read(instrumentNotifierProvider);
    co_return co_await addTrackInBatch(container, classNames, settings.importSettings, settings.clipRenameSettings);
}

InstrumentList landedTracks(AppContainer &container)
{
    const ImportLedger &ledger = container.read(importLedgerProvider);
    const QString session = container.read(sessionInfoProvider).sessionPath;
    InstrumentList landed;
    for (const InstrumentRef &track : *container.read(instrumentNotifierProvider).tracks) {
        // A track counts as landed only if it is audible and the ledger holds a landed name for it
        // under the currently open session path. An empty landed name still counts.
        if (!isSilence(*track) && ledger.landedAs(session, *track))
            landed.push_back(track);
    }
    return landed;
}

QStringList tracksNotLanded(AppContainer &container)
{
    const InstrumentList landed = landedTracks(container);
    InstrumentList missing;
    for (const InstrumentRef &track : *container.read(instrumentNotifierProvider).tracks) {
        // Tracks are compared by pointer, not by name, so two tracks with equal names are judged
        // separately. Silence tracks are in neither list.
        if (!isSilence(*track) && std::find(landed.begin(), landed.end(), track) == landed.end())
            missing.push_back(track);
    }
    return namesOf(missing);
}

namespace {

// The tracks that are not in the session yet; those that an unfinished run of them landed there
// take the name they have there and are named as kept out.
QCoro::Task<InstrumentList> skipLandedTracks(AppContainer &container, InstrumentList tracks)
{
    InstrumentNotifier &notifier = container.read(instrumentNotifierProvider);
    ImportLedger &ledger = container.read(importLedgerProvider);
    const SessionInfoNotifier &open = container.read(sessionInfoProvider);
    const QString session = open.sessionPath;
    // begin runs before the holdsAny check, so it is called even when the session has nothing
    // recorded.
    ledger.begin(session, open.sessionName, Daw::ProTools, tracks);
    InstrumentList pending;
    // With nothing recorded for this session, every track is pending and the session is not
    // queried.
    if (!ledger.holdsAny(session))
        co_return tracks;

    // A track the user took out of the session since is imported again.
    std::optional<QSet<QString>> present;
    // If the session cannot be read, present stays empty. The test below then goes by the ledger
    // alone, and every recorded track stays out.
    try {
        PTSLRepository repository(std::make_shared<PtslClient>());
        QSet<QString> names;
        for (const TrackRef &track : co_await repository.getAllTracks())
            names.insert(track->name);
        present = std::move(names);
    } catch (const std::exception &error) {
        qCWarning(lcDaw).noquote() << "Cannot read the session's tracks, the tracks imported before stay out: " + what(error);
    }
    InstrumentList gone;
    for (const InstrumentRef &track : tracks) {
        const std::optional<QString> landedAs = ledger.landedAs(session, *track);
        // A track is imported again when it has no landed name, or when the session was read, its
        // landed name is not empty and no session track now carries it. E.g. a track landed as
        // "Kick 2" while the session lists only "Kick" becomes pending, and its ledger entry is
        // dropped through gone.
        if (!landedAs || (present && !landedAs->isEmpty() && !present->contains(*landedAs))) {
            if (landedAs)
                gone.push_back(track);
            pending.push_back(track);
            continue;
        }
        // An empty landed name counts as landed but never renames the track.
        if (!landedAs->isEmpty() && track->fieldName() != *landedAs) {
            track->name = *landedAs;
            track->nameController->setText(*landedAs);
            notifier.updateInstrument(track);
        }
        qCInfo(lcDaw).noquote() << QStringLiteral("Already in the session, not imported again: %1").arg(track->fieldName());
        ledger.skipped(track->fieldName());
    }
    // Only tracks that had a landed name are forgotten. Pending tracks that never landed are not
    // in gone.
    ledger.forget(session, gone);
    co_return pending;
}

// The reason given in the report for tracks whose type matches none of the class names.
const QString notAClassImported = QStringLiteral("their category is none of those Cadro imports");

// The tracks of `withClass` that have not landed and are not reported yet.
QStringList notLandedYet(const ImportLedger &ledger, const QString &session, const InstrumentList &withClass,
                         const ImportReport &report)
{
    const QStringList reported = report.tracksNotImported();
    InstrumentList left;
    for (const InstrumentRef &track : withClass) {
        // A track is left only if its name is not already reported and the ledger has no landed
        // name for it, so the timeout path reports no track twice.
        if (!reported.contains(track->fieldName()) && !ledger.landedAs(session, *track))
            left.push_back(track);
    }
    return namesOf(left);
}

} // namespace

QCoro::Task<ImportReport> addTrackInBatch(AppContainer &container, QStringList classNames,
                                          StoredChoice<ProToolsImportAudio> importSetting,
                                          StoredChoice<ProToolsClipRenaming> clipRenameSetting)
{
    InstrumentNotifier &notifier = container.read(instrumentNotifierProvider);
    const RouteOutputNotifier &routes = container.read(routeOutputProvider);
    ImportLedger &ledger = container.read(importLedgerProvider);
    const QString session = container.read(sessionInfoProvider).sessionPath;
    const AudioOperation audioOperation = audioOperationOf(importSetting);
    const RenameOption renameOption = renameOptionOf(clipRenameSetting);
    // Tracks are placed into folders only when routing is on and moving tracks is allowed.
    // Otherwise no output route is set, no track is selected and lastImported stays empty.
    const bool intoFolders = routes.routing && routes.moveTracks;
    ImportReport report;

    InstrumentList audible;
    for (const InstrumentRef &track : *notifier.tracks) {
        if (!isSilence(*track))
            audible.push_back(track);
    }
    // Only audible tracks reach the ledger check, so silence tracks are never imported or
    // reported.
    const InstrumentList pending = co_await skipLandedTracks(container, audible);

    Json folderInputs;
    // The folders are opened only when tracks will be moved into them. The folder inputs are read
    // in both cases, because targetOf uses them.
    try {
        if (intoFolders)
            co_await openAllProtoolsRoutingFolders();
        folderInputs = co_await getProtoolsFolderInputs();
    } catch (const std::exception &error) {
        // Without the folders no group knows where it goes: none is imported.
        report.notImported(namesOf(pending),
                           reasonInWords(error, QStringLiteral("Pro Tools"), QStringLiteral("reading the routing folders")));
        // ImportIncomplete carries the report, with every pending track in it, to the caller; no
        // request was sent to Pro Tools.
        throw ImportIncomplete(std::move(report), what(error));
    }

    InstrumentList withClass;
    InstrumentList classless;
    // Class names match case-insensitively. A track whose type matches none goes to classless and
    // is reported at the end.
    for (const InstrumentRef &track : pending)
        (classNames.contains(track->type, Qt::CaseInsensitive) ? withClass : classless).push_back(track);

    PTSLRepository repository(std::make_shared<PtslClient>());
    QMap<QString, QString> lastImported;

    // Classes are processed in classNames order, then by route, then by type, and each innermost
    // group becomes one import request.
    for (const QString &className : classNames) {
        InstrumentList classTracks;
        for (const InstrumentRef &track : withClass) {
            if (track->type.compare(className, Qt::CaseInsensitive) == 0)
                classTracks.push_back(track);
        }
        if (classTracks.empty())
            continue;

        for (const auto &[routeName, routeTracks] : groupTracksBy<QString>(classTracks, routeGroupName)) {
            for (const auto &[typeId, typeTracks] : groupTracksBy<QString>(routeTracks, instrumentTypeOf)) {
                const QString typeName = getInstrumentTypeNamebyId(container, typeId);
                const QString groupName = typeName == QLatin1String("Unknown") ? typeId : typeName;

                ImportAudioRequest request;
                for (const InstrumentRef &track : typeTracks) {
                    request.trackPaths.push_back(
                        {track->file ? track->file->path : QString(), track->oldName, cleanTrackName(track->fieldName())});
                    // The request carries one colour, and each track overwrites it, so the group
                    // takes the colour of its last track.
                    request.color = proToolsColorName(track->color, notifier.colorCodeSettings);
                }

                const QString target = targetOf(folderInputs, routeName);
                QString selection;
                // The first group for a folder selects the folder itself. Later groups for that
                // folder select the last track imported there, e.g. once "Vln 1" lands in
                // "Strings", the next group for "Strings" selects "Vln 1".
                if (!lastImported.contains(target)) {
                    selection = target;
                    qCDebug(lcDaw).noquote() << "DEBUG: First use of routing folder \"" + target + "\", selecting folder";
                } else {
                    selection = lastImported.value(target);
                    qCDebug(lcDaw).noquote()
                        << "DEBUG: Selecting last imported track \"" + selection + "\" in \"" + target + "\"";
                }
                if (intoFolders)
                    request.outputRoute = selection;
                request.keepFilename = notifier.trackRenameSettings == TrackRenaming::keepFilename;
                request.selectTrack = intoFolders;
                request.renameOption = renameOption;
                request.audioOperation = audioOperation;

                try {
                    const ImportAudioResponse response = co_await repository.importAudioAdvanced(request);
                    qCDebug(lcDaw).noquote() << QStringLiteral("DEBUG: Import response - success: %1, renamed count: %2")
                                                   .arg(response.success ? QStringLiteral("true") : QStringLiteral("false"))
                                                   .arg(response.renamed.size());
                    // A response with success false reports the whole group as not imported, but
                    // the batch goes on.
                    if (response.success) {
                        const std::optional<QString> lastNamed = applyRenames(notifier, response);
                        // lastImported changes only when tracks go into folders and a rename was
                        // matched, so a group with no renames leaves the previous selection.
                        if (intoFolders && lastNamed)
                            lastImported.insert(target, *lastNamed);
                        noteLanded(notifier, ledger, session, typeTracks, request, response, report);
                    } else {
                        const QString error = response.error.value_or(QString());
                        qCWarning(lcDaw).noquote() << "Import failed for " + groupName + ": " + error;
                        report.notImported(namesOf(typeTracks), reasonInWords(std::runtime_error(error.toStdString()),
                                                                              QStringLiteral("Pro Tools"), QStringLiteral("the import")));
                    }
                } catch (const PtslDeadlineExceeded &error) {
                    // Pro Tools does not answer: each group left, and each step after the import,
                    // would wait as long again.
                    qCWarning(lcDaw).noquote() << "Error importing " + groupName + ": " + QString::fromUtf8(error.what());
                    // This ends the whole batch. Every class track not yet landed and not yet
                    // reported, including this group and every group not reached, gets the timeout
                    // reason, the classless tracks get theirs, and ImportCutShort carries the
                    // report out.
                    report.notImported(notLandedYet(ledger, session, withClass, report),
                                       reasonInWords(error, QStringLiteral("Pro Tools"), QStringLiteral("the import")));
                    report.notImported(namesOf(classless), notAClassImported);
                    throw ImportCutShort(std::move(report), what(error));
                } catch (const std::exception &error) {
                    qCWarning(lcDaw).noquote() << "Error importing " + groupName + ": " + QString::fromUtf8(error.what());
                    // Any other failure affects only this group, and later groups are still tried.
                    report.notImported(namesOf(typeTracks), reasonInWords(error, QStringLiteral("Pro Tools"), QStringLiteral("the import")));
                }
            }
        }
    }

    // On a normal finish the classless tracks are reported here; the timeout path reports them
    // itself before throwing.
    report.notImported(namesOf(classless), notAClassImported);
    co_return report;
}

} // namespace cadro
