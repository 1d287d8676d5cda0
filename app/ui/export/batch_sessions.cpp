/*
 * Shows the export queue as a panel that collapses to a one-line header or expands into a table
 * with one row per queued session. The panel listens to the export session state and rebuilds
 * itself from a fresh copy of the sessions on each change. It also rebuilds when it toggles open
 * or closed. Each rebuild throws away all child widgets and makes them again. Header and row menus
 * pass recall, delete and print requests to the screen's export queue flow, and menu actions that
 * remove entries run only after the menu has closed.
 */
#include "ui/export/batch_sessions.h"

#include "core/async.h"
#include "core/logging.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/cadro_popup_button.h"
#include "ui/controls/text_label.h"
#include "ui/controls/tinted_icon.h"
#include "ui/controls/ui_resources.h"
#include "ui/export/export_queue_screens.h"
#include "ui/sessions/session_dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadro {

namespace {

// The panel's height follows from these values: for example, three sessions expanded give 40 × 3 +
// 90 = 210, and collapsed the panel is always 20.
constexpr int collapsedHeight = 20;
constexpr int rowHeight = 40;
constexpr int expandedChrome = 90;
// Relative widths 1, 2, 1.5, 2, 1.5, 1.
constexpr int columnStretch[] = {10, 20, 15, 20, 15, 10};

/** One line of text, centred, cut with an ellipsis; a double click emits `doubleClicked`. */
class QueueCell : public QLabel
{
    Q_OBJECT
public:
    QueueCell(QString text, QWidget *parent)
        : QLabel(parent)
        , _full(std::move(text))
    {
        setObjectName(QStringLiteral("queueCell"));
        setAlignment(Qt::AlignCenter);
        // The small minimum width lets the layout shrink a cell below the width of its text;
        // resizeEvent then shortens the text with an ellipsis.
        setMinimumWidth(10);
        setTextFormat(Qt::PlainText);
        setToolTip(plainToolTip(_full));
        setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(whiteAt(0.85).name(QColor::HexArgb)));
        setText(_full);
    }
    QString fullText() const { return _full; }

signals:
    void doubleClicked();

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // The text is always elided from the stored full text, never from the text already shown,
        // so growing a cell brings the cut words back.
        setText(fontMetrics().elidedText(_full, Qt::ElideRight, width()));
    }
    void mouseDoubleClickEvent(QMouseEvent *) override { emit doubleClicked(); }

private:
    QString _full;
};

QLabel *headerCell(const QString &text, QWidget *parent)
{
    auto *label = plainLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(whiteAt(0.6).name(QColor::HexArgb)));
    return label;
}

int selectedPrints(const ExportDataModel &data)
{
    // Counts only the prints marked as selected, not all the prints of the session.
    return int(std::count_if(data.prints.begin(), data.prints.end(), [](const PrintRef &p) { return p->selected; }));
}

/** Runs `action` on the next turn of the event loop, once the menu that asked for it has closed. */
std::function<void()> afterMenu(QObject *context, std::function<void()> action)
{
    // The context is held weakly, so the posted call is tied to an object that may already be gone
    // by the time the menu triggers.
    return [context = QPointer<QObject>(context), action = std::move(action)] {
        QTimer::singleShot(0, context.data(), action);
    };
}

QIcon trashIcon()
{
    return appIcon(AppIcon::trash);
}

