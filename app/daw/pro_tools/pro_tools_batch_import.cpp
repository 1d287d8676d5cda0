#include "daw/pro_tools/pro_tools_batch_import.h"

#include "core/app_container.h"
#include "core/import/import_audio_request.h"
#include "core/logging.h"
#include "daw/daw_colors.h"
#include "daw/pro_tools/pro_tools_io_view.h"
#include "daw/pro_tools/ptsl_repository.h"
#include "daw/track_groups.h"
#include "link/ptsl_client.h"
#include "state/providers.h"

#include <QMap>

#include <vector>

namespace cadro {

namespace {

constexpr Argb opaqueBlack = 0xFF000000;

AudioOperation audioOperationOf(const QString &code)
{
    if (code == QLatin1String("2"))
        return AudioOperation::copyAudio;
    if (code == QLatin1String("3"))
        return AudioOperation::addAudio;
    return AudioOperation::convertAudio;
}

RenameOption renameOptionOf(const QString &code)
{
    if (code == QLatin1String("2"))
        return RenameOption::renameClip;
    if (code == QLatin1String("3"))
        return RenameOption::renameClipAndFile;
    return RenameOption::noRename;
}

bool isSilence(const Instrument &track)
{
    if (!track.info || !track.info->is_object())
        return false;
    const auto it = track.info->find("is_silence");
    return it != track.info->end() && it->is_string() && it->get<std::string>() == "True";
}

QString routeGroupName(const Instrument &track)
{
    return track.outputRoute ? track.outputRoute->getDisplayName() : QStringLiteral("default");
}

QString instrumentTypeOf(const Instrument &track)
{
    return track.instrumentType.value_or(QString());
}

// The routing folder the route feeds, else the route itself.
QString targetOf(const Json &folderInputs, const QString &routeName)
{
    for (const auto &[folder, input] : folderInputs.items()) {
        const QString folderName = fromStd(folder);
        const QString inputName = input.is_string() ? fromStd(input.get<std::string>()) : QString();
        // A folder named like the route is taken itself too: the import selects it by name.
        if (inputName == routeName || folderName == routeName)
            return folderName;
    }
    return routeName;
}

// Writes the names the session gave back into the import track list; answers the last new name placed.
std::optional<QString> applyRenames(InstrumentNotifier &notifier, const ImportAudioResponse &response)
{
    std::optional<QString> lastNamed;
    for (const RenamedTrack &pair : response.renamed) {
        const InstrumentList &tracks = *notifier.tracks;
        const auto it = std::find_if(tracks.begin(), tracks.end(), [&](const InstrumentRef &track) {
            return track->fieldName() == pair.oldName || track->name == pair.oldName;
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

} // namespace

QString getInstrumentTypeNamebyId(AppContainer &container, const QString &id)
{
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

QString proToolsColorName(Argb color, const QString &colorCodeSettings)
{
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

    if (colorCodeSettings == QLatin1String("Default")) {
        // Black keeps "None": it has no cell of its own.
        if (name.contains(QLatin1Char('_'))) {
            const auto cell = cells.find(color);
            name = cell != cells.end() ? cell->second : QStringLiteral("1_1");
        }
    } else if (colorCodeSettings == QLatin1String("None")) {
        name = QStringLiteral("None");
    }
    return name;
}

QCoro::Task<> createCommandBatch(AppContainer &container)
{
    const QStringList classNames = container.read(instrumentProvider).importClassNames();
    const InstrumentNotifier &settings = container.read(instrumentNotifierProvider);
    co_await addTrackInBatch(container, classNames, settings.importSettings, settings.clipRenameSettings);
}

QCoro::Task<> addTrackInBatch(AppContainer &container, QStringList classNames, QString importSetting,
                              QString clipRenameSetting)
{
    InstrumentNotifier &notifier = container.read(instrumentNotifierProvider);
    const RouteOutputNotifier &routes = container.read(routeOutputProvider);
    const AudioOperation audioOperation = audioOperationOf(importSetting);
    const RenameOption renameOption = renameOptionOf(clipRenameSetting);
    const bool intoFolders = routes.routing && routes.moveTracks;

    if (intoFolders)
        co_await openAllProtoolsRoutingFolders();
    const Json folderInputs = co_await getProtoolsFolderInputs();

    PTSLRepository repository(std::make_shared<PtslClient>(), container);
    QMap<QString, QString> lastImported;

    for (const QString &className : classNames) {
        InstrumentList classTracks;
        for (const InstrumentRef &track : *notifier.tracks) {
            if (track->type.compare(className, Qt::CaseInsensitive) == 0 && !isSilence(*track))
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
                    request.trackPaths.push_back({track->file ? track->file->path : QString(), track->oldName, track->fieldName()});
                    request.color = proToolsColorName(track->color, notifier.colorCodeSettings);
                }

                const QString target = targetOf(folderInputs, routeName);
                QString selection;
                if (!lastImported.contains(target)) {
                    selection = target;
                    qCInfo(lcDaw).noquote() << "DEBUG: First use of routing folder \"" + target + "\", selecting folder";
                } else {
                    selection = lastImported.value(target);
                    qCInfo(lcDaw).noquote()
                        << "DEBUG: Selecting last imported track \"" + selection + "\" in \"" + target + "\"";
                }
                if (intoFolders)
                    request.outputRoute = selection;
                request.keepFilename = notifier.trackRenameSettings == QLatin1String("2");
                request.selectTrack = intoFolders;
                request.renameOption = renameOption;
                request.audioOperation = audioOperation;

                try {
                    const ImportAudioResponse response = co_await repository.importAudioAdvanced(request);
                    qCInfo(lcDaw).noquote() << QStringLiteral("DEBUG: Import response - success: %1, renamed count: %2")
                                                   .arg(response.success ? QStringLiteral("true") : QStringLiteral("false"))
                                                   .arg(response.renamed.size());
                    if (response.success) {
                        const std::optional<QString> lastNamed = applyRenames(notifier, response);
                        if (intoFolders && lastNamed)
                            lastImported.insert(target, *lastNamed);
                    } else {
                        qCWarning(lcDaw).noquote() << "Import failed for " + groupName + ": " + response.error.value_or(QString());
                    }
                } catch (const std::exception &error) {
                    qCWarning(lcDaw).noquote() << "Error importing " + groupName + ": " + QString::fromUtf8(error.what());
                }
            }
        }
    }
}

} // namespace cadro
