#pragma once

#include "core/app_container.h"
#include "core/change_notifier.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace cadro {

/** A route the import's routing could not set: its tracks landed, with the output they had. */
struct RouteNotSet
{
    /** The output or bus, as the routing page names it. */
    QString route;
    QStringList tracks;
};

/**
 * Where the running import stands, for the screen that shows it, and the routes it could not
 * set. The import runs write it; the batch import screen reads it.
 */
class ImportRunProgress : public ChangeNotifier
{
    Q_OBJECT
public:
    enum class Step { none, importing, routing, strippingSilence };

    /** Notifies only when the step changes. */
    void setStep(Step step);
    void routeNotSet(RouteNotSet route);
    /** The routes the run begun last could not set, in order; handed out once. */
    std::vector<RouteNotSet> takeRoutesNotSet();

    Step step = Step::none;

private:
    std::vector<RouteNotSet> _routesNotSet;
};

inline const Provider<ImportRunProgress> importRunProgressProvider{"importRunProgressProvider", buildDefault<ImportRunProgress>};

} // namespace cadro
