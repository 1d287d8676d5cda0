#include "walk.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace cadro::e2e {

namespace {

// The name the walk gives the bass, and takes back with Cmd+Z.
const QString renamed = QStringLiteral("Sub Bass");
// The outputs the walk picks on the routing page, by stem; the others keep the session's output.
const QString kickOutput = QStringLiteral("Drums Bus");
const QString keysOutput = QStringLiteral("Vox Bus");
const QString defaultOutput = QStringLiteral("Out 1-2");

// The gap between a track row's two cards (the list's own constant), and where its name area starts.
constexpr int rowArrowGap = 32;
constexpr int nameInset = 30;
constexpr int nameTop = 18;

// Every wait is generous: the machine that runs the walk may be busy with much else.
constexpr auto patient = 120s;

[[noreturn]] void walkFailed(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

QJsonObject trackRows()
{
    return byName(QStringLiteral("trackRows"));
}

// Waits until the track list's row `row` reads `expected`; the failure says what it read.
void waitForRow(HookClient &hook, int row, const QString &expected, const QString &what)
{
    try {
        hook.waitUntil([&] { return rowNames(hook).value(row) == expected; }, what, patient);
    } catch (const std::exception &error) {
        walkFailed(QStringLiteral("%1 (row %2 reads \"%3\")\n%4")
                       .arg(what)
                       .arg(row)
                       .arg(rowNames(hook).value(row), QString::fromUtf8(error.what())));
    }
}

// The routing page's rows: each track's name and its destination ("Output: ..."), in order.
QList<QPair<QString, QString>> routingRows(HookClient &hook)
{
    QList<QPair<QString, QString>> rows;
    const QJsonArray texts = hook.find(byName(QStringLiteral("routingText")));
    for (int i = 0; i + 1 < texts.size(); i += 2)
        rows.append({texts.at(i).toObject().value(QStringLiteral("text")).toString(),
                     texts.at(i + 1).toObject().value(QStringLiteral("text")).toString()});
    return rows;
}

// An analytics event's name and properties, as the stand-in wrote the capture's body.
QString eventName(const QJsonObject &event)
{
    return event.value(QStringLiteral("event")).toString();
}

std::optional<QJsonObject> lastEvent(const World &world, const QString &name)
{
    std::optional<QJsonObject> found;
    for (const QJsonObject &line : world.analyticsEvents()) {
        if (eventName(line) == name)
            found = line.value(QStringLiteral("properties")).toObject();
    }
    return found;
}

// The track the recognition made of a stem, from the list the drop reported: its name and class.
std::optional<QJsonObject> trackOfStem(const QJsonObject &properties, const QString &stem)
{
    for (const QJsonValue &track : properties.value(QStringLiteral("tracks")).toArray()) {
        if (track.toObject().value(QStringLiteral("oldName")).toString() == stem)
            return track.toObject();
    }
    return std::nullopt;
}

QString recognisedName(const World &world, const QString &stem)
{
    const std::optional<QJsonObject> drag = lastEvent(world, QStringLiteral("import_drag"));
    const std::optional<QJsonObject> track = drag ? trackOfStem(*drag, stem) : std::nullopt;
    if (!track)
        walkFailed(QStringLiteral("The drop's report names no track of %1").arg(stem));
    return track->value(QStringLiteral("name")).toString();
}

} // namespace

QStringList rowNames(HookClient &hook)
{
    const QJsonArray found = hook.find(trackRows());
    if (found.isEmpty())
        return {};
    QStringList names;
    const QJsonArray items = found.first().toObject().value(QStringLiteral("items")).toArray();
    for (int i = 0; i + 1 < items.size(); ++i)
        names << items.at(i).toObject().value(QStringLiteral("text")).toString();
    return names;
}

QJsonObject trackListImport()
{
    return with(byName(QStringLiteral("mainAction")), QStringLiteral("text"), QStringLiteral("Import"));
}

void importFromTheList(HookClient &hook, bool doubleClick)
{
    if (doubleClick)
        hook.doubleClick(trackListImport());
    else
        hook.click(trackListImport());
    hook.waitFor(byName(QStringLiteral("MultiImport")), patient);
}

CardOutcome cardOutcome(HookClient &hook)
{
    hook.waitUntil([&] { return !hook.find(byText(QStringLiteral("Completed"))).isEmpty() || !hook.find(byText(QStringLiteral("Failed"))).isEmpty(); },
                   QStringLiteral("the session's card to end"), 300s);
    CardOutcome outcome;
    outcome.chip = hook.find(byText(QStringLiteral("Completed"))).isEmpty() ? QStringLiteral("Failed") : QStringLiteral("Completed");
    const QJsonArray error = hook.find(byName(QStringLiteral("cardError")));
    if (!error.isEmpty())
        outcome.text = error.first().toObject().value(QStringLiteral("text")).toString();
    const QJsonArray note = hook.find(byName(QStringLiteral("cardNote")));
    if (!note.isEmpty())
        outcome.note = note.first().toObject().value(QStringLiteral("text")).toString();
    return outcome;
}

QList<QStringList> importRequests(const World &world, size_t from)
{
    QList<QStringList> imports;
    const std::vector<QJsonObject> requests = world.ptslRequests();
    for (size_t i = from; i < requests.size(); ++i) {
        if (requests[i].value(QStringLiteral("command_name")).toString() != QLatin1String("Import"))
            continue;
        QStringList files;
        for (const QJsonValue &file : requestBody(requests[i]).value(QStringLiteral("audio_data")).toObject().value(QStringLiteral("file_list")).toArray())
            files << QFileInfo(file.toString()).fileName();
        imports << files;
    }
    return imports;
}

QStringList stemsImported(const World &world, size_t from)
{
    QStringList stems;
    for (const QStringList &request : importRequests(world, from))
        stems += request;
    stems.sort();
    return stems;
}

void Walk::dropStems()
{
    _hook.drop(_world.stems(), byName(QStringLiteral("homeBody")));

    // The first drop asks for the import settings once; strip silence stays on.
    _hook.waitFor(byName(QStringLiteral("settingsDialog")), patient);
    const QJsonObject stripBox{{QStringLiteral("class"), QStringLiteral("cadro::CadroCheckbox")},
                               {QStringLiteral("within"), QStringLiteral("Strip Silence")}};
    const auto stripOn = [&] { return _hook.waitFor(stripBox).value(QStringLiteral("checked")).toBool(); };
    if (!stripOn()) {
        _hook.click(stripBox);
        _hook.waitUntil(stripOn, QStringLiteral("strip silence to be on"), patient);
    }
    show(QStringLiteral("import-settings"));
    _hook.click(inside(byText(QStringLiteral("Confirm")), QStringLiteral("settingsDialog")));
    _hook.waitGone(byName(QStringLiteral("settingsDialog")), patient);

    // Recognised when every file has been processed, the stereo-to-mono step included.
    const QString done = QStringLiteral("All %1 files have been processed").arg(_world.stems().size());
    _hook.waitFor(with(byName(QStringLiteral("progressLine")), QStringLiteral("text"), done), 180s);
    _hook.waitUntil([&] { return rowNames(_hook).size() == _world.stems().size(); },
                    QStringLiteral("a row for every stem"), patient);
    // A silent file stays listed under its file's name (without ".wav"), as an empty file that is not recognised.
    const QString silence = QFileInfo(_world.stems().constLast()).completeBaseName();
    if (!rowNames(_hook).contains(silence))
        walkFailed(QStringLiteral("The silent file is not listed as %1: %2").arg(silence, rowNames(_hook).join(QStringLiteral(", "))));
    // The drop's report goes out once the batch ends.
    _hook.waitUntil([&] { return lastEvent(_world, QStringLiteral("import_drag")).has_value(); },
                    QStringLiteral("the drop's analytics event"), patient);
    show(QStringLiteral("recognised"));
}

void Walk::renameAndUndo()
{
    const QString bass = recognisedName(_world, QStringLiteral("Bass.wav"));
    const int row = int(rowNames(_hook).indexOf(bass));
    if (row < 0)
        walkFailed(QStringLiteral("No row shows %1").arg(bass));
    const QJsonObject view = _hook.waitFor(trackRows());
    const QJsonObject item = view.value(QStringLiteral("items")).toArray().at(row).toObject();
    const int cardWidth = (item.value(QStringLiteral("w")).toInt() - rowArrowGap) / 2;

    // A double click on the name in the right card opens its field with the whole name selected.
    QJsonObject onName = with(trackRows(), QStringLiteral("item"), bass);
    onName = with(with(onName, QStringLiteral("x"), cardWidth + rowArrowGap + nameInset), QStringLiteral("y"), nameTop);
    _hook.doubleClick(onName);
    const QJsonObject field = byName(QStringLiteral("trackNameField"));
    _hook.waitUntil(
        [&] {
            const QJsonObject focus = _hook.state().value(QStringLiteral("focus")).toObject();
            return focus.value(QStringLiteral("name")).toString() == field.value(QStringLiteral("name")).toString();
        },
        QStringLiteral("the name field to take the keys"), patient);
    _hook.type(field, renamed);
    _hook.waitFor(with(field, QStringLiteral("text"), renamed), patient);
    _hook.key(QStringLiteral("Return"));
    _hook.waitGone(field, patient);
    // Exactly the typed name: the double click marked no track to be numbered with it.
    waitForRow(_hook, row, renamed, QStringLiteral("the row to read \"%1\"").arg(renamed));
    show(QStringLiteral("renamed"));

    // Cmd+Z walks the rename back one edit at a time: the submission, each letter, the cleared field.
    QStringList steps{renamed};
    for (qsizetype length = renamed.size() - 1; length >= 0; --length)
        steps << renamed.left(length);
    steps << bass;
    for (const QString &expected : steps) {
        _hook.key(QStringLiteral("Ctrl+Z"));
        waitForRow(_hook, row, expected, QStringLiteral("Cmd+Z to bring back \"%1\"").arg(expected));
    }
    show(QStringLiteral("undone"));
}

void Walk::setRouting()
{
    const QJsonObject routingSwitch = byName(QStringLiteral("routingSwitch"));
    _hook.click(routingSwitch);
    _hook.waitUntil([&] { return _hook.waitFor(routingSwitch).value(QStringLiteral("checked")).toBool(); },
                    QStringLiteral("routing to be on"), patient);
    const QJsonObject setOutputs = with(byName(QStringLiteral("mainAction")), QStringLiteral("text"), QStringLiteral("Set routing outputs"));
    _hook.click(setOutputs);

    // The page reads the session's outputs and buses (I/O Setup) and gives every track the output.
    _hook.waitFor(byName(QStringLiteral("RoutingPage")), patient);
    _hook.waitUntil(
        [&] {
            const auto rows = routingRows(_hook);
            return rows.size() == _world.stems().size()
                   && std::all_of(rows.begin(), rows.end(), [](const auto &r) { return r.second == QStringLiteral("Output: ") + defaultOutput; });
        },
        QStringLiteral("every track routed to %1").arg(defaultOutput), patient);

    // The drums go to the drums bus, the keys to the other bus: each through its row's chooser.
    const QList<QPair<QString, QString>> choices{{recognisedName(_world, QStringLiteral("Kick.wav")), kickOutput},
                                                 {recognisedName(_world, QStringLiteral("Keys.wav")), keysOutput}};
    for (const auto &[track, output] : choices) {
        const auto rows = routingRows(_hook);
        const auto at = std::find_if(rows.begin(), rows.end(), [&](const auto &r) { return r.first == track; });
        if (at == rows.end())
            walkFailed(QStringLiteral("The routing page lists no %1").arg(track));
        const int index = int(at - rows.begin());
        _hook.click(with(byName(QStringLiteral("selectRoutingButtonIcon")), QStringLiteral("index"), index));
        _hook.menu(QStringLiteral("Bus"));
        QJsonObject list{{QStringLiteral("class"), QStringLiteral("QListWidget")},
                         {QStringLiteral("within"), QStringLiteral("routeSearchList")}};
        _hook.waitUntil(
            [&] {
                const QJsonArray found = _hook.find(list);
                if (found.isEmpty())
                    return false;
                const QJsonArray items = found.first().toObject().value(QStringLiteral("items")).toArray();
                return std::any_of(items.begin(), items.end(),
                                   [&](const QJsonValue &i) { return i.toObject().value(QStringLiteral("text")).toString() == output; });
            },
            QStringLiteral("the bus list to offer %1").arg(output), patient);
        _hook.click(with(list, QStringLiteral("item"), output));
        _hook.waitUntil([&] { return routingRows(_hook).value(index).second == QStringLiteral("Output: ") + output; },
                        QStringLiteral("%1 routed to %2").arg(track, output), patient);
    }
    // The outputs, not the panel that shows while they are read.
    _hook.waitGone(byText(QStringLiteral("Reading your DAW settings..hold on.")), patient);
    show(QStringLiteral("routing"));
}

void Walk::startImport()
{
    // The page's own "Import", not the rail's.
    _hook.click(inside(byName(QStringLiteral("Import")), QStringLiteral("workspacePanel")));
    _hook.waitFor(byName(QStringLiteral("MultiImport")), patient);
}

void Walk::importIntoProTools()
{
    startImport();
    _hook.waitFor(byName(QStringLiteral("sessionCard0")), patient);
    show(QStringLiteral("importing"));
    // Import, routing and strip silence run one after the other before the session is done.
    _hook.waitFor(byText(QStringLiteral("Completed")), 300s);
    show(QStringLiteral("imported"));
}

void expectImportLanded(const World &world)
{
    // The import's own reports, once each and in the order the user went: the drop, then "Import".
    QStringList importEvents;
    bool signedIn = false;
    for (const QJsonObject &line : world.analyticsEvents()) {
        const QString name = eventName(line);
        signedIn = signedIn || name == QLatin1String("exit onboarding");
        if (signedIn && name.startsWith(QLatin1String("import_")))
            importEvents << name;
    }
    EXPECT_EQ(importEvents, (QStringList{QStringLiteral("import_drag"), QStringLiteral("import_button"), QStringLiteral("import_data")}));
    const QJsonObject drag = lastEvent(world, QStringLiteral("import_drag")).value_or(QJsonObject());
    const QJsonObject button = lastEvent(world, QStringLiteral("import_button")).value_or(QJsonObject());
    const QJsonObject data = lastEvent(world, QStringLiteral("import_data")).value_or(QJsonObject());

    // The drop reports the audible tracks only, before routing was turned on.
    const auto stemsOf = [](const QJsonObject &properties) {
        QStringList stems;
        for (const QJsonValue &track : properties.value(QStringLiteral("tracks")).toArray())
            stems << track.toObject().value(QStringLiteral("oldName")).toString();
        stems.sort();
        return stems;
    };
    EXPECT_EQ(stemsOf(drag), (QStringList{QStringLiteral("Bass.wav"), QStringLiteral("Guitar.wav"), QStringLiteral("Keys.wav"),
                                          QStringLiteral("Kick.wav")}));
    EXPECT_FALSE(drag.value(QStringLiteral("routing")).toBool());
    EXPECT_TRUE(drag.value(QStringLiteral("strip_silence")).toBool());
    EXPECT_TRUE(drag.value(QStringLiteral("stereo2mono")).toBool());
    EXPECT_EQ(drag.value(QStringLiteral("daw")).toString(), "protools");

    // "Import" reports every listed track, the silent one as an empty file of no class, and the
    // bass under its recognised name again: the rename was undone.
    EXPECT_EQ(stemsOf(button).size(), 5);
    EXPECT_TRUE(button.value(QStringLiteral("routing")).toBool());
    EXPECT_TRUE(button.value(QStringLiteral("strip_silence")).toBool());
    const QJsonObject silence = trackOfStem(button, QStringLiteral("Silence.wav")).value_or(QJsonObject());
    EXPECT_EQ(silence.value(QStringLiteral("name")).toString(), "Silence");
    EXPECT_EQ(silence.value(QStringLiteral("type")).toString(), "others");
    EXPECT_EQ(silence.value(QStringLiteral("info")).toObject().value(QStringLiteral("is_silence")).toString(), "True");
    const QString bass = trackOfStem(drag, QStringLiteral("Bass.wav")).value_or(QJsonObject()).value(QStringLiteral("name")).toString();
    EXPECT_FALSE(bass.isEmpty());
    EXPECT_EQ(trackOfStem(button, QStringLiteral("Bass.wav")).value_or(QJsonObject()).value(QStringLiteral("name")).toString(), bass);
    EXPECT_EQ(data.value(QStringLiteral("tracks")).toInt(), 5);
    EXPECT_EQ(data.value(QStringLiteral("current_daw")).toString(), "Pro Tools");

    // Pro Tools holds one new audio track per audible stem, in the list's order, under the name
    // the list gave it; a name the session already had is numbered. The silent file is left out.
    const QStringList sessionOwn{QStringLiteral("Kick"), QStringLiteral("Lead Vox"), QStringLiteral("Drums")};
    QStringList expectedNames, expectedStems;
    for (const QJsonValue &value : button.value(QStringLiteral("tracks")).toArray()) {
        const QJsonObject track = value.toObject();
        if (track.value(QStringLiteral("oldName")).toString() == QLatin1String("Silence.wav"))
            continue;
        const QString name = track.value(QStringLiteral("name")).toString();
        expectedNames << (sessionOwn.contains(name) ? name + QStringLiteral(" 1") : name);
        expectedStems << track.value(QStringLiteral("oldName")).toString();
    }
    EXPECT_EQ(expectedNames.size(), 4) << expectedNames.join(QStringLiteral(", ")).toStdString();
    const QJsonObject state = world.ptslState();
    QStringList newTracks, ownTracks;
    for (const QJsonValue &value : state.value(QStringLiteral("tracks")).toArray()) {
        const QJsonObject track = value.toObject();
        const QString name = track.value(QStringLiteral("name")).toString();
        if (ownTracks.size() < sessionOwn.size()) {
            ownTracks << name;
            continue;
        }
        newTracks << name;
        EXPECT_EQ(track.value(QStringLiteral("type")).toString(), "TT_Audio") << name.toStdString();
    }
    EXPECT_EQ(ownTracks, sessionOwn);
    EXPECT_EQ(newTracks, expectedNames);
    // Each new track holds its stem (or the mono copy of it, under the same file name).
    QStringList clipStems, clipTracks;
    for (const QJsonValue &value : state.value(QStringLiteral("clips")).toArray()) {
        clipStems << QFileInfo(value.toObject().value(QStringLiteral("file")).toString()).fileName();
        clipTracks << value.toObject().value(QStringLiteral("track")).toString();
    }
    EXPECT_EQ(clipStems, expectedStems);
    EXPECT_EQ(clipTracks, expectedNames);

    // Colours are picked in Pro Tools' colour palette by script (the stand-in keeps no track
    // colours): one pick per imported track, a different cell for each of their classes.
    const QStringList scripts = world.osascriptScripts();
    static const QRegularExpression paletteCell(QStringLiteral(R"re(click UI element (\d+) of row (\d+) of table "Color Palette View")re"));
    static const QRegularExpression routedTrack(QStringLiteral(R"re(set trackName to "([^"]*)")re"));
    QStringList cells;
    QStringList routed;
    qsizetype lastPick = -1, firstRouting = -1, lastRouting = -1, firstStrip = -1;
    const QString stripClick = QStringLiteral(R"(click button "Strip" of window "Strip Silence")");
    int strips = 0;
    for (qsizetype i = 0; i < scripts.size(); ++i) {
        const QString &script = scripts.at(i);
        if (const auto cell = paletteCell.match(script); cell.hasMatch()) {
            cells << cell.captured(2) + QLatin1Char('/') + cell.captured(1);
            lastPick = i;
        }
        if (const auto track = routedTrack.match(script); track.hasMatch()) {
            if (!routed.contains(track.captured(1)))
                routed << track.captured(1);
            firstRouting = firstRouting < 0 ? i : firstRouting;
            lastRouting = i;
        }
        if (script.contains(QLatin1String("Strip Silence"))) {
            firstStrip = firstStrip < 0 ? i : firstStrip;
            if (script.contains(stripClick) && script.contains(QLatin1String(R"(if not (exists window "Strip Silence"))")))
                ++strips;
        }
    }
    QStringList classes;
    for (const QJsonValue &value : button.value(QStringLiteral("tracks")).toArray()) {
        const QString type = value.toObject().value(QStringLiteral("type")).toString();
        if (type != QLatin1String("others") && !classes.contains(type))
            classes << type;
    }
    EXPECT_EQ(cells.size(), expectedNames.size()) << cells.join(QStringLiteral(", ")).toStdString();
    QStringList distinctCells = cells;
    distinctCells.removeDuplicates();
    EXPECT_EQ(distinctCells.size(), classes.size()) << cells.join(QStringLiteral(", ")).toStdString();

    // Routing runs after the import: it looks up, in the Edit window's I/O view, the output
    // selector of the first track of each output's group (and first of all that of the first
    // track). Choosing the output itself is done with synthetic clicks and typing through the
    // companion, which the stand-ins do not model, so no script names the outputs.
    const QString kick = expectedNames.value(int(expectedStems.indexOf(QStringLiteral("Kick.wav"))));
    const QString keys = expectedNames.value(int(expectedStems.indexOf(QStringLiteral("Keys.wav"))));
    QStringList outputGroupFirsts{kick};
    for (const QString &name : expectedNames) {
        if (name != kick && name != keys) {
            outputGroupFirsts << name;
            break;
        }
    }
    outputGroupFirsts << keys;
    routed.sort();
    outputGroupFirsts.sort();
    EXPECT_EQ(routed, outputGroupFirsts);
    EXPECT_GT(firstRouting, lastPick) << "routing before the colours";

    // Strip silence last: the window opened, "Strip" once per imported track with its clips
    // selected through the scripting interface, the window closed.
    EXPECT_GT(firstStrip, lastRouting) << "strip silence before routing";
    EXPECT_EQ(strips, expectedNames.size());
    QStringList stripped;
    for (const QJsonObject &request : world.ptslRequests()) {
        if (request.value(QStringLiteral("command_name")).toString() != QLatin1String("SelectAllClipsOnTrack"))
            continue;
        stripped << requestBody(request).value(QStringLiteral("track_name")).toString();
    }
    EXPECT_EQ(stripped, expectedNames);
}

} // namespace cadro::e2e
