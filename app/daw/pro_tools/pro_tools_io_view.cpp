/*
 * Reads routing-folder inputs and track inputs and outputs from Pro Tools' Edit window by running
 * AppleScript UI scripts and parsing their logs. Each script shows the I/O view and collects the
 * header groups whose titles end in a suffix. It then logs a list of titles followed by one or two
 * lists of pop-up values, separated by marker lines. The parsers split the log at the marker and
 * pair items by position, so the nth title belongs to the nth value. The tracks read first opens
 * every routing folder through PTSL, since closed folders hide their tracks' headers.
 */
#include "daw/pro_tools/pro_tools_io_view.h"

#include "daw/pro_tools/pro_tools_ui_script.h"
#include "daw/pro_tools/ptsl_repository.h"
#include "link/ptsl_client.h"
#include "platform/apple_script.h"

#include <QHash>

#include <stdexcept>

namespace cadro {

namespace {

// Suffixes the header groups carry after the track name; they select the groups and are removed to
// get the name back.
const QString folderSuffix = QStringLiteral(" - Routing Folder Track ");
const QString audioSuffix = QStringLiteral(" - Audio Track ");
const QString auxSuffix = QStringLiteral(" - Aux Track ");

// Shows the I/O view when it is hidden, then finds the Edit window as `editWindow`.
const QString showIoView = QStringLiteral(R"(		set ioItem to menu item "I/O" of menu 1 of menu item "Edit Window Views" of menu "View" of menu bar item "View" of menu bar 1
		if value of attribute "AXMenuItemMarkChar" of ioItem is not "✓" then
			click ioItem
		end if
		set editWindow to first window whose title contains "Edit: "
)");

// Logs `expression` of each group in `groups` as one list.
QString logEach(const QString &groups, const QString &expression)
{
    // Collecting into one list and logging it once yields one comma-separated log entry, which the
    // parsers split on ','.
    return QStringLiteral(R"(		set loggedItems to {}
		repeat with aGroup in %1
			set end of loggedItems to %2
		end repeat
		log loggedItems
)")
        .arg(groups, expression);
}

QString logMarker()
{
    // Quoted through appleScriptString so it is logged as a literal line between two lists.
    return QStringLiteral("\t\tlog %1\n").arg(appleScriptString(QString::fromLatin1(ioViewMarker)));
}

QString folderInputsScript()
{
    // Logs two lists: the folder titles, then the value of each folder's first Audio IO pop-up,
    // read as its input.
    return proToolsUiScript(showIoView
                            + QStringLiteral("\t\tset trackGroups to (every group of editWindow whose title ends with %1)\n")
                                  .arg(appleScriptString(folderSuffix))
                            + logEach(QStringLiteral("trackGroups"), QStringLiteral("title of aGroup")) + logMarker()
                            + logEach(QStringLiteral("trackGroups"),
                                      QStringLiteral("value of pop up button 1 of group \"Audio IO\" of aGroup")));
}

QString inputsAndOutputsScript()
{
    // Logs three lists over folder, audio and aux headers: titles, input pop-up titles, then
    // output pop-up values.
    return proToolsUiScript(
        showIoView
        + QStringLiteral("\t\tset trackGroups to (every group of editWindow whose title ends with %1 or title ends with %2 or title ends with %3)\n")
              .arg(appleScriptString(folderSuffix), appleScriptString(audioSuffix), appleScriptString(auxSuffix))
        + logEach(QStringLiteral("trackGroups"), QStringLiteral("title of aGroup")) + logMarker()
        + logEach(QStringLiteral("trackGroups"), QStringLiteral("title of pop up button 1 of group \"Audio IO\" of aGroup"))
        + logMarker()
        + logEach(QStringLiteral("trackGroups"), QStringLiteral("value of pop up button 2 of group \"Audio IO\" of aGroup")));
}

// A failed script is an error here, not an empty view: its log is no list of the window's tracks.
void throwIfFailed(const ScriptResult &result)
{
    if (result.succeeded())
        return;
    const QString error = result.log.trimmed();
    // With an empty log the exit code is the only clue, so it becomes the message.
    throw std::runtime_error(error.isEmpty() ? QStringLiteral("osascript exited with code %1").arg(result.exitCode).toStdString()
                                             : error.toStdString());
}

// Drops the blank that follows the ", " between two items.
QString withoutLeadingBlank(QString text)
{
    if (text.startsWith(QLatin1Char(' ')))
        text.remove(0, 1);
    return text;
}

} // namespace

Json folderInputsFromLog(const QString &log)
{
    // With one marker logged, the log splits into the titles part and the inputs part, plus any
    // trailing text after a further marker.
    const QStringList parts = log.split(QString::fromLatin1(ioViewMarker));
    if (parts.size() < 2)
        throw std::runtime_error(QStringLiteral("The I/O view script logged %1 of 2 lists").arg(parts.size()).toStdString());
    // Split on ',' alone, so items after the first keep the blank that withoutLeadingBlank removes
    // later.
    const QStringList titles = parts[0].split(QLatin1Char(','));
    const QStringList inputs = parts[1].split(QLatin1Char(','));

    Json folders = Json::object();
    for (qsizetype i = 0; i < titles.size(); ++i) {
        QString title = titles[i];
        title.remove(QLatin1Char('\n'));
        // Non-folder titles are skipped, but i keeps counting, so positions stay paired with the
        // inputs list.
        if (!title.contains(folderSuffix))
            continue;
        // For example, " Drums - Routing Folder Track " becomes " Drums", and then "Drums" once
        // past the first item.
        QString name = title.remove(folderSuffix);
        if (i >= inputs.size())
            throw std::runtime_error(QStringLiteral("No input for the routing folder \"%1\"").arg(name.trimmed()).toStdString());
        QString input = inputs[i];
        input.remove(QLatin1Char('\n'));
        // The first item has no ", " before it, so only later items lose a blank.
        if (i > 0) {
            name = withoutLeadingBlank(name);
            input = withoutLeadingBlank(input);
        }
        folders[name.toStdString()] = input.toStdString();
    }

    // Counts each input across folders: with Drums and Bass on Bus 1 and Keys on Bus 2, Bus 1
    // counts 2, so only Keys is kept.
    QHash<QString, int> uses;
    for (const auto &[name, input] : folders.items())
        ++uses[QString::fromStdString(input.get<std::string>())];
    Json unique = Json::object();
    for (const auto &[name, input] : folders.items()) {
        if (uses.value(QString::fromStdString(input.get<std::string>())) == 1)
            unique[name] = input;
    }
    return unique;
}

void setInputsAndOutputsFromLog(const QString &log, const TrackList &tracks)
{
    const QStringList parts = log.split(QString::fromLatin1(ioViewMarker));
    if (parts.size() < 3)
        throw std::runtime_error(QStringLiteral("The I/O view script logged %1 of 3 lists").arg(parts.size()).toStdString());

    QStringList titles = parts[0].split(QLatin1Char(','));
    for (QString &title : titles)
        title = title.remove(folderSuffix).remove(audioSuffix).remove(auxSuffix).trimmed();
    QStringList inputs = parts[1].split(QLatin1Char(','));
    for (QString &input : inputs)
        input = input.trimmed().remove(QStringLiteral("Audio Input Path selector\n")).remove(QLatin1Char('"'));
    QStringList outputs = parts[2].split(QLatin1Char(','));
    for (QString &output : outputs)
        output = output.trimmed();

    for (const TrackRef &track : tracks) {
        // indexOf answers the first header with that name, so a duplicate name takes the first
        // header's values.
        const qsizetype position = titles.indexOf(track->name);
        if (position < 0)
            continue;
        if (position >= inputs.size() || position >= outputs.size())
            throw std::runtime_error(QStringLiteral("No input or output for the track \"%1\"").arg(track->name).toStdString());
        // One position indexes all three lists, which relies on the script walking the same groups
        // in the same order for each list.
        track->output = outputs[position];
        track->input = inputs[position];
    }
}

QCoro::Task<Json> getProtoolsFolderInputs()
{
    const ScriptResult result = co_await AppleScriptRunner().run(folderInputsScript());
    throwIfFailed(result);
    co_return folderInputsFromLog(result.log);
}

QCoro::Task<TrackList> getProtoolsFolderInputsAndOutputsList(TrackList tracks)
{
    // Tracks inside a closed folder have no header in the Edit window.
    PTSLRepository repository(std::make_shared<PtslClient>());
    // Nothing here closes the folders again; closeAllProtoolsRoutingFolders does that.
    co_await repository.setOpenStateRoutingFolders(true);
    const ScriptResult result = co_await AppleScriptRunner().run(inputsAndOutputsScript());
    throwIfFailed(result);
    setInputsAndOutputsFromLog(result.log, tracks);
    co_return tracks;
}

QCoro::Task<> openAllProtoolsRoutingFolders()
{
    // Each call builds its own repository and client, and they live only for the call.
    PTSLRepository repository(std::make_shared<PtslClient>());
    co_await repository.setOpenStateRoutingFolders(true);
}

QCoro::Task<> closeAllProtoolsRoutingFolders()
{
    PTSLRepository repository(std::make_shared<PtslClient>());
    co_await repository.setOpenStateRoutingFolders(false);
}

} // namespace cadro
