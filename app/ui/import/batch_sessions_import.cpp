/*
 * Draws the collapsible banner of queued sessions and routes its clicks to a
 * BatchSessionsImportState. The state refreshes when the import session queue changes and then
 * signals changed. On that signal, rebuild redraws the header count, chevron and panel height,
 * and, when expanded, a grid with a header line and one line per session. Grid cells and row
 * buttons are discarded and made anew on each rebuild. Every handler captures the state through a
 * QPointer, plus a row index where it needs one, so it does nothing once the state object is gone.
 * The presenter built here supplies the state's snack bars and navigation.
 */
#include "ui/import/batch_sessions_import.h"

#include "core/app_container.h"
#include "flows/sessions/queued_session_switch.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/cadro_style.h"
#include "ui/controls/text_label.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace cadro {

namespace {

// The header count and every table cell share this 13px white text on a transparent background.
const QString bannerCellStyle = QStringLiteral("color: white; font-size: 13px; background: transparent;");

/** A click on the row outside its buttons emits `clicked`. */
class BannerHeaderRow : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A press dragged off the row and released elsewhere fails the contains test, so it is not
        // taken as a click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            emit clicked();
    }
};

/** One line, centred, cut with an ellipsis; a double click emits `doubleClicked`, which recalls its row. */
class BannerCell : public QLabel
{
    Q_OBJECT
public:
    BannerCell(const QString &text, QWidget *parent)
        : QLabel(parent)
        , _full(text)
    {
        setAlignment(Qt::AlignCenter);
        setStyleSheet(bannerCellStyle);
        setMinimumWidth(10);
        // The Ignored horizontal policy lets the grid's column stretches set the width instead of
        // the text's length; resizeEvent then elides the text to fit.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setTextFormat(Qt::PlainText);
        // The tooltip keeps the whole text reachable while the cell shows it cut.
        setToolTip(plainToolTip(text));
    }

signals:
    void doubleClicked();

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Eliding always starts from the stored full text, so widening the cell brings back
        // characters cut earlier. "Morning session" may show as "Morning s…" when narrow and in
        // full again when wide.
        setText(fontMetrics().elidedText(_full, Qt::ElideRight, width()));
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            emit doubleClicked();
    }

private:
    QString _full;
};

QToolButton *bannerDotsButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(appIcon(AppIcon::moreVertical));
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                         "QToolButton::menu-indicator { image: none; }"));
    // The button opens its menu as soon as it is pressed. Row buttons switch to DelayedPopup later
    // in this file.
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

QMenu *bannerMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setStyleSheet(cadroStyle::menu() + QStringLiteral("QMenu::item { min-height: 30px; padding: 0 16px 0 8px; }"));
    keepInWindow(menu);
    return menu;
}

/** The banner's notes and the screens its actions open. */
BatchSessionsImportPresenter bannerPresenter(AppContainer &container)
{
    // The lambdas hold the container by pointer, so the container must outlive the state that
    // keeps this presenter.
    AppContainer *ref = &container;
    // The members are set by position, in this order: an accent snack bar for 2 seconds, a failure
    // snack bar for 3 seconds, a push of the multi-import screen, and the recall navigation.
    return BatchSessionsImportPresenter{
        [](const QString &text) { navigatorKey().showSnackBar(text, accentFill, 2s); },
        [](const QString &text) { navigatorKey().showSnackBar(text, failedFill, 3s); },
        [ref] { navigatorKey().pushNamed(QString::fromLatin1(multiImportScreen), *ref); },
        [ref](RecallSource source) {
            // A recall from the row menu pushes home onto the stack. A double-click recall uses
            // pushNamedAndClear instead.
            if (source == RecallSource::menu)
                navigatorKey().pushNamed(QString::fromLatin1(homeScreen), *ref);
            else
                navigatorKey().pushNamedAndClear(QString::fromLatin1(homeScreen), *ref);
        },
    };
}

} // namespace