/** The destination cell: "N/A", "Session Folder" or the custom folder's last part. */
QString queueDestinationText(const ExportDataModel &data)
{
    if (!data.location)
        return QStringLiteral("N/A");
    if (data.location->isSessionFolder)
        return QStringLiteral("Session Folder");
    const QString &directory = data.location->customDirectory;
    // With no slash, lastIndexOf gives -1 and the whole string is kept; "/a/b/Mixes" gives
    // "Mixes".
    return directory.mid(directory.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

BatchSessions::BatchSessions(AppContainer &ref, QWidget *parent)
    : QWidget(parent)
    , _ref(ref)
    , _layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("BatchSessions"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#BatchSessions { background: %1; border-radius: 6px; }").arg(whiteAt(0.04).name(QColor::HexArgb)));
    _layout->setContentsMargins(8, 0, 8, 0);
    _layout->setSpacing(0);
    QPointer<BatchSessions> self(this);
    // Each change to the session state rebuilds the panel; the destructor removes this listener by
    // its id.
    _listener = _ref.read(exportSessionStateProvider).addListener([self] {
        if (self)
            self->rebuild();
    });
    rebuild();
}

BatchSessions::~BatchSessions()
{
    _ref.read(exportSessionStateProvider).removeListener(_listener);
}

void BatchSessions::toggle()
{
    _isExpanded = !_isExpanded;
    rebuild();
}

void BatchSessions::mouseReleaseEvent(QMouseEvent *event)
{
    // Only the header row takes taps; the table below has its own.
    if (event->button() == Qt::LeftButton && event->position().y() < collapsedHeight)
        toggle();
}

void BatchSessions::rebuild()
{
    // The sessions are copied out of the state, so the rows and the index-based actions match the
    // list as it was at this rebuild.
    _sessions = *_ref.read(exportSessionStateProvider).sessions;
    while (QLayoutItem *item = _layout->takeAt(0)) {
        // Widgets are deleted later, because a rebuild can start from a signal of a widget that is
        // being removed.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // With an empty queue the panel hides and takes no height; it shows again on the next rebuild
    // that finds sessions.
    if (_sessions.empty()) {
        setFixedHeight(0);
        hide();
        return;
    }
    show();
    const int n = int(_sessions.size());
    setFixedHeight(_isExpanded ? rowHeight * n + expandedChrome : collapsedHeight);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("queueHeader"));
    header->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    header->setFixedHeight(collapsedHeight);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    auto *arrow = new QToolButton(header);
    arrow->setObjectName(QStringLiteral("queueArrow"));
    arrow->setAutoRaise(true);
    arrow->setIcon(appIcon(_isExpanded ? AppIcon::chevronDown : AppIcon::chevronRight));
    arrow->setIconSize(QSize(14, 14));
    arrow->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    QPointer<BatchSessions> self(this);
    connect(arrow, &QToolButton::clicked, this, [self] {
        if (!self)
            return;
        // An open panel always closes. A closed one logs the click and opens only when there is a
        // queued session.
        if (self->_isExpanded) {
            self->toggle();
            return;
        }
        qCInfo(lcApp).noquote() << QStringLiteral("clicked batch header");
        if (!self->_sessions.empty())
            self->toggle();
    });
    headerRow->addWidget(arrow);
    auto *title = new QLabel(QStringLiteral("Queued sessions: %1").arg(n), header);
    title->setObjectName(QStringLiteral("queueTitle"));
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(whiteAt(0.85).name(QColor::HexArgb)));
    headerRow->addWidget(title);
    headerRow->addStretch();
    AppContainer *ref = &_ref;
    auto *panelMenu = new CadroPopupButton(appIcon(AppIcon::moreHorizontal), std::nullopt, header);
    connect(panelMenu->addItem(QStringLiteral("Print queue"), appIcon(AppIcon::print)), &QAction::triggered, this,
            [ref] { detach(screenExportQueueFlow(*ref).printQueue()); });
    connect(panelMenu->addItem(QStringLiteral("Delete all"), trashIcon()), &QAction::triggered, this,
            afterMenu(this, [ref] { screenExportQueueFlow(*ref).deleteAll(); }));
    panelMenu->setObjectName(QStringLiteral("queueMenu"));
    headerRow->addWidget(panelMenu);
    _layout->addWidget(header);
    if (!_isExpanded)
        return;

    auto *columns = new QWidget(this);
    columns->setFixedHeight(30);
    auto *columnsRow = new QHBoxLayout(columns);
    columnsRow->setContentsMargins(0, 0, 0, 0);
    // The last title is empty because that column holds each row's menu button.
    const QString titles[] = {QStringLiteral("#"), QStringLiteral("Session"), QStringLiteral("Content"),
                              QStringLiteral("Destination"), QStringLiteral("Mix Source"), QString()};
    for (int c = 0; c < 6; ++c)
        columnsRow->addWidget(headerCell(titles[c], columns), columnStretch[c]);
    _layout->addWidget(columns);
    for (int i = 0; i < n; ++i)
        _layout->addWidget(buildRow(i, _sessions[size_t(i)]));
    _layout->addStretch();
}

QWidget *BatchSessions::buildRow(int index, const CadroSessionRef &entry)
{
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("queueRow%1").arg(index));
    row->setFixedHeight(rowHeight);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    AppContainer *ref = &_ref;
    // The recall captures the session itself, while the delete captures its position, so the
    // delete relies on the queue order as it was at this rebuild.
    auto recall = [ref, entry] { detach(screenExportQueueFlow(*ref).recall(entry)); };
    const ExportDataModel &data = *entry->exportData;
    // For example, a row might read "1", the session name, "3 prints", "Session Folder", and the
    // route's display name, or "N/A" when no output route is set.
    const QString texts[] = {
        QString::number(index + 1),
        entry->name,
        QString::number(selectedPrints(data)) + QStringLiteral(" prints"),
        queueDestinationText(data),
        data.routeOutput ? data.routeOutput->getDisplayName() : QStringLiteral("N/A"),
    };
    for (int c = 0; c < 5; ++c) {
        auto *cell = new QueueCell(texts[c], row);
        connect(cell, &QueueCell::doubleClicked, this, recall);
        layout->addWidget(cell, columnStretch[c]);
    }
    auto *menu = new CadroPopupButton(appIcon(AppIcon::moreHorizontal), std::nullopt, row);
    connect(menu->addItem(QStringLiteral("Recall session"), appIcon(AppIcon::refresh)), &QAction::triggered, this,
            afterMenu(this, recall));
    connect(menu->addItem(QStringLiteral("Delete session"), trashIcon()), &QAction::triggered, this,
            afterMenu(this, [ref, index] { screenExportQueueFlow(*ref).deleteAt(index); }));
    menu->setObjectName(QStringLiteral("queueRowMenu"));
    auto *menuCell = new QWidget(row);
    auto *menuLayout = new QHBoxLayout(menuCell);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    menuLayout->addWidget(menu, 0, Qt::AlignCenter);
    layout->addWidget(menuCell, columnStretch[5]);
    return row;
}

} // namespace cadro

#include "batch_sessions.moc"
