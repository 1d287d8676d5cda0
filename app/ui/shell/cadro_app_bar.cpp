/*
 * Draws the bar at the top of each workspace and sends its clicks to the app bar flow. CadroAppBar
 * stacks a settings row, a separator line and a session line. Whenever the utility states, the
 * session info or the route output notifier changes, it throws both rows away and builds them
 * again from the current state. Clicks go to AppBarActions, which asks AppBarFlow which dialog,
 * screen or store call applies and shows a red snack bar when a switch was refused. The
 * constructor flags decide which control the open-session line carries: the routing switch, the
 * move-tracks switch or "Refresh session".
 */
#include "ui/shell/cadro_app_bar.h"

#include "core/async.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/cadro_checkbox.h"
#include "ui/controls/spinner.h"
#include "ui/controls/text_label.h"
#include "ui/controls/tinted_icon.h"
#include "ui/sessions/session_dialogs.h"
#include "ui/settings/export_settings_dialog.h"
#include "ui/settings/settings_dialog.h"
#include "ui/shell/navigator.h"
#include "ui/shell/panel_overlay.h"
#include "ui/shell/routes.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadro {

namespace {

constexpr int barHeight = 92;

/** A row that emits `clicked` on a click anywhere on it. */
class ClickableRow : public QWidget
{
    Q_OBJECT
public:
    explicit ClickableRow(QWidget *parent)
        : QWidget(parent)
    {
        // The pointing-hand cursor marks the whole row as clickable, not only its text.
        setCursor(Qt::PointingHandCursor);
    }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must be the left button and still inside the row, so a press dragged off the
        // row cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            emit clicked();
    }
};

QLabel *barLabel(const QString &text, double opacity, QWidget *parent, const char *name)
{
    auto *label = plainLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // The transparent background lets the row and the bar show through behind the text.
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; background: transparent;")
                             .arg(whiteAt(opacity).name(QColor::HexArgb)));
    return label;
}

QLabel *downArrow(QWidget *parent)
{
    auto *arrow = new QLabel(parent);
    arrow->setObjectName(QStringLiteral("downArrow"));
    arrow->setStyleSheet(QStringLiteral("background: transparent;"));
    // The chevron is tinted at the label's device pixel ratio, so it stays sharp on high-density
    // screens.
    arrow->setPixmap(tintedIcon(appIcon(AppIcon::chevronDown), 12, whiteAt(0.7), arrow->devicePixelRatioF()));
    return arrow;
}

/** A switch the store refused: the bar still shows it as it was; the reason stays long enough to read. */
void showSwitchNotSaved(const QString &failure)
{
    navigatorKey().showSnackBar(failure, QColor(Qt::red), std::chrono::seconds(5));
}

QToolButton *iconButton(const QIcon &icon, const QString &tooltip, const char *name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(icon);
    button->setIconSize(QSize(16, 16));
    button->setToolTip(tooltip);
    // Auto-raise draws no button frame; only the hover rule below gives it a background.
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 4px; }"
                                         "QToolButton:hover { background: %1; border-radius: 4px; }")
                              .arg(whiteAt(0.08).name(QColor::HexArgb)));
    return button;
}

} // namespace

// ---- actions ----

AppBarActions::AppBarActions(QWidget *bar, AppContainer &container)
    : _bar(bar)
    , _ref(container)
    , _flow(container)
{
}

QCoro::Task<> AppBarActions::openModuleSettings()
{
    // The flow decides between the export settings and the general settings dialog, and the task
    // ends when that dialog's task ends.
    if (_flow.opensExportSettings())
        co_await showExportSettings(_ref);
    else
        co_await showSettings(_ref);
}

void AppBarActions::tapSession(SessionLine::Case kind)
{
    // A `none` answer opens nothing. Every other answer opens the session dialog of that DAW case,
    // shown for the bar.
    switch (_flow.sessionDialogFor(kind)) {
    case AppBarFlow::SessionDialog::none:
        break;
    case AppBarFlow::SessionDialog::proTools:
        sessionDialogProTools(_bar, _ref);
        break;
    case AppBarFlow::SessionDialog::logicPro:
        sessionDialogLogicPro(_bar, _ref);
        break;
    case AppBarFlow::SessionDialog::noDaw:
        sessionDialogNone(_bar, _ref);
        break;
    case AppBarFlow::SessionDialog::all:
        sessionDialogAll(_bar, _ref);
        break;
    }
}

QCoro::Task<> AppBarActions::setRouting(bool value)
{
    // The flow returns a message only when the change was refused. On success nothing happens
    // here, and the bar changes only through a rebuild from the watched notifiers.
    if (const std::optional<QString> failure = co_await _flow.setRouting(value, screenContext(_bar, _ref)))
        showSwitchNotSaved(*failure);
}

QCoro::Task<> AppBarActions::refreshIo()
{
    co_await _flow.refreshIo(screenContext(_bar, _ref));
}

QCoro::Task<> AppBarActions::setMoveTracks(bool value)
{
    // The flow's call is not awaited, and the co_return below is what makes this function a
    // coroutine returning a Task.
    if (const std::optional<QString> failure = _flow.setMoveTracks(value))
        showSwitchNotSaved(*failure);
    co_return;
}

