/*
 * Walks Cadro's export workspace: making prints, setting their audio formats, choosing a Samply
 * project through a browser-style sign-in, then bouncing and uploading. Afterwards it checks what
 * the World recorded of the Pro Tools and Samply requests. Each Walk step acts through _hook and
 * waits on widget selectors until the window shows the expected state, so the steps must run in
 * order. createPrint leaves the print settings dialog open for bounceAndUpload, which closes it
 * again. bounceWithOnePrintRefused needs the first print to exist and the World to run with
 * refuseSecondRunsFirstPrint's options. The expect functions read recorded requests, the session's
 * Bounced Files folder and the logs, and report through gtest expectations.
 */
#include "walk.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <stdexcept>

namespace cadro::e2e {

namespace {

// The print the walk makes: two of the session's tracks in one interleaved file, bounced as
// WAV at the session's 48 kHz / 24 bit (tab 1, no suffix) and as AIFF at 44.1 kHz / 16 bit
// (tab 2, which carries its format suffix).
const QString printName = QStringLiteral("Walk mix");
// The order matters beyond the dialog: expectExportLanded compares each bounce's soloed list with
// this list exactly.
const QStringList printTracks{QStringLiteral("Kick"), QStringLiteral("Lead Vox")};
const QString wavFile = QStringLiteral("Walk mix.wav");
// The name the bounce gives tab 2's file, with its format suffix. Both the Bounced Files folder
// and the Samply upload names are checked against it.
const QString aiffFile = QStringLiteral("Walk mix_44-1k@16.aiff");
// The second print, made for the run in which the stand-in refuses the first one.
const QString secondPrintName = QStringLiteral("Walk vocals");
const QString samplyProject = QStringLiteral("Album stems");
// The picker chooses the project by its name, samplyProject. Only the checks read this id, in the
// upload path and in the x-goog-meta-projectid header.
const QString samplyProjectId = QStringLiteral("p-102");

// The position of the widget showing `text` among the matches of `labels`, in window order.
int positionOf(HookClient &hook, const QJsonObject &labels, const QString &text)
{
    // The returned index counts matches of `labels` in window order. Callers reuse it as the
    // "index" of a sibling selector (track checkbox, rowSelect, project row), so the two lists
    // must line up row for row.
    const QJsonArray found = hook.find(labels);
    for (int i = 0; i < found.size(); ++i) {
        if (found.at(i).toObject().value(QStringLiteral("text")).toString() == text)
            return i;
    }
    // Describing the whole window makes a missing row diagnosable. inWorld turns this exception
    // into a test failure.
    throw std::runtime_error(QStringLiteral("No \"%1\" among %2 widgets\n%3")
                                 .arg(text)
                                 .arg(found.size())
                                 .arg(hook.describeWindow())
                                 .toStdString());
}

QString textOf(HookClient &hook, const QJsonObject &selector)
{
    // waitFor comes first so the text is read only once the widget exists. A wait that runs out
    // throws std::runtime_error, which makePrint's retry loop relies on.
    return hook.waitFor(selector).value(QStringLiteral("text")).toString();
}

// What the browser would do with the sign-in page: fetch it and follow its link back to Cadro.
QString linkOnPage(const QString &address)
{
    // The manager, loop and timer are local. The nested event loop blocks here until the reply
    // finishes or the 30 s single-shot timer fires, whichever comes first.
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(address)));
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(30000);
    loop.exec();
    // If the reply is still unfinished after the loop, the deadline fired. The reply is aborted
    // and handed to deleteLater before the throw, so it is not left running.
    if (!reply->isFinished() || reply->error() != QNetworkReply::NoError) {
        const QString error = reply->isFinished() ? reply->errorString() : QStringLiteral("no answer in 30 s");
        reply->abort();
        reply->deleteLater();
        throw std::runtime_error(QStringLiteral("The sign-in page %1 did not load: %2").arg(address, error).toStdString());
    }
    const QString page = QString::fromUtf8(reply->readAll());
    reply->deleteLater();
    // The page hands its link back in a refresh's url= value. The capture runs up to the next
    // double quote. The expression is static, so it is built once.
    static const QRegularExpression refresh(QStringLiteral(R"(url=(cadro://[^"]+))"));
    const QRegularExpressionMatch match = refresh.match(page);
    if (!match.hasMatch())
        throw std::runtime_error(QStringLiteral("The sign-in page hands no link back:\n%1").arg(page).toStdString());
    QString link = match.captured(1);
    // The link comes HTML-escaped from the page. Unescaping "&amp;" restores its query separators,
    // e.g. "a=1&amp;b=2" becomes "a=1&b=2".
    link.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return link;
}