BatchSessionsImport::BatchSessionsImport(AppContainer &container, QWidget *parent)
    : QWidget(parent)
    , _state(new BatchSessionsImportState(container, container.read(queuedSessionServicesProvider),
                                          bannerPresenter(container), this))
{
    setObjectName(QStringLiteral("BatchSessionsImport"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 10, 0, 0);
    outer->setSpacing(0);
    _panel = new QWidget(this);
    _panel->setObjectName(QStringLiteral("batchPanel"));
    outer->addWidget(_panel);
    auto *column = new QVBoxLayout(_panel);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(10);

    auto *header = new BannerHeaderRow(_panel);
    header->setFixedHeight(20);
    // Handlers keep this QPointer instead of _state, so a signal that arrives after the state is
    // destroyed does nothing.
    QPointer<BatchSessionsImportState> state = _state;
    // A click anywhere on the header calls toggle. The chevron instead picks expand or collapse
    // from isExpanded.
    connect(header, &BannerHeaderRow::clicked, this, [state] {
        if (state)
            state->toggle();
    });
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    _chevron = new QToolButton(header);
    _chevron->setObjectName(QStringLiteral("batchChevron"));
    _chevron->setAutoRaise(true);
    _chevron->setIconSize(QSize(14, 14));
    _chevron->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(_chevron, &QToolButton::clicked, this, [state] {
        if (!state)
            return;
        if (state->isExpanded)
            state->collapse();
        else
            state->expand();
    });
    row->addWidget(_chevron);
    _count = new QLabel(header);
    _count->setObjectName(QStringLiteral("batchCount"));
    _count->setStyleSheet(bannerCellStyle);
    row->addWidget(_count);
    row->addStretch(1);
    QToolButton *dots = bannerDotsButton(header);
    dots->setObjectName(QStringLiteral("queueMenuButton"));
    // The queue menu is parented to its button and built once; row menus are built fresh on every
    // click.
    _queueMenu = bannerMenu(dots);
    QAction *importAll = _queueMenu->addAction(appIcon(AppIcon::play),
                                               QStringLiteral("Import all sessions"));
    importAll->setData(QStringLiteral("import_all"));
    connect(importAll, &QAction::triggered, this, [state] {
        if (state)
            state->importAll();
    });
    QAction *deleteAll = _queueMenu->addAction(appIcon(AppIcon::trash), QStringLiteral("Delete all"));
    deleteAll->setData(QStringLiteral("delete_all"));
    connect(deleteAll, &QAction::triggered, this, [state] {
        if (state)
            state->deleteAll();
    });
    dots->setMenu(_queueMenu);
    row->addWidget(dots);
    column->addWidget(header);

    _table = new QWidget(_panel);
    _table->setObjectName(QStringLiteral("batchTable"));
    _table->setAttribute(Qt::WA_StyledBackground);
    _table->setStyleSheet(QStringLiteral("#batchTable { background: rgba(0, 0, 0, 0.2); border-radius: 8px; }"));
    _grid = new QGridLayout(_table);
    _grid->setContentsMargins(8, 4, 8, 4);
    _grid->setSpacing(0);
    // The columns share width 1:4:3:1 (number, session, content, menu button). In a grid about 900
    // px wide, the session column gets roughly 400 px.
    for (int c = 0, stretch[] = {1, 4, 3, 1}; c < 4; ++c)
        _grid->setColumnStretch(c, stretch[c]);
    column->addWidget(_table, 1);

    ImportSessionStateNotifier &queue = container.read(importSessionStateProvider);
    // A queue change makes the state refresh, and the state's own changed signal redraws this
    // widget. The direct rebuild call below draws the starting state.
    connect(&queue, &ChangeNotifier::changed, _state, &BatchSessionsImportState::refresh);
    connect(_state, &ChangeNotifier::changed, this, &BatchSessionsImport::rebuild);
    rebuild();
}

QMenu *BatchSessionsImport::makeRowMenu(int position)
{
    QMenu *menu = bannerMenu(this);
    // The menu deletes itself once closed, so building one per click does not pile menus up under
    // this widget.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<BatchSessionsImportState> state = _state;
    QAction *recall = menu->addAction(appIcon(AppIcon::refresh), QStringLiteral("Recall session"));
    recall->setData(QStringLiteral("recall"));
    // The position is fixed when the menu is built, from the row the button sat on during the last
    // rebuild.
    connect(recall, &QAction::triggered, this, [state, position] {
        if (state)
            state->recall(position, RecallSource::menu);
    });
    QAction *remove = menu->addAction(appIcon(AppIcon::trash), QStringLiteral("Delete session"));
    remove->setData(QStringLiteral("delete_session"));
    connect(remove, &QAction::triggered, this, [state, position] {
        if (state)
            state->deleteSession(position);
    });
    return menu;
}

void BatchSessionsImport::rebuild()
{
    const auto &sessions = _state->sessions;
    // The whole banner hides while no session is queued.
    setVisible(!sessions.empty());
    // A negative height from panelHeight is clamped to 0.
    _panel->setFixedHeight(std::max(_state->panelHeight(), 0));
    _chevron->setIcon(appIcon(_state->isExpanded ? AppIcon::chevronDown : AppIcon::chevronRight));
    _count->setText(QStringLiteral("Queued sessions: %1").arg(sessions.size()));
    _table->setVisible(_state->isExpanded);

    // Taking item 0 until none remain empties the grid. Deleting each widget also drops its
    // connections, so old row handlers cannot fire.
    while (QLayoutItem *item = _grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // While collapsed, the grid stays empty as well as hidden.
    if (!_state->isExpanded)
        return;
    // The fourth header is blank because its column holds the row menu buttons.
    const QString headers[] = {QStringLiteral("#"), QStringLiteral("Session"), QStringLiteral("Content"), QString()};
    for (int c = 0; c < 4; ++c) {
        auto *cell = new BannerCell(headers[c], _table);
        cell->setFixedHeight(30);
        _grid->addWidget(cell, 0, c);
    }
    QPointer<BatchSessionsImportState> state = _state;
    // Session i goes to grid row i + 1, below the headers, and shows i + 1 as its number, so the
    // first session appears as "1" on grid row 1.
    for (int i = 0; i < int(sessions.size()); ++i) {
        const CadroSession &session = *sessions[size_t(i)];
        const QString texts[] = {QString::number(i + 1), session.name,
                                 QStringLiteral("%1 tracks").arg(session.importData.tracks.size())};
        for (int c = 0; c < 3; ++c) {
            auto *cell = new BannerCell(texts[c], _table);
            cell->setObjectName(QStringLiteral("batchCell%1_%2").arg(i).arg(c));
            cell->setFixedHeight(40);
            // Each of the row's three text cells recalls that same row on a double click.
            connect(cell, &BannerCell::doubleClicked, this, [state, i] {
                if (state)
                    state->recall(i, RecallSource::doubleClick);
            });
            _grid->addWidget(cell, i + 1, c);
        }
        QToolButton *dots = bannerDotsButton(_table);
        dots->setObjectName(QStringLiteral("rowMenuButton%1").arg(i));
        // The row button has no menu attached, so a click emits clicked, and the handler builds
        // the menu with makeRowMenu.
        dots->setPopupMode(QToolButton::DelayedPopup);
        connect(dots, &QToolButton::clicked, this, [this, dots, i] {
            // Mapping (0, height) puts the menu's top-left corner at the button's bottom-left
            // corner.
            makeRowMenu(i)->popup(dots->mapToGlobal(QPoint(0, dots->height())));
        });
        _grid->addWidget(dots, i + 1, 3, Qt::AlignCenter);
    }
}

} // namespace cadro

#include "batch_sessions_import.moc"