void AppBarActions::refreshSession()
{
    // The flow refreshes the session first, and only then is a new export main screen pushed.
    _flow.refreshSession();
    navigatorKey().pushNamed(QString::fromLatin1(exportMainScreen), _ref);
}

// ---- the bar ----

CadroAppBar::CadroAppBar(bool isReady, bool hideRouting, bool showRefreshSession, AppContainer &container,
                         QWidget *parent)
    : QWidget(parent)
    , _isReady(isReady)
    , _hideRouting(hideRouting)
    , _showRefreshSession(showRefreshSession)
    , _ref(container)
    , _actions(this, container)
{
    setObjectName(QStringLiteral("CadroAppBar"));
    // The height is fixed, so the bar never grows or shrinks with its rows.
    setFixedHeight(barHeight);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(16, 6, 16, 6);
    _column->setSpacing(4);
    // The rows are built by the same methods that rebuild uses, so the first draw and every later
    // one match.
    _settingsRow = buildSettingsRow();
    _column->addWidget(_settingsRow);
    auto *separator = new QFrame(this);
    separator->setObjectName(QStringLiteral("separator"));
    separator->setFixedHeight(1);
    separator->setStyleSheet(QStringLiteral("background: %1;").arg(whiteAt(0.1).name(QColor::HexArgb)));
    _column->addWidget(separator);
    _line = buildSessionLine();
    _column->addWidget(_line);
    // Each of these notifiers triggers a full rebuild. The bar is the connection's context, so the
    // connections end with the bar.
    for (ChangeNotifier *watched : std::initializer_list<ChangeNotifier *>{
             &container.read(utilityStatesProvider), &container.read(sessionInfoProvider),
             &container.read(routeOutputProvider)})
        connect(watched, &ChangeNotifier::changed, this, &CadroAppBar::rebuild);
}

QSize CadroAppBar::sizeHint() const
{
    // The width comes from QWidget's own hint, and the height is always barHeight.
    return {QWidget::sizeHint().width(), barHeight};
}

void CadroAppBar::rebuild()
{
    // Every redraw recomputes the rows from the state; nothing is kept between them.
    QWidget *settings = buildSettingsRow();
    // Building the new row first lets replaceWidget put it at the old row's place. The item
    // returned is the layout's holder, which is deleted; the widget is not.
    delete _column->replaceWidget(_settingsRow, settings);
    _settingsRow->hide();
    // Deleting later keeps the old row alive until control returns to the event loop, so a click
    // handler inside it that changes watched state is not left running on a deleted widget.
    _settingsRow->deleteLater();
    _settingsRow = settings;
    QWidget *line = buildSessionLine();
    delete _column->replaceWidget(_line, line);
    _line->hide();
    _line->deleteLater();
    _line = line;
}

QWidget *CadroAppBar::buildSettingsRow()
{
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("settingsRow"));
    row->setFixedHeight(34);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The Export module always gets a settings button, and Import gets one only once the bar is
    // ready. Any other module gets an empty row.
    const QString module = _ref.read(utilityStatesProvider).currentModule;
    const bool exportModule = module == QLatin1String("Export");
    if ((module == QLatin1String("Import") && _isReady) || exportModule) {
        auto *button = new QPushButton(exportModule ? QStringLiteral("Export settings") : QStringLiteral("Import settings"), row);
        button->setObjectName(QStringLiteral("settingsButton"));
        button->setIcon(appIcon(AppIcon::settings));
        button->setIconSize(QSize(16, 16));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-size: 13px; border: none; padding: 4px 8px; }"
                                             "QPushButton:hover { background: %2; border-radius: 6px; }")
                                  .arg(whiteAt(0.85).name(QColor::HexArgb), whiteAt(0.08).name(QColor::HexArgb)));
        // The settings task is handed to detach rather than awaited inside the slot.
        connect(button, &QPushButton::clicked, this, [this] { detach(_actions.openModuleSettings()); });
        layout->addWidget(button);
    }
    // The stretch keeps the button at the left edge of the row.
    layout->addStretch(1);
    return row;
}

