#pragma once

#include "core/app_container.h"
#include "core/route_output.h"
#include "flows/settings/route_choices.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

class QLineEdit;
class QListWidget;
class QMenu;
class QToolButton;

namespace cadro {

class ExportCategory;
class ScreenContext;

/** The DAW readers the choosers call; a test writes its own into its container before the chooser is made. */
struct OutputChooserServices
{
    std::function<QCoro::Task<>(AppContainer &, ScreenContext)> getOutputs;
    std::function<QCoro::Task<>(AppContainer &)> getOutputsExport;
    std::function<QCoro::Task<>(AppContainer &)> getOutputsExportSettings;
};
/** The readers of the running DAW's outputs. */
std::unique_ptr<OutputChooserServices> buildOutputChooserServices(AppContainer &);
inline const Provider<OutputChooserServices> outputChooserServicesProvider{"outputChooserServicesProvider", buildOutputChooserServices};

/** A search field above a list of routes; picking one emits `picked`. */
class RouteSearchList : public QWidget
{
    Q_OBJECT
public:
    RouteSearchList(AppContainer &ref, RouteChoice choice, const QString &hint, QWidget *parent = nullptr);

    QLineEdit *search() const { return _search; }
    QListWidget *list() const { return _list; }
    /** The routes shown, in order. */
    const RouteList &shown() const { return _shown; }
    /** Picks the shown route of that display name, as a click does; false when none is shown. */
    bool pick(const QString &displayName);

signals:
    void picked(RouteRef route);

private:
    void fill(const RouteList &routes);

    QLineEdit *_search;
    QListWidget *_list;
    RouteList _shown;
};

/** The route of the class at `index` in the settings table. */
QToolButton *selectRoutingButton(QWidget *context, AppContainer &ref, int index, std::function<void()> onChanged);
/** The route of the track at `index` on the routing page. */
QToolButton *selectRoutingButtonIcon(QWidget *context, AppContainer &ref, int index, std::function<void()> onChanged);
/** The route of an export category. */
QToolButton *selectOutputCategory(AppContainer &ref, std::shared_ptr<ExportCategory> category, std::function<void()> onChanged);
/** The mix source of the prints. */
QToolButton *selectMixSourcePrint(AppContainer &ref, std::function<void()> onChanged);

/** The menu a chooser button opens (its "chooserMenu" property), for the screen's tests. */
QMenu *chooserMenu(QToolButton *button);

} // namespace cadro
