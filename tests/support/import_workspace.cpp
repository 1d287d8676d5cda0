/*
 * Builds an import workspace inside a test's AppContainer through its providers, and replaces two
 * container services with lambdas the test controls. ImportWorkspace's constructor swaps in a
 * Logic project-path read that counts its calls and, when logicPath is set, writes that path into
 * the session info. ImportQueueWorkspace's constructor swaps in a session opener that logs each
 * switch, notes the batch-recall flag and can throw. Both lambdas capture this and both classes
 * hold the container by reference, so each helper must outlive every call to those services, and
 * the container must outlive the helper.
 */
#include "flows/import/file_notifier.h"
#include "support/import_workspace.h"

#include "core/app_container.h"
#include "core/enumerations.h"
#include "core/import/extended_file.h"
#include "core/route_output.h"
#include "daw/session_packing.h"
#include "flows/sessions/queued_session_switch.h"
#include "state/providers.h"

#include <stdexcept>

namespace cadro::test {

InstrumentClassRef routedClass(const char *id, const char *route, std::initializer_list<const char *> typeIds)
{
    auto types = std::make_shared<InstrumentTypeList>();
    for (const char *typeId : typeIds)
        types->push_back(std::make_shared<InstrumentType>(typeId, typeId));
    return std::make_shared<InstrumentClass>(id, 0xFF000000, types, std::nullopt, QString::fromLatin1(route));
}

ImportWorkspace::ImportWorkspace(AppContainer &container)
    : _container(container)
{
    container.read(sessionPackingServicesProvider).getLogicProjectPath = [this](AppContainer &c) -> QCoro::Task<bool> {
        ++logicReads;
        if (logicPath)
            c.read(sessionInfoProvider).sessionPath = *logicPath;
        // Reports whether a path was set; with logicPath empty the session path is left as it was.
        co_return logicPath.has_value();
    };
}

InstrumentRef ImportWorkspace::track(const char *name, std::optional<QString> type)
{
    // For "Kick" the first argument is "Kick.wav" and the file is made from "/stems/Kick.wav".
    auto t = std::make_shared<Instrument>(QString(name) + ".wav", name, 0xFF102E52, Json::object(), "drums",
                                          makeFile(QString("/stems/") + name + ".wav"));
    t->instrumentType = std::move(type);
    t->processed = true;
    // Pushed straight into the tracks list; givenRoutes(), by contrast, goes through
    // addRouteOutput().
    _container.read(instrumentNotifierProvider).tracks->push_back(t);
    return t;
}

void ImportWorkspace::givenRoutes(std::initializer_list<const char *> names)
{
    for (const char *name : names)
        _container.read(routeOutputProvider).addRouteOutput(std::make_shared<RouteOutput>(name, "out"));
}

void ImportWorkspace::givenSession(std::optional<RunningDaws> daw, const char *name, const char *path)
{
    _container.read(utilityStatesProvider).runningDaw = daw;
    _container.read(sessionInfoProvider).sessionName = name;
    _container.read(sessionInfoProvider).sessionPath = path;
}

const std::vector<CadroSessionRef> &ImportWorkspace::queue() const
{
    return *_container.read(importSessionStateProvider).sessions;
}

namespace {

// Unlike track(), this sets no instrument type and adds nothing to the workspace; queue() and
// givenWorkspace() decide where the track goes.
InstrumentRef queuedTrack(const char *name)
{
    auto t = std::make_shared<Instrument>(QString(name) + ".wav", name, 0xFF102E52, Json::object(), "drums",
                                          makeFile(QString("/stems/") + name + ".wav"));
    t->processed = true;
    return t;
}

} // namespace

ImportQueueWorkspace::ImportQueueWorkspace(AppContainer &container)
    : _container(container)
{
    container.read(queuedSessionServicesProvider).openSession = [this](QString path, Daw daw) -> QCoro::Task<> {
        switches << path + "|" + enumName(daw);
        // Read before the failure check, so the flag is recorded even when the switch then throws.
        recallingDuringSwitch = _container.read(sessionInfoProvider).isBatchRecalling;
        if (!switchFailure.isEmpty())
            throw std::runtime_error(switchFailure.toStdString());
        co_return;
    };
}

CadroSessionRef ImportQueueWorkspace::queue(const char *name, std::initializer_list<const char *> tracks,
                                                  std::initializer_list<const char *> routes, Daw daw)
{
    MultiTrackImportData data;
    data.name = data.fileName = name;
    // "Mix" gives "/S/Mix.ptx", and the session below is made with this same path.
    data.path = QStringLiteral("/S/%1.ptx").arg(name);
    data.stripSilence = true;
    data.routing = true;
    data.moveTracks = false;
    for (const char *t : tracks)
        data.tracks.push_back(queuedTrack(t));
    auto session = std::make_shared<CadroSession>(name, data.path, daw, std::move(data));
    for (const char *r : routes)
        session->routeOutputs.push_back(std::make_shared<RouteOutput>(r, "bus"));
    // The route outputs are attached before the session is handed to addSession().
    _container.read(importSessionStateProvider).addSession(session);
    return session;
}

void ImportQueueWorkspace::givenWorkspace()
{
    _container.read(instrumentNotifierProvider).tracks->push_back(queuedTrack("Old"));
    // Pushed straight into the route list, without going through addRouteOutput().
    _container.read(routeOutputProvider).routeOutputs->push_back(std::make_shared<RouteOutput>("Out 1-2", "out"));
    _container.read(fileProvider).addFiles({makeFile("/stems/Old.wav")});
    _container.read(instrumentNotifierProvider).isStripSilenceActive = true;
    _container.read(routeOutputProvider).routing = true;
    // moveTracks is on here, while every session made by queue() carries it off.
    _container.read(routeOutputProvider).moveTracks = true;
}

QStringList ImportQueueWorkspace::trackNames() const
{
    QStringList out;
    for (const auto &t : *_container.read(instrumentNotifierProvider).tracks)
        out << t->name;
    return out;
}

QStringList ImportQueueWorkspace::routeNames() const
{
    QStringList out;
    for (const auto &r : *_container.read(routeOutputProvider).routeOutputs)
        out << r->name;
    return out;
}

} // namespace cadro::test
