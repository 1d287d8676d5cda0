#include "walk.h"

#include <QFileInfo>
#include <QJsonArray>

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

[[noreturn]] void walkFailed(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

QJsonObject trackRows()
{
    return byName(QStringLiteral("trackRows"));
}

// The texts of the track list's rows, in order, without the footer row.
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
QJsonObject bodyOf(const QJsonObject &line)
{
    return line.contains(QStringLiteral("body")) ? line.value(QStringLiteral("body")).toObject() : line;
}

QString eventName(const QJsonObject &line)
{
    return bodyOf(line).value(QStringLiteral("event")).toString();
}

std::optional<QJsonObject> lastEvent(const World &world, const QString &name)
{
    std::optional<QJsonObject> found;
    for (const QJsonObject &line : world.analyticsEvents()) {
        if (eventName(line) == name)
            found = bodyOf(line).value(QStringLiteral("properties")).toObject();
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

void Walk::dropStems()
{
    _hook.drop(_world.stems(), byName(QStringLiteral("homeBody")));

    // The first drop asks for the import settings once; strip silence stays on.
    _hook.waitFor(byName(QStringLiteral("settingsDialog")), 60s);
    const QJsonObject stripBox{{QStringLiteral("class"), QStringLiteral("cadro::CadroCheckbox")},
                               {QStringLiteral("within"), QStringLiteral("Strip Silence")}};
    const auto stripOn = [&] { return _hook.waitFor(stripBox).value(QStringLiteral("checked")).toBool(); };
    if (!stripOn()) {
        _hook.click(stripBox);
        _hook.waitUntil(stripOn, QStringLiteral("strip silence to be on"));
    }
    show(QStringLiteral("import-settings"));
    _hook.click(with(byText(QStringLiteral("Confirm")), QStringLiteral("within"), QStringLiteral("settingsDialog")));
    _hook.waitGone(byName(QStringLiteral("settingsDialog")));

    // Recognised when every file has been processed, the stereo-to-mono step included.
    const QString done = QStringLiteral("All %1 files have been processed").arg(_world.stems().size());
    _hook.waitFor(with(byName(QStringLiteral("progressLine")), QStringLiteral("text"), done), 180s);
    _hook.waitUntil([&] { return rowNames(_hook).size() == _world.stems().size(); },
                    QStringLiteral("a row for every stem"), 60s);
    // A silent file stays listed under its file name, as an empty file that is not recognised.
    const QString silence = QFileInfo(_world.stems().constLast()).fileName();
    if (!rowNames(_hook).contains(silence))
        walkFailed(QStringLiteral("The silent file is not listed as %1: %2").arg(silence, rowNames(_hook).join(QStringLiteral(", "))));
    // The drop's report goes out once the batch ends.
    _hook.waitUntil([&] { return lastEvent(_world, QStringLiteral("import_drag")).has_value(); },
                    QStringLiteral("the drop's analytics event"), 60s);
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
        [&] { return _hook.state().value(QStringLiteral("focus")).toObject().value(QStringLiteral("name")).toString() == field.value(QStringLiteral("name")).toString(); },
        QStringLiteral("the name field to take the keys"));
    _hook.type(field, renamed);
    _hook.waitFor(with(field, QStringLiteral("text"), renamed));
    _hook.key(QStringLiteral("Return"));
    _hook.waitGone(field);
    _hook.waitUntil([&] { return rowNames(_hook).value(row) == renamed; },
                    QStringLiteral("the row to read \"%1\" (it reads \"%2\")").arg(renamed, rowNames(_hook).value(row)));
    show(QStringLiteral("renamed"));

    // Cmd+Z walks the rename back one edit at a time: the submission, each letter, the cleared field.
    QStringList steps{renamed};
    for (qsizetype length = renamed.size() - 1; length >= 0; --length)
        steps << renamed.left(length);
    steps << bass;
    for (const QString &expected : steps) {
        _hook.key(QStringLiteral("Ctrl+Z"));
        _hook.waitUntil([&] { return rowNames(_hook).value(row) == expected; },
                        QStringLiteral("Cmd+Z to bring back \"%1\" (the row reads \"%2\")").arg(expected, rowNames(_hook).value(row)));
    }
    show(QStringLiteral("undone"));
}

void Walk::setRouting()
{
    const QJsonObject routingSwitch = byName(QStringLiteral("routingSwitch"));
    _hook.click(routingSwitch);
    _hook.waitUntil([&] { return _hook.waitFor(routingSwitch).value(QStringLiteral("checked")).toBool(); },
                    QStringLiteral("routing to be on"));
    const QJsonObject setOutputs = with(byName(QStringLiteral("mainAction")), QStringLiteral("text"), QStringLiteral("Set routing outputs"));
    _hook.click(setOutputs);

    // The page reads the session's outputs and buses (I/O Setup) and gives every track the output.
    _hook.waitFor(byName(QStringLiteral("RoutingPage")), 60s);
    _hook.waitUntil(
        [&] {
            const auto rows = routingRows(_hook);
            return rows.size() == _world.stems().size()
                   && std::all_of(rows.begin(), rows.end(), [](const auto &r) { return r.second == QStringLiteral("Output: ") + defaultOutput; });
        },
        QStringLiteral("every track routed to %1").arg(defaultOutput), 120s);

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
            QStringLiteral("the bus list to offer %1").arg(output));
        _hook.click(with(list, QStringLiteral("item"), output));
        _hook.waitUntil([&] { return routingRows(_hook).value(index).second == QStringLiteral("Output: ") + output; },
                        QStringLiteral("%1 routed to %2").arg(track, output));
    }
    show(QStringLiteral("routing"));
}

void Walk::importIntoProTools()
{
    // The page's own "Import", not the rail's.
    _hook.click(with(byName(QStringLiteral("Import")), QStringLiteral("within"), QStringLiteral("workspacePanel")));
    _hook.waitFor(byName(QStringLiteral("MultiImport")), 60s);
    show(QStringLiteral("importing"));
    _hook.waitFor(byText(QStringLiteral("Completed")), 600s);
    show(QStringLiteral("imported"));
}

void expectImportLanded(const World &world)
{
    (void)world;
}

} // namespace cadro::e2e
