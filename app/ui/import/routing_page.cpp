/*
 * Shows each imported track beside the output it will be routed to, with Previous, Clear, Add to
 * queue and Import in a bottom bar. RoutingPage redraws every row from the container's instrument
 * list in rebuild, which runs whenever the tracks, the routes, the routing flow or the
 * queue-action state change. A row tap changes the track selection and redraws. The flow's
 * assignOutputs runs after the first build and again on resize, font or style change. Clear,
 * Import and Add to queue run through TrackListQueueFlow::runAction, and rebuild disables the
 * queue buttons while such an action is running.
 */
#include "ui/import/routing_page.h"

#include "core/async.h"
#include "core/logging.h"
#include "daw/daw_failure_words.h"
#include "daw/session_packing.h"
#include "flows/import/track_list_queue_flow.h"
#include "flows/sessions/queue_action.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/cadro_style.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/text_label.h"
#include "ui/controls/tinted_icon.h"
#include "ui/import/next_session_dialog.h"
#include "ui/import/track_row_layout.h"
#include "ui/sessions/session_dialogs.h"
#include "ui/settings/output_choosers.h"
#include "ui/shell/cadro_app_bar.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"
#include "ui/shell/side_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace cadro {

namespace {

/** A row that emits `tapped` with the modifiers held. */
class RoutingRow : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

signals:
    void tapped(Qt::KeyboardModifiers modifiers);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Only a left-button release counts as a tap; other buttons do nothing.
        if (event->button() == Qt::LeftButton)
            emit tapped(event->modifiers());
    }
};

QWidget *trackBox(const QString &text, const QColor &fill, const QColor &textColor)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("routingBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The selector matches this object name only, so the label inside does not take the fill or
    // the radius; the ARGB hex form keeps the fill's alpha.
    box->setStyleSheet(QStringLiteral("#routingBox { background: %1; border-radius: 5px; }").arg(fill.name(QColor::HexArgb)));
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(8, 0, 4, 0);
    auto *label = plainLabel(text);
    label->setObjectName(QStringLiteral("routingText"));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(textColor.name(QColor::HexArgb)));
    // The label takes the spare width, so a widget added to this layout later, such as the output
    // chooser in rebuild, sits at the right end.
    layout->addWidget(label, 1);
    return box;
}

QLabel *headerLabel(const QString &text)
{
    auto *label = plainLabel(text);
    // The object name is the text itself, so each header label can be found by its text.
    label->setObjectName(text);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(whiteAt(0.6).name(QColor::HexArgb)));
    return label;
}

} // namespace

void tapTrackSelection(AppContainer &ref, int index, Qt::KeyboardModifiers modifiers)
{
    // Resolves the container's instrument tracks and leaves the selection rules to the overload
    // that takes the list.
    tapTrackSelection(*ref.read(instrumentNotifierProvider).tracks, index, modifiers);
}

