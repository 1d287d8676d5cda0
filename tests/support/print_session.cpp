/*
 * Fills an app container with a fixed session for print and export tests: nine audio tracks, one
 * aux, two bus routes, and a chosen number of export categories. The first two categories are tied
 * to those buses.
 */
#include "support/print_session.h"

#include "core/app_container.h"
#include "state/providers.h"

namespace cadro::test {

TrackRef sessionTrack(const QString &name, const QString &output, Argb color, bool exportable)
{
    return std::make_shared<TrackModel>(std::nullopt, name, TrackType::audio, QString(), QString(), output, color, false, QString(),
                                        exportable);
}

void givenPrintSession(AppContainer &container)
{
    TrackList &tracks = *container.read(exportProvider).sessionTracks;
    // T3 and T4 go to "Drums Bus" with a colour of their own, and T7 and T8 go to "Vox Sub". The
    // rest go to "Out 1-2". T9 alone is not exportable.
    for (int i = 1; i <= 9; ++i) {
        QString output = QStringLiteral("Out 1-2");
        if (i == 3 || i == 4)
            output = QStringLiteral("Drums Bus");
        if (i == 7 || i == 8)
            output = QStringLiteral("Vox Sub");
        tracks.push_back(sessionTrack(QStringLiteral("T%1").arg(i), output, i == 3 || i == 4 ? 0xFFAA0000 : 0xFF3366CC, i != 9));
    }
    auto sub = std::make_shared<TrackModel>(std::nullopt, QStringLiteral("Vox Sub"), TrackType::aux, QString(), QStringLiteral("Vox Sub"),
                                            QStringLiteral("Vox Bus"), 0xFF00AA00, false);
    tracks.push_back(sub);
    auto &routes = *container.read(routeOutputProvider).exportOutputs;
    routes.push_back(std::make_shared<RouteOutput>(QStringLiteral("Drums Bus"), QStringLiteral("bus")));
    routes.push_back(std::make_shared<RouteOutput>(QStringLiteral("Vox Bus"), QStringLiteral("bus")));
}

void givenExportCategories(AppContainer &container, int count)
{
    auto list = std::make_shared<CategoryList>();
    const QStringList routes = {QStringLiteral("Drums Bus"), QStringLiteral("Vox Bus")};
    // For a count of 3 this gives c0 "Drums" on "Drums Bus", c1 "Vox" on "Vox Bus", and c2 "Cat 2"
    // with no route. Each route here is a new RouteOutput, separate from the ones
    // givenPrintSession adds.
    for (int i = 0; i < count; ++i)
        list->push_back(std::make_shared<ExportCategory>(QStringLiteral("c%1").arg(i), i < 2 ? QStringList{"Drums", "Vox"}[i] : QStringLiteral("Cat %1").arg(i),
                                                         i < 2 ? std::make_shared<RouteOutput>(routes[i], QStringLiteral("bus")) : nullptr));
    container.read(exportCategoriesProvider).setAllCategories(list);
}

} // namespace cadro::test
