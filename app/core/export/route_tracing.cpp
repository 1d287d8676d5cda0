/*
 * Finds which session tracks feed a named route by walking the session's track list. A recursive
 * Pro Tools walk goes through routing folders, and a breadth-first Logic Pro walk goes over
 * outputs and inputs. tracedColor reduces a traced list to one colour. The two External helpers
 * merge committed categories and missing tracks into a print and recolour its routed categories
 * from the Pro Tools walk.
 */
#include "core/export/route_tracing.h"

#include "core/logging.h"

#include <QHash>
#include <QSet>

#include <deque>
#include <functional>

namespace cadro {

TrackList getTracksFromRouteForCategories(const TrackList &sessionTracks, const QString &route)
{
    TrackList collected;
    // held dedupes tracks by object address, and traced stops a route name from being walked
    // twice, which also ends cycles between folders.
    QSet<const TrackModel *> held;
    QSet<QString> traced;
    auto collect = [&](const TrackRef &track) {
        if (!held.contains(track.get())) {
            held.insert(track.get());
            collected.push_back(track);
        }
    };

    // For example, with route "Drums", the tracks outputting "Drums" are collected; a folder whose
    // input is "Drums" then sends each child's output, and an aux or folder child's input, through
    // the same walk.
    std::function<void(const QString &)> processRoute = [&](const QString &name) {
        if (traced.contains(name))
            return;
        traced.insert(name);
        for (const TrackRef &track : sessionTracks) {
            if (track->output == name)
                collect(track);
        }
        for (const TrackRef &folder : sessionTracks) {
            if (folder->type != TrackType::routingFolder || folder->input != name)
                continue;
            for (const TrackRef &child : sessionTracks) {
                if (child->parent != folder->name)
                    continue;
                if ((child->type == TrackType::aux || child->type == TrackType::routingFolder) && !child->input.isEmpty())
                    processRoute(child->input);
                if (!child->output.isEmpty() && child->output != name)
                    processRoute(child->output);
            }
        }
    };
    processRoute(route);

    TrackList result;
    // Filtering happens after the walk, so auxes and folders still lead to what feeds them while
    // being left out of the result; folders fed by deeper routes stay.
    for (const TrackRef &track : collected) {
        if (track->type == TrackType::aux)
            continue;
        if (track->type == TrackType::routingFolder && track->input == route)
            continue;
        result.push_back(track);
    }
    return result;
}

TrackList getTracksFromRouteForCategoriesLogic(const TrackList &sessionTracks, const QString &route)
{
    // Each track sits under its one output, and every name is dequeued once, so no track can
    // appear twice in the result.
    QHash<QString, TrackList> byOutput;
    for (const TrackRef &track : sessionTracks) {
        if (!track->output.isEmpty())
            byOutput[track->output].push_back(track);
    }
    TrackList result;
    std::deque<QString> queue{route};
    QSet<QString> seen;
    while (!queue.empty()) {
        // Copied out before pop_front, which would otherwise leave a dangling reference.
        const QString name = queue.front();
        queue.pop_front();
        if (seen.contains(name))
            continue;
        seen.insert(name);
        // For example, route "Bus 1" finds track A outputting to it; A's input "Bus 2" is queued,
        // and the tracks outputting "Bus 2" follow.
        for (const TrackRef &track : byOutput.value(name)) {
            result.push_back(track);
            if (!track->input.isEmpty())
                queue.push_back(track->input);
        }
    }
    return result;
}

Argb tracedColor(const TrackList &traced)
{
    // Colours like [red, red] give red; [red, blue] or an empty list give the default.
    if (traced.empty())
        return ExportCategory::defaultColor;
    const Argb first = traced.front()->color;
    for (const TrackRef &track : traced) {
        if (track->color != first)
            return ExportCategory::defaultColor;
    }
    return first;
}

void setCategoriesFromTracksExternal(PrintModel &print, const CategoryList &committed, const TrackList &sessionTracks)
{
    const QString prefix = QStringLiteral("DEBUG setCategoriesFromTracks: ");
    qCDebug(lcEntities).noquote() << prefix + QStringLiteral("Print '%1' has %2 tracks before processing")
                                                 .arg(print.name)
                                                 .arg(print.tracks.size());
    qCDebug(lcEntities).noquote() << prefix + QStringLiteral("Session has %1 tracks").arg(sessionTracks.size());

    // Categories match by name; a matched one keeps the print's own object, and the rest are
    // appended as the committed objects themselves.
    for (const CategoryRef &category : committed) {
        bool present = false;
        for (const CategoryRef &own : *print.categories)
            present = present || own->categoryName == category->categoryName;
        if (!present)
            print.categories->push_back(category);
    }
    for (const TrackRef &track : sessionTracks) {
        bool present = false;
        for (const TrackRef &own : print.tracks)
            present = present || own->name == track->name;
        if (present)
            continue;
        // The copy keeps the session id, parent and colour, but starts unselected and exportable.
        print.tracks.push_back(std::make_shared<TrackModel>(track->id, track->name, track->type, track->category,
                                                            track->input, track->output, track->color, false,
                                                            track->parent, true));
        qCDebug(lcEntities).noquote() << prefix + QStringLiteral("Added track '%1' to print '%2'").arg(track->name, print.name);
    }
    qCDebug(lcEntities).noquote() << prefix + QStringLiteral("Print '%1' now has %2 tracks after processing")
                                                 .arg(print.name)
                                                 .arg(print.tracks.size());
}

void setCategoriesColorBasedOnTracksExternal(PrintModel &print, const TrackList &sessionTracks)
{
    for (const CategoryRef &category : *print.categories) {
        // A category without a route keeps its colour; the route's display name is the name
        // traced.
        if (!category->routeOutput)
            continue;
        category->color = tracedColor(getTracksFromRouteForCategories(sessionTracks, category->routeOutput->getDisplayName()));
    }
}

} // namespace cadro