RoutingPage::RoutingPage(AppContainer &container, QWidget *parent)
    : QWidget(parent)
    , _ref(container)
    , _flow(container)
    , _rows(nullptr)
{
    setObjectName(QStringLiteral("RoutingPage"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(builSidebar(_ref));
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("workspacePanel"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new CadroAppBar(true, true, false, _ref));
    // Laid out as the track list it follows (its margins, heading, columns and bottom bar), so
    // that nothing moves when the pages switch.
    column->addSpacing(10);
    auto *body = new QWidget;
    auto *content = new QVBoxLayout(body);
    content->setContentsMargins(24, 12, 24, 0);
    content->setSpacing(6);
    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    // The same gap as the fixed arrow width in each row, so the two headings line up with the two
    // boxes below them.
    headerRow->setSpacing(trackArrowGap);
    headerRow->addWidget(headerLabel(QStringLiteral("Processed")), 1);
    headerRow->addWidget(headerLabel(QStringLiteral("Destination")), 1);
    content->addWidget(header);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("routingList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(cadroStyle::scrollArea());
    auto *inner = new QWidget;
    // Left empty here; rebuild fills it with one row per track and a trailing stretch.
    _rows = new QVBoxLayout(inner);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(6);
    scroll->setWidget(inner);
    content->addWidget(scroll, 1);

    auto *bottom = new QFrame;
    bottom->setObjectName(QStringLiteral("routingBottomBar"));
    bottom->setAttribute(Qt::WA_StyledBackground);
    bottom->setStyleSheet(QStringLiteral("#routingBottomBar { background: %1; border-top: 1px solid %2; }")
                              .arg(appColor.name(), whiteAt(0.08).name(QColor::HexArgb)));
    auto *bar = new QHBoxLayout(bottom);
    bar->setContentsMargins(0, 10, 0, 10);
    bar->setSpacing(8);
    AppContainer *ref = &_ref;
    auto *previous = new CadroTextButton(CadroTextButtonVariant::secondary, Sizes::md, QStringLiteral("Previous: import tracks"));
    // Previous pushes Home as a new screen rather than popping back.
    connect(previous, &CadroTextButton::clicked, this, [ref] { navigatorKey().pushNamed(QString::fromLatin1(homeScreen), *ref); });
    previous->setObjectName(QStringLiteral("Previous: import tracks"));
    previous->setLeadingIcon(appIcon(AppIcon::arrowLeft));
    bar->addWidget(previous);
    bar->addStretch();
    auto *clear = new CadroTextButton(CadroTextButtonVariant::secondary, Sizes::md, QStringLiteral("Clear"));
    connect(clear, &CadroTextButton::clicked, this, [ref] {
        // Clear runs as a queue action, so it waits its turn like Import and Add to queue.
        detach(TrackListQueueFlow::runAction(*ref, [ref]() -> QCoro::Task<> { co_await clearSession(*ref); }));
    });
    clear->setObjectName(QStringLiteral("Clear"));
    bar->addWidget(clear);
    auto *queue = new CadroTextButton(CadroTextButtonVariant::secondary, Sizes::md, QStringLiteral("Add to queue"));
    connect(queue, &CadroTextButton::clicked, this, [this] { addToQueue(); });
    queue->setObjectName(QStringLiteral("Add to queue"));
    // Kept so rebuild can enable or disable the button.
    _addToQueue = queue;
    bar->addWidget(queue);
    auto *importButton = new CadroTextButton(CadroTextButtonVariant::primary, Sizes::md, QStringLiteral("Import"));
    connect(importButton, &CadroTextButton::clicked, this, [this] { import(); });
    importButton->setObjectName(QStringLiteral("Import"));
    _import = importButton;
    bar->addWidget(importButton);
    content->addWidget(bottom);
    column->addWidget(body, 1);
    row->addWidget(panel, 1);

    QPointer<RoutingPage> self(this);
    // The listeners stay registered until the destructor removes them; the QPointer only keeps a
    // late call from reaching a deleted page.
    _tracksListener = _ref.read(instrumentNotifierProvider).addListener([self] {
        if (self)
            self->rebuild();
    });
    _routesListener = _ref.read(routeOutputProvider).addListener([self] {
        if (self)
            self->rebuild();
    });
    connect(&_flow, &ChangeNotifier::changed, this, &RoutingPage::rebuild);
    // One queue action at a time, here and on the track list.
    connect(&_ref.read(queueActionStateProvider), &ChangeNotifier::changed, this, &RoutingPage::rebuild);
    // Built first so rows exist; outputs not yet assigned show "Getting outputs..." until
    // assignOutputs lands and a change redraws them.
    rebuild();
    _flow.assignOutputs();
}

RoutingPage::~RoutingPage()
{
    // Removed by the ids saved in the constructor; otherwise the providers would keep holding the
    // lambdas.
    _ref.read(instrumentNotifierProvider).removeListener(_tracksListener);
    _ref.read(routeOutputProvider).removeListener(_routesListener);
}

void RoutingPage::rebuild()
{
    // Takes every item, the old stretch included. Widgets are deleted later because rebuild can
    // run from a row's own tap signal, while that row is still on the stack.
    while (QLayoutItem *item = _rows->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const InstrumentList tracks = *_ref.read(instrumentNotifierProvider).tracks;
    bool anyProcessed = false;
    for (int i = 0; i < int(tracks.size()); ++i) {
        const InstrumentRef &track = tracks[size_t(i)];
        // Add to queue needs at least one processed track.
        anyProcessed = anyProcessed || track->processed;
        // Selected tracks are drawn 70% white with near-black text; the rest keep their own
        // colour.
        const QColor fill = track->isSelected ? whiteAt(0.7) : QColor::fromRgba(track->color);
        // Readable on whatever colour the category gave the track.
        const QColor text = track->isSelected ? QColor(0, 0, 0, 222) : readableTextOn(fill);
        auto *row = new RoutingRow;
        row->setObjectName(QStringLiteral("routingRow"));
        row->setFixedHeight(25);
        QPointer<RoutingPage> self(this);
        // `i` is the index at this rebuild; any change to the list rebuilds and recaptures it.
        connect(row, &RoutingRow::tapped, this, [self, i](Qt::KeyboardModifiers modifiers) {
            if (self)
                self->tapRow(i, modifiers);
        });
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(trackBox(track->name, fill, text), 1);
        auto *arrow = new QLabel;
        arrow->setFixedWidth(trackArrowGap);
        arrow->setAlignment(Qt::AlignCenter);
        arrow->setPixmap(tintedIcon(appIcon(AppIcon::arrowRight), 14, whiteAt(0.5), arrow->devicePixelRatioF()));
        layout->addWidget(arrow);
        QWidget *destination = trackBox(track->outputRoute
                                            ? QStringLiteral("Output: ") + track->outputRoute->getDisplayName()
                                            : QStringLiteral("Getting outputs..."),
                                        fill, text);
        // The chooser for track i redraws the page once an output is picked.
        QToolButton *choose = selectRoutingButtonIcon(row, _ref, i, [self] {
            if (self)
                self->rebuild();
        });
        choose->setIcon(tintedIcon(appIcon(AppIcon::chevronDown), 12, text, choose->devicePixelRatioF()));
        destination->layout()->addWidget(choose);
        layout->addWidget(destination, 1);
        _rows->addWidget(row);
    }
    // Keeps the rows at the top when they do not fill the list.
    _rows->addStretch();
    const bool actionRunning = _ref.read(queueActionStateProvider).running;
    // With three unprocessed tracks, Add to queue is off and Import is on; while a queue action
    // runs, both are off.
    _addToQueue->setEnabled(anyProcessed && !actionRunning);
    _import->setEnabled(!actionRunning);
}

void RoutingPage::tapRow(int index, Qt::KeyboardModifiers modifiers)
{
    tapTrackSelection(_ref, index, modifiers);
    // Redraws so the new selection shows in the row colours.
    rebuild();
}

void RoutingPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _flow.assignOutputs();
}

void RoutingPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        _flow.assignOutputs();
}

void RoutingPage::import()
{
    QPointer<RoutingPage> self(this);
    // Both guarded: the page, and the flow it owns, may be gone before runAction starts the task
    // or after the import returns.
    QPointer<RoutingFlow> flow(&_flow);
    AppContainer *ref = &_ref;
    detach(TrackListQueueFlow::runAction(_ref, [self, flow, ref]() -> QCoro::Task<> {
        if (!flow)
            co_return;
        const RoutingFlow::ImportNext next = co_await flow->import();
        if (!self)
            co_return;
        // chooseSession opens the session dialog over this page and is awaited as part of the
        // action; batchImport pushes the batch-import screen; any other answer opens nothing.
        if (next == RoutingFlow::ImportNext::chooseSession)
            co_await showSessionDialog(SessionDialogKind::all, self, *ref);
        else if (next == RoutingFlow::ImportNext::batchImport)
            navigatorKey().pushNamed(QString::fromLatin1(multiImportScreen), *ref);
    }));
}

void RoutingPage::addToQueue()
{
    QPointer<RoutingPage> self(this);
    QPointer<RoutingFlow> flow(&_flow);
    AppContainer *ref = &_ref;
    detach(TrackListQueueFlow::runAction(_ref, [self, flow, ref]() -> QCoro::Task<> {
        if (!flow)
            co_return;
        const QPointer<RoutingPage> page = self;
        try {
            co_await flow->addToQueue();
            // clearSession already pushes a plain Home; if the page still exists, a second Home
            // with HomeArguments{true} goes above it.
            co_await clearSession(*ref);
            if (page)
                navigatorKey().pushNamed(QString::fromLatin1(homeScreen), *ref, HomeArguments{true});
        } catch (const std::exception &error) {
            const QString text = QString::fromUtf8(error.what());
            qCWarning(lcApp).noquote() << QStringLiteral("ERROR: Failed to add session to import queue: ") + text;
            navigatorKey().showSnackBar(QStringLiteral("Failed to add session to queue: ") + dawFailureInWords(error, queueDaw(*ref)),
                                        failedFill, std::chrono::seconds(3));
        }
    }));
}

} // namespace cadro

#include "routing_page.moc"