QStringList stringsOf(const QJsonValue &list)
{
    QStringList strings;
    // A value that is not an array gives an empty list. Elements that are not strings come out as
    // empty strings.
    for (const QJsonValue &value : list.toArray())
        strings << value.toString();
    return strings;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array. The header checks in expectExportLanded
    // then fail instead of throwing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void Walk::makePrint(const QJsonObject &createButton, const QString &name, const QStringList &tracks)
{
    // While the session's tracks are still being read the button does nothing, or the dialog
    // opens on an empty track list; a user clicks again, or closes it and asks once more.
    const QString dialog = QStringLiteral("addOrEditPrintDialog");
    const QJsonObject dialogTitle = inside(byText(QStringLiteral("Create custom print")), dialog);
    const QJsonObject trackNames = inside(byName(QStringLiteral("nameChip")), QStringLiteral("trackRow"));
    const QJsonObject firstTrack = with(trackNames, QStringLiteral("text"), tracks.first());
    // Up to 30 rounds, each waiting at most 2 s for the dialog and 5 s for its first track. The
    // button is clicked only when no dialog is open, so a dialog that opened late is not asked for
    // twice.
    for (int attempt = 0; attempt < 30; ++attempt) {
        if (_hook.find(dialogTitle).isEmpty())
            _hook.click(createButton);
        try {
            _hook.waitFor(dialogTitle, 2s);
            _hook.waitFor(firstTrack, 5s);
            // The loop ends only when both the title and the first requested track have shown.
            break;
        } catch (const std::runtime_error &) {
            // An open dialog whose track list stayed empty is cancelled and waited out. This way
            // the next round's click opens a fresh dialog that reads the tracks again.
            if (!_hook.find(dialogTitle).isEmpty()) {
                _hook.click(inside(byText(QStringLiteral("Cancel")), dialog));
                _hook.waitGone(byName(dialog));
            }
        }
    }
    // If all 30 rounds failed, this plain wait throws, and the walk stops before typing into a
    // missing dialog.
    _hook.waitFor(firstTrack);
    _hook.type(inside(byName(QStringLiteral("printName")), dialog), name);
    for (const QString &track : tracks) {
        _hook.waitFor(with(trackNames, QStringLiteral("text"), track));
        // The checkbox index is the track's position among the name chips, e.g. "Lead Vox" as the
        // third name gives index 2.
        const QJsonObject box = with(byName(QStringLiteral("trackCheckbox")), QStringLiteral("index"), positionOf(_hook, trackNames, track));
        _hook.click(box);
        // The box is re-queried on each try until it reads checked, so the next track is not
        // clicked while this one is still settling.
        _hook.waitUntil([&] { return _hook.waitFor(box).value(QStringLiteral("checked")).toBool(); },
                        QStringLiteral("%1 to be selected").arg(track));
    }
    // The counter is singular for one track, e.g. "Selected: 1 track", and plural otherwise, e.g.
    // "Selected: 2 tracks" for printTracks.
    _hook.waitFor(byText(tracks.size() == 1 ? QStringLiteral("Selected: 1 track") : QStringLiteral("Selected: %1 tracks").arg(tracks.size())));
    _hook.waitFor(with(byName(QStringLiteral("printName")), QStringLiteral("text"), name));
    // expectExportLanded expects EF_Interleaved in every ExportMix request, so another default
    // type stops the walk here with the text it read.
    if (const QString type = textOf(_hook, byName(QStringLiteral("printType"))); !type.startsWith(QStringLiteral("1 file (Interleaved)")))
        throw std::runtime_error(("A new print's type reads " + type).toStdString());
    show(QStringLiteral("print-dialog"));
    _hook.click(inside(byName(QStringLiteral("savePrint")), dialog));
    _hook.waitGone(byName(dialog));
}

void Walk::createPrint()
{
    _hook.click(inside(byName(QStringLiteral("Export")), QStringLiteral("builSidebar")));
    _hook.waitFor(byName(QStringLiteral("ExportMainView")), 60s);
    _hook.waitFor(with(byName(QStringLiteral("sessionText")), QStringLiteral("contains"), QStringLiteral("Demo Song")), 60s);
    // Without prints the table offers its own button in their place.
    QJsonObject createButton;
    // The button is searched for again on each try. customPrintButton is checked before
    // emptyStateButton, so if both show, emptyStateButton is the one kept.
    _hook.waitUntil(
        [&] {
            for (const char *name : {"customPrintButton", "emptyStateButton"}) {
                if (!_hook.find(byName(QLatin1String(name))).isEmpty())
                    createButton = byName(QLatin1String(name));
            }
            return !createButton.isEmpty();
        },
        QStringLiteral("a \"Create custom print\" button"), 60s);
    show(QStringLiteral("export"));

    // A print by hand: its name, two of the session's tracks, one interleaved file.
    makePrint(createButton, printName, printTracks);

    // The new print stands in the table, selected.
    _hook.waitFor(with(byName(QStringLiteral("rowName")), QStringLiteral("text"), printName));
    // The row's position among rowName matches is also its index among rowSelect widgets.
    const int row = positionOf(_hook, byName(QStringLiteral("rowName")), printName);
    const QJsonObject rowSelect = with(byName(QStringLiteral("rowSelect")), QStringLiteral("index"), row);
    // The row is clicked only when not yet checked, and then waited on until it reads checked.
    if (!_hook.waitFor(rowSelect).value(QStringLiteral("checked")).toBool())
        _hook.click(rowSelect);
    _hook.waitUntil([&] { return _hook.waitFor(rowSelect).value(QStringLiteral("checked")).toBool(); },
                    QStringLiteral("the new print to be selected"));

    // Its settings: the first audio format is the session's own; a second one, AIFF at 44.1 kHz, 16 bit.
    _hook.click(byText(QStringLiteral("Set parameters")));
    const QString settings = QStringLiteral("printSettingsDialog");
    _hook.waitFor(inside(byText(QStringLiteral("Print settings")), settings), 60s);
    // "Out 1-2" is the mix source that expectExportLanded finds in every ExportMix request.
    // Waiting for it means the dialog has read the session's outputs.
    _hook.waitFor(with(inside(byName(QStringLiteral("selectMixSourcePrint")), settings), QStringLiteral("contains"), QStringLiteral("Out 1-2")), 60s);
    _hook.waitFor(with(byName(QStringLiteral("Type")), QStringLiteral("text"), QStringLiteral("WAV")));
    // Tab 2 is added only when it is missing, so a walk that finds it already there does not add a
    // third format.
    if (_hook.find(byName(QStringLiteral("audioFormatTab2"))).isEmpty())
        _hook.click(byName(QStringLiteral("addAudioFormat")));
    _hook.click(byName(QStringLiteral("audioFormatTab2")));
    // Tab 1 alone offers the suffix choice; its going shows that tab 2 is the one shown.
    _hook.waitGone(byName(QStringLiteral("Add suffix format")));
    // Each choice is confirmed by its shown text before the next one. In expectExportLanded these
    // become EM_AIFF, Bit16 and SR_44100.
    _hook.choose(byName(QStringLiteral("Type")), QStringLiteral("AIF"));
    _hook.waitFor(with(byName(QStringLiteral("Type")), QStringLiteral("text"), QStringLiteral("AIF")));
    _hook.choose(byName(QStringLiteral("Bit Depth")), QStringLiteral("16 Bit"));
    _hook.waitFor(with(byName(QStringLiteral("Bit Depth")), QStringLiteral("text"), QStringLiteral("16 Bit")));
    _hook.choose(byName(QStringLiteral("Sample Rate")), QStringLiteral("44.1 kHz"));
    _hook.waitFor(with(byName(QStringLiteral("Sample Rate")), QStringLiteral("text"), QStringLiteral("44.1 kHz")));
    show(QStringLiteral("print-settings"));

    // Tab 1 still holds the session's format.
    _hook.click(byName(QStringLiteral("audioFormatTab1")));
    // The suffix option coming back confirms tab 1 is shown before its fields are read. They must
    // still be WAV, 24 bit and 48 kHz.
    _hook.waitFor(byName(QStringLiteral("Add suffix format")));
    _hook.waitFor(with(byName(QStringLiteral("Type")), QStringLiteral("text"), QStringLiteral("WAV")));
    _hook.waitFor(with(byName(QStringLiteral("Bit Depth")), QStringLiteral("text"), QStringLiteral("24 Bit")));
    _hook.waitFor(with(byName(QStringLiteral("Sample Rate")), QStringLiteral("text"), QStringLiteral("48 kHz")));
    // bouncedFiles and expectExportLanded look for the files in this folder beside the session.
    _hook.waitFor(with(byName(QStringLiteral("Output folder")), QStringLiteral("text"), QStringLiteral("Bounced Files")));
}

void Walk::startBounce()
{
    // Needs the print settings dialog open. ExportedPrints is the bounce page this button leads
    // to.
    _hook.click(inside(byText(QStringLiteral("Print")), QStringLiteral("printSettingsDialog")));
    _hook.waitFor(byName(QStringLiteral("ExportedPrints")), 60s);
}

void Walk::chooseSamplyProject()
{
    const QString settings = QStringLiteral("printSettingsDialog");
    const QJsonObject samplyRow = inside(byName(QStringLiteral("Samply")), settings);

    // Signing in to Samply goes through the browser: the picker opens the partner page, whose
    // link hands the token back to the running Cadro, as a second start does. The open picker
    // then shows the account's projects itself.
    _hook.click(samplyRow);
    // The picker shows one of two views: the sign-in, or the library when a sign-in is already
    // held.
    _hook.waitUntil([&] { return !_hook.find(byName(QStringLiteral("samplySignIn"))).isEmpty() || !_hook.find(byName(QStringLiteral("samplyLibrary"))).isEmpty(); },
                    QStringLiteral("the Samply picker"));
    // A sign-in Samply no longer takes: the library says so, and the user logs out to sign in again.
    if (!_hook.find(byName(QStringLiteral("samplyLibrary"))).isEmpty()) {
        // The library has been read once it lists a project name or says there are none. Only then
        // can a listing problem be told apart from loading.
        _hook.waitUntil([&] { return !_hook.find(byName(QStringLiteral("samplyProjectName"))).isEmpty()
                                    || !_hook.find(byName(QStringLiteral("samplyNoProjects"))).isEmpty(); },
                        QStringLiteral("the Samply library to be read"), 60s);
        // A listing problem marks a sign-in Samply no longer takes. Logging out brings back the
        // sign-in view, which the next branch handles.
        if (!_hook.find(byName(QStringLiteral("samplyListProblem"))).isEmpty()) {
            show(QStringLiteral("samply-sign-in-ran-out"));
            _hook.click(byName(QStringLiteral("samplyLogout")));
            _hook.waitFor(byName(QStringLiteral("samplySignIn")));
        }
    }
    if (!_hook.find(byName(QStringLiteral("samplySignIn"))).isEmpty()) {
        show(QStringLiteral("samply-sign-in"));
        // The count of opened addresses and the log size are taken before the click. Only an
        // address opened by this click, and log lines written after it, are then considered.
        const int opened = int(_hook.state().value(QStringLiteral("opened")).toArray().size());
        const qsizetype logBefore = _world.cadroLog().size();
        _hook.click(byName(QStringLiteral("samplyLogin")));
        QString page;
        _hook.waitUntil(
            [&] {
                const QJsonArray addresses = _hook.state().value(QStringLiteral("opened")).toArray();
                // The newest address is taken once the list has grown past the earlier count.
                if (addresses.size() > opened)
                    page = addresses.last().toString();
                return !page.isEmpty();
            },
            QStringLiteral("Cadro to open the Samply sign-in page"));
        if (!page.endsWith(QStringLiteral("/auth/partner/samply")))
            throw std::runtime_error(("Cadro opened " + page + " to sign in to Samply").toStdString());
        // openLink hands Cadro the link that linkOnPage read from the page, the way a browser
        // would follow it.
        _world.openLink(linkOnPage(page));
        // Searching only the log written since the click keeps an earlier refresh from ending the
        // wait too soon.
        _hook.waitUntil([&] { return _world.cadroLog().mid(logBefore).contains(QStringLiteral("Samply projects list refreshed.")); },
                        QStringLiteral("Cadro to take the Samply token"));
        _hook.waitGone(byName(QStringLiteral("samplySignIn")));
    }

    // The library lists the account's projects; the print goes to one of them.
    _hook.waitFor(byName(QStringLiteral("samplyLibrary")));
    const QJsonObject projectNames = byName(QStringLiteral("samplyProjectName"));
    _hook.waitFor(with(projectNames, QStringLiteral("text"), samplyProject), 60s);
    // The row index comes from the project name's position among the listed names.
    const QJsonObject projectRow = with(byName(QStringLiteral("samplyProjectRow")), QStringLiteral("index"), positionOf(_hook, projectNames, samplyProject));
    // The row's "pending" property marks it as chosen. It is clicked only when not yet pending,
    // then waited on until it reads so.
    if (!_hook.waitFor(projectRow).value(QStringLiteral("properties")).toObject().value(QStringLiteral("pending")).toBool())
        _hook.click(projectRow);
    _hook.waitUntil(
        [&] { return _hook.waitFor(projectRow).value(QStringLiteral("properties")).toObject().value(QStringLiteral("pending")).toBool(); },
        QStringLiteral("%1 to show chosen").arg(samplyProject));
    show(QStringLiteral("samply-library"));
    _hook.click(byName(QStringLiteral("samplyConfirm")));
    // The picker is closed once samplyFilesystem is gone. The Samply row in the settings then
    // names the project.
    _hook.waitGone(byName(QStringLiteral("samplyFilesystem")));
    _hook.waitFor(with(samplyRow, QStringLiteral("text"), samplyProject));
}

void Walk::bounceAndUpload()
{
    const QString settings = QStringLiteral("printSettingsDialog");
    // Needs the print settings dialog that createPrint left open. The project is chosen there
    // before "Print".
    chooseSamplyProject();

    // "Print": the bounce page bounces the print in each format and uploads each file.
    startBounce();
    _hook.waitFor(byName(QStringLiteral("sessionCard0")), 60s);
    show(QStringLiteral("bounce"));
    // Up to 180 s for the bounce in both formats and the uploads.
    _hook.waitFor(with(byName(QStringLiteral("bounceStatus")), QStringLiteral("text"), QStringLiteral("Bounce completed")), 180s);
    _hook.waitFor(with(byText(QStringLiteral("Start new")), QStringLiteral("enabled"), true), 60s);
    _hook.waitFor(with(inside(byName(QStringLiteral("cardLabel")), QStringLiteral("sessionCard0")), QStringLiteral("text"), QStringLiteral("Completed")));
    // The opened card lists the print with its formats.
    _hook.click(byName(QStringLiteral("sessionCard0")));
    // printRow0_0 is the first print row inside card 0, which is open after the click above.
    _hook.waitFor(inside(byText(printName), QStringLiteral("printRow0_0")));
    _hook.waitFor(with(inside(byName(QStringLiteral("rowChip")), QStringLiteral("printRow0_0")), QStringLiteral("text"), QStringLiteral("Completed")));
    show(QStringLiteral("uploaded"));

    // Back on the print settings, which close as the user leaves them.
    _hook.click(inside(byText(QStringLiteral("Back")), QStringLiteral("ExportedPrints")));
    _hook.waitGone(byName(QStringLiteral("ExportedPrints")));
    _hook.click(inside(byText(QStringLiteral("Cancel")), settings));
    _hook.waitGone(byName(settings));
    _hook.waitFor(with(byName(QStringLiteral("rowName")), QStringLiteral("text"), printName));
}

void Walk::bounceWithOnePrintRefused()
{
    // A second print, of the vocal alone; both are selected.
    makePrint(byName(QStringLiteral("customPrintButton")), secondPrintName, {QStringLiteral("Lead Vox")});
    // Both prints are made selected, each clicked only if it is not already checked, so the run
    // bounces two prints.
    for (const QString &name : {printName, secondPrintName}) {
        _hook.waitFor(with(byName(QStringLiteral("rowName")), QStringLiteral("text"), name));
        const QJsonObject rowSelect =
            with(byName(QStringLiteral("rowSelect")), QStringLiteral("index"), positionOf(_hook, byName(QStringLiteral("rowName")), name));
        if (!_hook.waitFor(rowSelect).value(QStringLiteral("checked")).toBool())
            _hook.click(rowSelect);
        _hook.waitUntil([&] { return _hook.waitFor(rowSelect).value(QStringLiteral("checked")).toBool(); },
                        QStringLiteral("%1 to be selected").arg(name));
    }

    // "Print" over the same settings and project: Pro Tools refuses the first print's bounce.
    _hook.click(byText(QStringLiteral("Set parameters")));
    const QString settings = QStringLiteral("printSettingsDialog");
    _hook.waitFor(inside(byText(QStringLiteral("Print settings")), settings), 60s);
    // The project chosen in the earlier run is still set, so no sign-in is needed here.
    _hook.waitFor(with(inside(byName(QStringLiteral("Samply")), settings), QStringLiteral("text"), samplyProject));
    _hook.click(inside(byText(QStringLiteral("Print")), settings));
    _hook.waitFor(byName(QStringLiteral("ExportedPrints")), 60s);
    // With refuseSecondRunsFirstPrint's options, the first print fails while the second completes.
    _hook.waitFor(with(byName(QStringLiteral("bounceStatus")), QStringLiteral("text"), QStringLiteral("Bounce finished: 1 of 2 prints failed")),
                  180s);
    _hook.waitFor(with(byText(QStringLiteral("Start new")), QStringLiteral("enabled"), true), 60s);
    _hook.waitFor(with(inside(byName(QStringLiteral("cardLabel")), QStringLiteral("sessionCard0")), QStringLiteral("text"), QStringLiteral("Failed")));
    _hook.click(byName(QStringLiteral("sessionCard0")));
    _hook.waitFor(inside(byText(printName), QStringLiteral("printRow0_0")));
    _hook.waitFor(with(inside(byName(QStringLiteral("rowChip")), QStringLiteral("printRow0_0")), QStringLiteral("text"), QStringLiteral("Failed")));
    // Each file names itself: the first format Pro Tools refused; the second, still asked for
    // after it, landed.
    // Pro Tools' refusal by its message, not its JSON.
    _hook.waitFor(with(inside(byName(QStringLiteral("fileLine")), QStringLiteral("printRow0_0")), QStringLiteral("text"),
                       QStringLiteral("Walk mix_1.wav: not bounced. Pro Tools did not bounce Walk mix_1: Bounce refused")));
    // The row's error counts its own files: one refused out of two.
    _hook.waitFor(with(inside(byName(QStringLiteral("rowError")), QStringLiteral("printRow0_0")), QStringLiteral("contains"),
                       QStringLiteral("1 of 2 files not bounced")));
    // The AIFF format is still bounced and uploaded after the WAV was refused. It carries "_1"
    // because the first run's file already stands in Bounced Files.
    _hook.waitFor(with(inside(byName(QStringLiteral("fileLine")), QStringLiteral("printRow0_0")), QStringLiteral("text"),
                       QStringLiteral("Walk mix_44-1k@16_1.aiff: bounced, uploaded to Samply")));
    // printRow0_1 is the second print in card 0, and it completes despite the first one's failure.
    _hook.waitFor(inside(byText(secondPrintName), QStringLiteral("printRow0_1")));
    _hook.waitFor(with(inside(byName(QStringLiteral("rowChip")), QStringLiteral("printRow0_1")), QStringLiteral("text"), QStringLiteral("Completed")));
    show(QStringLiteral("bounce-one-refused"));

    _hook.click(inside(byText(QStringLiteral("Back")), QStringLiteral("ExportedPrints")));
    _hook.waitGone(byName(QStringLiteral("ExportedPrints")));
    _hook.click(inside(byText(QStringLiteral("Cancel")), settings));
    _hook.waitGone(byName(settings));
}

// Only ExportMix commands from index `from` on are kept, and their file_name has no extension,
// e.g. "Walk mix". A `from` at or past the end gives an empty list.
QStringList exportNames(const World &world, size_t from)
{
    QStringList names;
    const std::vector<QJsonObject> requests = world.ptslRequests();
    for (size_t i = from; i < requests.size(); ++i) {
        if (requests[i].value(QStringLiteral("command_name")).toString() == QLatin1String("ExportMix"))
            names << requestBody(requests[i]).value(QStringLiteral("file_name")).toString();
    }
    return names;
}

QStringList bouncedFiles(const World &world)
{
    // Lists files only, sorted by name. A missing folder gives an empty list.
    return QDir(QFileInfo(world.sessionFile()).dir().filePath(QStringLiteral("Bounced Files"))).entryList(QDir::Files, QDir::Name);
}

QStringList refuseSecondRunsFirstPrint()
{
    // The refused answer carries an error type and message. The row's file line then shows the
    // message "Bounce refused", not the JSON.
    const QString refused = QStringLiteral(R"(ExportMix={"command_error_type":"PT_UnknownError","command_error_message":"Bounce refused"})");
    // Two passes for the first run's files, then one refusal per source type the bounce tries.
    return {QStringLiteral("--fail-once"), QStringLiteral("ExportMix="), QStringLiteral("--fail-once"), QStringLiteral("ExportMix="),
            QStringLiteral("--fail-once"), refused, QStringLiteral("--fail-once"), refused, QStringLiteral("--fail-once"), refused};
}

// Checks both runs together, since exportNames and bouncedFiles start from the first request and
// read the whole folder.
void expectOnlyTheGoodPrintLanded(const World &world)
{
    // The refused format was tried under a name of its own (the first run's file stays); the print's
    // other format still bounced after it, and so did the other print.
    EXPECT_EQ(exportNames(world), (QStringList{"Walk mix", "Walk mix_44-1k@16", "Walk mix_1", "Walk mix_1", "Walk mix_1",
                                               "Walk mix_44-1k@16_1", "Walk vocals", "Walk vocals_44-1k@16"}));
    // Five files in name order. No "Walk mix_1" file exists, since each of its attempts was
    // refused.
    EXPECT_EQ(bouncedFiles(world), (QStringList{"Walk mix.wav", "Walk mix_44-1k@16.aiff", "Walk mix_44-1k@16_1.aiff", "Walk vocals.wav",
                                                "Walk vocals_44-1k@16.aiff"}));

    // Samply got every file that landed, each once.
    QStringList uploaded;
    int puts = 0;
    for (const QJsonObject &request : world.samplyRequests()) {
        const QString route = request.value(QStringLiteral("route")).toString();
        if (route == QLatin1String("upload"))
            uploaded << request.value(QStringLiteral("body")).toObject().value(QStringLiteral("name")).toString();
        // Each landed file is expected to have one upload request and one put: 2 from the first
        // run and 3 from this one, giving 5.
        puts += route == QLatin1String("put") ? 1 : 0;
    }
    // Uploads follow the bounce order: the first run's two files, the good AIFF, then the second
    // print's two formats.
    EXPECT_EQ(uploaded, (QStringList{wavFile, aiffFile, "Walk mix_44-1k@16_1.aiff", "Walk vocals.wav", "Walk vocals_44-1k@16.aiff"}));
    EXPECT_EQ(puts, 5);
}

void expectExportLanded(const World &world)
{
    // The bounced files, one per format, under the names the bounce gives them, beside the session.
    const QDir bounced(QFileInfo(world.sessionFile()).dir().filePath(QStringLiteral("Bounced Files")));
    const QByteArray wav = contentOf(bounced.filePath(wavFile));
    const QByteArray aiff = contentOf(bounced.filePath(aiffFile));
    // The files are checked by header: "RIFF" at 0 with "WAVE" at offset 8, and "FORM" at 0 with
    // "AIFF" at 8. A failure prints the path it checked.
    EXPECT_TRUE(wav.startsWith("RIFF") && wav.mid(8, 4) == "WAVE") << bounced.filePath(wavFile).toStdString();
    EXPECT_TRUE(aiff.startsWith("FORM") && aiff.mid(8, 4) == "AIFF") << bounced.filePath(aiffFile).toStdString();

    // Pro Tools was asked for both, from the session's output, with the print's tracks soloed.
    std::vector<QJsonObject> exports;
    for (const QJsonObject &request : world.ptslRequests()) {
        if (request.value(QStringLiteral("command_name")).toString() == QLatin1String("ExportMix"))
            exports.push_back(requestBody(request));
    }
    struct Expected
    {
        const char *fileName, *fileType, *bitDepth, *sampleRate;
    };
    const Expected expected[] = {{"Walk mix", "EM_WAV", "Bit24", "SR_48000"}, {"Walk mix_44-1k@16", "EM_AIFF", "Bit16", "SR_44100"}};
    // This is an ASSERT, so the indexed loop never reads past `expected` when the request count
    // differs.
    ASSERT_EQ(exports.size(), std::size(expected));
    for (size_t i = 0; i < exports.size(); ++i) {
        SCOPED_TRACE(expected[i].fileName);
        const QJsonObject &body = exports[i];
        const QJsonObject audio = body.value(QStringLiteral("audio_info")).toObject();
        EXPECT_EQ(body.value(QStringLiteral("file_name")).toString(), QLatin1String(expected[i].fileName));
        EXPECT_EQ(body.value(QStringLiteral("file_type")).toString(), QLatin1String(expected[i].fileType));
        EXPECT_EQ(audio.value(QStringLiteral("bit_depth")).toString(), QLatin1String(expected[i].bitDepth));
        EXPECT_EQ(audio.value(QStringLiteral("sample_rate")).toString(), QLatin1String(expected[i].sampleRate));
        EXPECT_EQ(audio.value(QStringLiteral("export_format")).toString(), QStringLiteral("EF_Interleaved"));
        EXPECT_EQ(body.value(QStringLiteral("location_info")).toObject().value(QStringLiteral("file_destination")).toString(),
                  QStringLiteral("EM_FD_SessionFolder"));
        EXPECT_EQ(body.value(QStringLiteral("mix_source_list")).toArray(),
                  (QJsonArray{QJsonObject{{QStringLiteral("source_type"), QStringLiteral("Output")}, {QStringLiteral("name"), QStringLiteral("Out 1-2")}}}));
    }
    // The record of finished bounces must hold at least two entries. Every entry must have soloed
    // exactly printTracks, and the last two must be this walk's WAV and AIFF, in that order.
    const QJsonArray done = world.ptslState().value(QStringLiteral("exports")).toArray();
    ASSERT_GE(done.size(), 2);
    for (const QJsonValue &bounce : done) {
        SCOPED_TRACE(bounce.toObject().value(QStringLiteral("file")).toString().toStdString());
        EXPECT_EQ(stringsOf(bounce.toObject().value(QStringLiteral("soloed"))), printTracks);
    }
    EXPECT_EQ(QFileInfo(done.at(done.size() - 2).toObject().value(QStringLiteral("file")).toString()).fileName(), wavFile);
    EXPECT_EQ(QFileInfo(done.at(done.size() - 1).toObject().value(QStringLiteral("file")).toString()).fileName(), aiffFile);

    // Samply got both files, whole, into the chosen project, with the token it handed out.
    QString token;
    std::vector<QJsonObject> uploads;
    for (const QJsonObject &request : world.samplyRequests()) {
        const QString route = request.value(QStringLiteral("route")).toString();
        // The token comes from the first list request's Authorization header, as the part after
        // the first space, e.g. "Bearer abc" gives "abc".
        if (route == QLatin1String("list") && token.isEmpty())
            token = request.value(QStringLiteral("authorization")).toString().section(QLatin1Char(' '), 1);
        if (route == QLatin1String("upload") || route == QLatin1String("put"))
            uploads.push_back(request);
    }
    ASSERT_FALSE(token.isEmpty()) << "Cadro listed no Samply project with a token";
    // Each file is expected to have one upload request followed by its put. File i's pair
    // therefore sits at 2i and 2i+1.
    ASSERT_EQ(uploads.size(), 4U);
    const struct
    {
        QString name, mimeType;
        QByteArray content;
    } files[] = {{wavFile, QStringLiteral("audio/wav"), wav}, {aiffFile, QStringLiteral("audio/aiff"), aiff}};
    for (size_t i = 0; i < std::size(files); ++i) {
        SCOPED_TRACE(files[i].name.toStdString());
        const QJsonObject &asked = uploads[2 * i];
        const QJsonObject &put = uploads[2 * i + 1];
        EXPECT_EQ(asked.value(QStringLiteral("route")).toString(), QStringLiteral("upload"));
        EXPECT_EQ(asked.value(QStringLiteral("path")).toString(), QStringLiteral("/api/v0/projects/%1/files").arg(samplyProjectId));
        EXPECT_EQ(asked.value(QStringLiteral("authorization")).toString(), QStringLiteral("Bearer ") + token);
        EXPECT_EQ(asked.value(QStringLiteral("body")).toObject(),
                  (QJsonObject{{QStringLiteral("name"), files[i].name},
                               {QStringLiteral("mimeType"), files[i].mimeType},
                               {QStringLiteral("size"), files[i].content.size()}}));
        // The size declared in the upload request must equal the byte count of the file read from
        // disk.
        EXPECT_EQ(asked.value(QStringLiteral("status")).toInt(), 200);
        EXPECT_EQ(put.value(QStringLiteral("route")).toString(), QStringLiteral("put"));
        EXPECT_EQ(put.value(QStringLiteral("headers")).toObject().value(QStringLiteral("x-goog-meta-projectid")).toString(), samplyProjectId);
        EXPECT_EQ(put.value(QStringLiteral("size")).toInt(), files[i].content.size());
        // The SHA-1 of the put, compared with that of the local file, shows the whole file arrived
        // unchanged.
        EXPECT_EQ(put.value(QStringLiteral("sha1")).toString(),
                  QString::fromLatin1(QCryptographicHash::hash(files[i].content, QCryptographicHash::Sha1).toHex()));
        EXPECT_EQ(put.value(QStringLiteral("status")).toInt(), 200);
    }

    // Analytics saw the export screen, the export's data (the print, Pro Tools) and the bounce page;
    // the screen views follow fixed waits of their own, so their order is not Cadro's.
    QJsonObject exportData;
    // If several export_data events came, the last one's properties are the ones checked.
    for (const QJsonObject &event : world.analyticsEvents()) {
        if (event.value(QStringLiteral("event")).toString() == QLatin1String("export_data"))
            exportData = event.value(QStringLiteral("properties")).toObject();
    }
    const QStringList labels = world.analyticsEventLabels();
    EXPECT_TRUE(labels.contains(QStringLiteral("screen Export Screen")));
    // export_data and the bounce page's screen view must each arrive exactly once. The export
    // screen only needs to be present.
    EXPECT_TRUE(arrivedOnce(labels, {QStringLiteral("export_data"), QStringLiteral("screen Bounce page")}));
    EXPECT_EQ(exportData.value(QStringLiteral("current_daw")).toString(), QStringLiteral("Pro Tools"));
    bool printSent = false;
    // At least one print in export_data must carry the walk's print name.
    for (const QJsonValue &print : exportData.value(QStringLiteral("prints")).toArray())
        printSent = printSent || print.toObject().value(QStringLiteral("name")).toString() == printName;
    EXPECT_TRUE(printSent) << "export_data holds no print named " << printName.toStdString();

    // Neither the Samply token nor the password reaches a log.
    const QString logs = world.allLogs();
    // The ASSERT earlier keeps the token non-empty, so this check is meaningful.
    EXPECT_FALSE(logs.contains(token)) << "the Samply token is in a log";
    EXPECT_FALSE(logs.contains(QString::fromLatin1(World::password))) << "the password is in a log";
    // This line shows the sign-in link reached Cadro.
    EXPECT_TRUE(world.cadroLog().contains(QStringLiteral("Link received: cadro://samply\n"))) << "the Samply link never came";
}

} // namespace cadro::e2e
