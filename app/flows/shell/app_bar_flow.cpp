/*
 * Backs the top bar: free functions turn the session state into the line's case and text, and
 * AppBarFlow turns taps on the bar's switches and buttons into reads and writes of shared state
 * through the container. Each switch is written to the preferences before the shared state
 * changes, so a failed write leaves both untouched and returns a logged sentence instead. The
 * refresh actions empty the shared route and export collections in place rather than replacing
 * them, and only refreshIo reads its collection again.
 */
#include "flows/shell/app_bar_flow.h"

#include "core/async.h"
#include "core/logging.h"
#include "core/string_functions.h"
#include "daw/pro_tools/pro_tools_outputs.h"
#include "platform/file_replacement.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"

#include <QLocale>

namespace cadro {

namespace {

// A session name equal to this marker stands for several open sessions, and sessionLineOf gives it
// the multiple case.
constexpr auto multiSession = "@@@MULTI@@@";

// Empty names and both closed markers all count as no session, so the three share one branch in
// sessionLineOf.
bool meansNoSession(const QString &name)
{
    return name.isEmpty() || name == QLatin1String(SessionInfoNotifier::proToolsClosed)
           || name == QLatin1String(SessionInfoNotifier::logicClosed);
}

/** Stores a switch of the bar; a failure comes back in words, logged. */
std::optional<QString> storeSwitch(const QString &key, bool value, const QString &label)
{
    // Returns nullopt on success; any std::exception from the preference store becomes the
    // returned sentence, so callers can branch on it before touching shared state.
    try {
        platform().preferences().setBool(key, value);
        return std::nullopt;
    } catch (const std::exception &error) {
        const QString failure = QStringLiteral("%1 not saved: %2. The switch stays as it was.").arg(label, saveFailureReason(error));
        qCWarning(lcApp).noquote() << failure;
        return failure;
    }
}

} // namespace

QString kilohertzText(double khz)
{
    // The shortest form that reads back the same value: 48 gives "48" and gains ".0", 44.1 stays
    // "44.1", and an exponent form such as "1e+06" is left as it is.
    QString text = QString::number(khz, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

SessionLine sessionLineOf(const UtilityStates &flags, const SessionInfoNotifier &session, bool isReady)
{
    const QString &name = session.sessionName;
    // The checks run in order, so the loading flag matters only without a session, and before
    // isReady both the no-session and the multiple names return the default nothing case.
    if (meansNoSession(name)) {
        if (session.isLoading)
            return {SessionLine::Case::opening, QStringLiteral("Opening your session"), {}};
        if (!isReady)
            return {};
        return {SessionLine::Case::noSession, QStringLiteral("No session currently open"), {}};
    }
    if (name == QLatin1String(multiSession)) {
        if (!isReady)
            return {};
        return {SessionLine::Case::multiple, QStringLiteral("Multiple sessions detected"), {}};
    }
    // The label follows the selected DAW while the text's form follows the running one: only a
    // running Pro Tools adds rate and depth, giving the name shortened with 14 followed by "
    // (48.0kHz - 24bit)".
    const QString label = flags.currentDaw == Daw::ProTools ? QStringLiteral("Current Pro Tools session: ")
                                                            : QStringLiteral("Current Logic Pro project: ");
    const QString text = flags.runningDaw == RunningDaws::ProTools
                             ? shortenString(name, 14) + QStringLiteral(" (") + kilohertzText(session.sampleRateKhz)
                                   + QStringLiteral("kHz - ") + session.bitDepth + QStringLiteral("bit)")
                             : shortenString(name, 20);
    return {SessionLine::Case::open, text, label};
}

AppBarFlow::AppBarFlow(AppContainer &container)
    : _ref(container)
{
}

bool AppBarFlow::opensExportSettings() const
{
    return _ref.read(utilityStatesProvider).currentModule == QLatin1String("Export");
}

AppBarFlow::SessionDialog AppBarFlow::sessionDialogFor(SessionLine::Case kind) const
{
    const std::optional<RunningDaws> runningDaw = _ref.read(utilityStatesProvider).runningDaw;
    console(QStringLiteral("current daw is ") + runningDawsKey(runningDaw));
    // Order decides: a multiple line always opens all, a running Pro Tools or Logic opens its own
    // dialog, and an empty runningDaw matches none of the comparisons and falls through to none.
    if (kind == SessionLine::Case::multiple)
        return SessionDialog::all;
    if (runningDaw == RunningDaws::ProTools)
        return SessionDialog::proTools;
    if (runningDaw == RunningDaws::Logic)
        return SessionDialog::logicPro;
    if (runningDaw == RunningDaws::None && kind == SessionLine::Case::noSession)
        return SessionDialog::noDaw;
    if (runningDaw == RunningDaws::None || runningDaw == RunningDaws::Both)
        return SessionDialog::all;
    return SessionDialog::none;
}

QCoro::Task<std::optional<QString>> AppBarFlow::setRouting(bool value, ScreenContext context)
{
    // Stored first: a switch that could not be stored stays as it was, so it never shows what the
    // next start would not.
    if (std::optional<QString> failure = storeSwitch(QStringLiteral("isRoutingActive"), value, QStringLiteral("Routing")))
        co_return failure;
    // Reached only once the switch is stored; the outputs are read in a detached task, so this
    // task ends before they arrive.
    RouteOutputNotifier &routes = _ref.read(routeOutputProvider);
    routes.setRoutingActive(value);
    if (routes.routing)
        detach(getOutputs(_ref, context));
    co_return std::nullopt;
}

QCoro::Task<> AppBarFlow::refreshIo(ScreenContext context)
{
    // Cleared in place, so the shared list shows empty until getOutputs fills it again.
    _ref.read(routeOutputProvider).routeOutputs->clear();
    co_await getOutputs(_ref, context);
}

std::optional<QString> AppBarFlow::setMoveTracks(bool value)
{
    if (std::optional<QString> failure = storeSwitch(QStringLiteral("moveTracks"), value, QStringLiteral("Move tracks")))
        return failure;
    _ref.read(routeOutputProvider).setMoveTracksToFolder(value);
    return std::nullopt;
}

void AppBarFlow::refreshSession()
{
    // Nothing is read again here; the emptied collections stay empty until something refills them.
    _ref.read(routeOutputProvider).exportOutputs->clear();
    ExportDataModel &exportData = _ref.read(exportProvider);
    exportData.sessionTracks->clear();
    exportData.prints.clear();
}

} // namespace cadro