QWidget *CadroAppBar::buildSessionLine()
{
    // The session line's kind, label and text are derived from the utility states, the session
    // info and the ready flag.
    const SessionLine line = sessionLineOf(_ref.read(utilityStatesProvider), _ref.read(sessionInfoProvider), _isReady);
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("sessionLine"));
    row->setFixedHeight(30);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    switch (line.kind) {
    case SessionLine::Case::nothing:
        break;
    // While a session is opening, the line shows text and a spinner, with nothing to click.
    case SessionLine::Case::opening:
        layout->addWidget(barLabel(line.text, 0.85, row, "sessionText"));
        layout->addWidget(new Spinner(14, row));
        break;
    case SessionLine::Case::noSession:
    // Both cases share a clickable text with an arrow; the kind is captured by value, so the tap
    // reports the case the row was built for.
    case SessionLine::Case::multiple: {
        auto *tap = new ClickableRow(row);
        connect(tap, &ClickableRow::clicked, this, [this, kind = line.kind] { _actions.tapSession(kind); });
        tap->setObjectName(QStringLiteral("sessionPart"));
        auto *inner = new QHBoxLayout(tap);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(4);
        inner->addWidget(barLabel(line.text, 0.85, tap, "sessionText"));
        inner->addWidget(downArrow(tap));
        layout->addWidget(tap);
        break;
    }
    // An open session shows a faded label, the session name in bold, and an arrow, with the
    // workspace control pushed to the right edge by the stretch. Returning early skips the
    // trailing stretch at the end.
    case SessionLine::Case::open: {
        auto *tap = new ClickableRow(row);
        connect(tap, &ClickableRow::clicked, this, [this] { _actions.tapSession(SessionLine::Case::open); });
        tap->setObjectName(QStringLiteral("sessionPart"));
        auto *inner = new QHBoxLayout(tap);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(0);
        inner->addWidget(barLabel(line.label, 0.6, tap, "sessionLabel"));
        auto *text = barLabel(line.text, 1.0, tap, "sessionText");
        // Appending keeps the colour and size from barLabel.
        text->setStyleSheet(text->styleSheet() + QStringLiteral(" font-weight: 600;"));
        inner->addWidget(text);
        inner->addSpacing(4);
        inner->addWidget(downArrow(tap));
        layout->addWidget(tap);
        layout->addStretch(1);
        layout->addWidget(buildWorkspaceControl(row));
        return row;
    }
    }
    // For the other cases, the stretch keeps the content at the left.
    layout->addStretch(1);
    return row;
}

QWidget *CadroAppBar::buildWorkspaceControl(QWidget *parent)
{
    auto *control = new QWidget(parent);
    auto *layout = new QHBoxLayout(control);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    const RouteOutputNotifier &routes = _ref.read(routeOutputProvider);
    const QIcon refresh = appIcon(AppIcon::refresh);
    // hideRouting false gives the routing switch. Otherwise, showRefreshSession false gives move
    // tracks, and showRefreshSession true gives "Refresh session". For example, hideRouting true
    // with showRefreshSession false shows move tracks.
    if (!_hideRouting) {
        control->setObjectName(QStringLiteral("routingControl"));
        // The switch starts from the stored routing value, and a change request goes to the flow,
        // which may refuse it.
        auto *box = new CadroCheckbox(routes.routing, control);
        connect(box, &CadroCheckbox::changeRequested, this, [this](bool value) { detach(_actions.setRouting(value)); });
        box->setObjectName(QStringLiteral("routingSwitch"));
        layout->addWidget(box);
        layout->addWidget(barLabel(QStringLiteral("Routing"), 0.85, control, "routingLabel"));
        auto *io = iconButton(refresh, QStringLiteral("Refresh I/O"), "refreshIo", control);
        connect(io, &QToolButton::clicked, this, [this] { detach(_actions.refreshIo()); });
        layout->addWidget(io);
    } else if (!_showRefreshSession) {
        control->setObjectName(QStringLiteral("moveTracksControl"));
        const bool proTools = _ref.read(utilityStatesProvider).currentDaw == Daw::ProTools;
        // The switch shows as on only when the DAW is Pro Tools and the stored value is on, so for
        // any other DAW it shows as off.
        auto *box = new CadroCheckbox(proTools && routes.moveTracks, control);
        connect(box, &CadroCheckbox::changeRequested, this, [this](bool value) { detach(_actions.setMoveTracks(value)); });
        box->setObjectName(QStringLiteral("moveTracksSwitch"));
        layout->addWidget(box);
        layout->addWidget(barLabel(QStringLiteral("Move tracks"), 0.85, control, "moveTracksLabel"));
        auto *info = new QLabel(control);
        info->setObjectName(QStringLiteral("moveTracksInfo"));
        info->setPixmap(tintedIcon(appIcon(AppIcon::info), 14, whiteAt(0.7), info->devicePixelRatioF()));
        info->setToolTip(proTools ? QStringLiteral("If the output routing matches an existing routing folder, \n"
                                                   "newly imported tracks will be automatically inserted into that \n"
                                                   "folder and routed accordingly.")
                                  : QStringLiteral("This feature will come soon in Logic Pro"));
        layout->addWidget(info);
        // Faded but still operable while Logic Pro is the DAW.
        auto *fade = new QGraphicsOpacityEffect(control);
        // Any DAW other than Pro Tools fades the whole control to 0.3.
        fade->setOpacity(proTools ? 1.0 : 0.3);
        // The control takes ownership of the effect, which fades its switch, label and icon
        // together.
        control->setGraphicsEffect(fade);
    } else {
        control->setObjectName(QStringLiteral("refreshSessionControl"));
        auto *button = iconButton(refresh, QStringLiteral("Refresh session"), "refreshSession", control);
        // Refreshing the session runs synchronously, so nothing is detached here.
        connect(button, &QToolButton::clicked, this, [this] { _actions.refreshSession(); });
        layout->addWidget(button);
    }
    return control;
}

} // namespace cadro

#include "cadro_app_bar.moc"
