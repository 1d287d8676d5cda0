#include "daw/pro_tools/ptsl_repository.h"

#include "core/async.h"
#include "core/in_flight_limit.h"
#include "core/logging.h"
#include "daw/local_server_repository.h"
#include "daw/pro_tools/pro_tools_ui_script.h"
#include "daw/pro_tools/pro_tools_windows.h"
#include "link/ptsl_client.h"
#include "platform/apple_script.h"

#include <QHash>
#include <QRegularExpression>

#include <chrono>
#include <optional>

namespace cadro {

using namespace std::chrono_literals;

namespace {

QString operationText(AudioOperation operation)
{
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
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

int cellNumber(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 1;
}

// The companion clicks at (xExpression, yExpression), both AppleScript expressions.
QString companionClick(const QString &xExpression, const QString &yExpression)
{
    const QString address = companionServerAddress(QStringLiteral("127.0.0.1")) + QStringLiteral("/click_at?x=");
    return QStringLiteral("do shell script \"curl -s \" & quoted form of (%1 & (%2) & \"&y=\" & (%3))")
        .arg(appleScriptString(address), xExpression, yExpression);
}

QString cellScript(int row, int column)
{
    // The palette's cells are 23 by 17 points, the first one 20 by 65 points from its corner.
    const int xOffset = 20 + 23 * (column - 1);
    const int yOffset = 65 + 17 * (row - 1);
    const QString body = QStringLiteral("\t\tif not (exists window \"Color Palette\") then\n\t\t\tclick ")
                         + proToolsMenuItem(QStringLiteral("Window"), QStringLiteral("Color Palette"))
                         + QStringLiteral("\n\t\tend if\n"
                                          "\t\tdelay 0.1\n"
                                          "\t\ttry\n"
                                          "\t\t\tclick UI element %1 of row %2 of table \"Color Palette View\" of window \"Color Palette\"\n"
                                          "\t\ton error\n"
                                          "\t\t\tset {paletteX, paletteY} to position of window \"Color Palette\"\n"
                                          "\t\t\t%3\n"
                                          "\t\tend try\n")
                               .arg(column)
                               .arg(row)
                               .arg(companionClick(QStringLiteral("paletteX + %1").arg(xOffset),
                                                   QStringLiteral("paletteY + %1").arg(yOffset)));
    return proToolsUiScript(body, true);
}

QString noneButtonScript()
{
    const QString body = QStringLiteral("\t\trepeat with paletteWindow in (every window whose title contains \"Color Palette\")\n"
                                        "\t\t\tset {windowX, windowY} to position of paletteWindow\n"
                                        "\t\t\tset {windowWidth, windowHeight} to size of paletteWindow\n"
                                        "\t\t\t%1\n"
                                        "\t\tend repeat\n")
                             .arg(companionClick(QStringLiteral("windowX + windowWidth - 40"), QStringLiteral("windowY + 40")));
    return proToolsUiScript(body);
}

// Both palette scripts may click through the companion.
QCoro::Task<> runColorScript(QString script)
{
    const auto turn = co_await companionRequestLimit().acquire();
    const ScriptResult result = co_await AppleScriptRunner().run(std::move(script));
    if (!result.succeeded())
        qCWarning(lcRepositories).noquote() << "AppleScript error: " + result.log;
}

} // namespace

QCoro::Task<ImportAudioResponse> PTSLRepository::importAudioAdvanced(ImportAudioRequest request)
{
    co_await _connect();
    qCInfo(lcRepositories).noquote()
        << QStringLiteral("DEBUG: Starting importAudioAdvanced with %1 tracks").arg(request.trackPaths.size());
    for (const TrackImportData &file : request.trackPaths)
        qCInfo(lcRepositories).noquote() << QStringLiteral("DEBUG: Track: %1 (%2) -> %3").arg(file.path, file.fileName, file.name);

    ImportAudioResponse response;
    try {
        if (request.selectTrack && request.outputRoute && !request.outputRoute->isEmpty()) {
            qCInfo(lcRepositories).noquote() << "Selecting track: " + *request.outputRoute;
            co_await selectTracksString(*request.outputRoute);
        } else {
            co_await _client->selectTracks({});
        }
        co_await delay(100ms);

        QStringList paths;
        for (const TrackImportData &file : request.trackPaths)
            paths.append(file.path);
        const Json imported = co_await _client->importAudioAsTrack(paths, operationText(request.audioOperation));
        qCInfo(lcRepositories).noquote() << "Import result: " + fromStd(imported.dump());

        // Pro Tools leaves the imported tracks selected.
        const TrackList newTracks = co_await getSelectedTracks();
        co_await delay(100ms);
        co_await _applyColorToSelectedTracks(request.color);

        TrackList available = newTracks;
        // The session's names are read once, on the first match, and then kept current from this
        // group's own renames: nothing else changes the session while the group is imported.
        std::optional<QHash<QString, qsizetype>> sessionNames;
        for (const TrackImportData &file : request.trackPaths) {
            const QString cleanName = withoutExtension(file.fileName);
            const TrackRef match = _findAndRemoveMatchingTrack(available, cleanName, request.audioOperation);
            if (!match) {
                qCWarning(lcRepositories).noquote() << "DEBUG: WARNING! No matching track found for fileName: " + cleanName;
                continue;
            }

            if (!sessionNames) {
                sessionNames.emplace();
                for (const TrackRef &track : tracksFromReply(co_await _client->getAllTracks(), false, true))
                    ++(*sessionNames)[track->name];
            }
            QHash<QString, qsizetype> &names = *sessionNames;
            qsizetype carriers = names.value(file.name);
            if (match->name == file.name)
                --carriers;
            const QString uniqueName =
                carriers > 0 ? PtslClient::uniqueTrackName(
                                   file.name, [&](const QString &name) { return !name.isEmpty() && names.value(name) > 0; })
                             : file.name;
            qCInfo(lcRepositories).noquote()
                << QStringLiteral("DEBUG: Generated unique name - desired: %1, final: %2").arg(file.name, uniqueName);

            if (match->name == uniqueName)
                qCInfo(lcRepositories).noquote() << "DEBUG: No renaming needed - track already has correct name: " + uniqueName;
            else if (co_await renameTargetTrack(match->name, uniqueName)) {
                if (--names[match->name] <= 0)
                    names.remove(match->name);
                ++names[uniqueName];
            }
            response.renamed.push_back({file.name, uniqueName});

            if (request.renameOption != RenameOption::noRename)
                co_await remaneTargetClips(cleanName, uniqueName, request.renameOption == RenameOption::renameClipAndFile);
        }

        QStringList pairs;
        for (const RenamedTrack &pair : response.renamed)
            pairs.append(pair.oldName + QStringLiteral(" -> ") + pair.newName);
        qCInfo(lcRepositories).noquote() << "DEBUG: Final renamedTracks list: [" + pairs.join(QStringLiteral(", ")) + "]";
        response.success = true;
    } catch (const std::exception &error) {
        qCWarning(lcRepositories).noquote() << "Error in importAudioAdvanced: " + what(error);
        response.success = false;
        response.error = what(error);
    }
    co_return response;
}

TrackRef PTSLRepository::_findAndRemoveMatchingTrack(TrackList &available, QString cleanName, AudioOperation operation)
{
    if (operation == AudioOperation::convertAudio) {
        cleanName.replace(QLatin1Char('"'), QLatin1Char('_'));
        cleanName.replace(QLatin1Char('?'), QLatin1Char('_'));
        cleanName.replace(QLatin1Char('/'), QLatin1Char('_'));
    }
    static const QRegularExpression numbered(QStringLiteral("^\\.[0-9]+$"));
    const QRegularExpression endPattern(QRegularExpression::escape(cleanName) + QStringLiteral("(\\.[0-9]+)?$"));

    auto take = [&](auto fits, const char *how) -> TrackRef {
        for (auto it = available.begin(); it != available.end(); ++it) {
            if (fits((*it)->name)) {
                TrackRef found = *it;
                available.erase(it);
                qCInfo(lcRepositories).noquote()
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
    if (TrackRef found = take([&](const QString &name) { return name.endsWith(cleanName) || endPattern.match(name).hasMatch(); },
                              "suffix or end pattern"))
        return found;
    if (TrackRef found = take([&](const QString &name) { return name.contains(cleanName); }, "contains"))
        return found;
    qCInfo(lcRepositories).noquote() << "DEBUG: No track matches " + cleanName;
    return nullptr;
}

QCoro::Task<> PTSLRepository::_applyColorToSelectedTracks(QString color)
{
    if (color == QLatin1String("None")) {
        co_await _setColorToNone();
        co_return;
    }
    const QStringList parts = color.split(QLatin1Char('_'));
    if (parts.size() == 2)
        co_await _colorTracks(parts[0], parts[1]);
}

QCoro::Task<> PTSLRepository::_colorTracks(QString row, QString column)
{
    bool failed = false;
    try {
        co_await _openColorPalette();
        co_await delay(100ms);
        co_await _clickColorPalettePosition(row, column);
        co_await _closeColorPalette();
    } catch (const std::exception &error) {
        qCWarning(lcRepositories).noquote() << "Error applying color: " + what(error);
        failed = true;
    }
    if (failed) {
        try {
            co_await _closeColorPalette();
        } catch (const std::exception &error) {
            qCWarning(lcRepositories).noquote() << "Error applying color: " + what(error);
        }
    }
}

QCoro::Task<> PTSLRepository::_setColorToNone()
{
    bool failed = false;
    try {
        co_await _openColorPalette();
        co_await delay(100ms);
        co_await _clickNoneButton();
        co_await _closeColorPalette();
    } catch (const std::exception &error) {
        qCWarning(lcRepositories).noquote() << "Error setting color to none: " + what(error);
        failed = true;
    }
    if (failed) {
        try {
            co_await _closeColorPalette();
        } catch (const std::exception &error) {
            qCWarning(lcRepositories).noquote() << "Error setting color to none: " + what(error);
        }
    }
}

QCoro::Task<> PTSLRepository::_openColorPalette()
{
    co_await openColorPalette();
}

QCoro::Task<> PTSLRepository::_closeColorPalette()
{
    co_await closeProToolsColorPalette();
}

QCoro::Task<> PTSLRepository::_clickColorPalettePosition(QString row, QString column)
{
    co_await runColorScript(cellScript(cellNumber(row), cellNumber(column)));
}

QCoro::Task<> PTSLRepository::_clickNoneButton()
{
    co_await runColorScript(noneButtonScript());
}

} // namespace cadro
