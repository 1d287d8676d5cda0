#include "ui/export/print_track_picker.h"

#include "core/async.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_checkbox.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/elegant_toggle.h"
#include "ui/controls/text_label.h"
#include "ui/export/export_main_view_flows.h"
#include "ui/settings/export_settings_dialog.h"
#include "ui/shell/navigator.h"
#include "ui/shell/overlay_dialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadro {

namespace {

const char *const routeWarning = "Categories don't match the session's routing structure, export cannot proceed. Just to make sure "
                                 "we are right, click on the refresh button";

/** A name on a chip of its colour; a press runs the action. */
class NameChip : public QLabel
{
public:
    NameChip(const QString &name, Argb color, std::function<void()> onPress, QWidget *parent)
        : QLabel(name, parent)
        , _onPress(std::move(onPress))
    {
        setTextFormat(Qt::PlainText);
        setObjectName(QStringLiteral("nameChip"));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        const QColor fill = QColor::fromRgba(color);
        setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; padding: 3px 10px; font-size: 12px; }")
                          .arg(fill.lightnessF() > 0.6 ? QStringLiteral("black") : QStringLiteral("white"), fill.name(QColor::HexArgb)));
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        if (_onPress)
            _onPress();
    }

private:
    std::function<void()> _onPress;
};

bool shiftHeld()
{
    return QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
}

QLabel *pickerText(const QString &text, QWidget *parent, int size = 13, bool bold = false)
{
    auto *label = plainLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: white; font-size: %1px; background: transparent;%2")
                             .arg(size)
                             .arg(bold ? QStringLiteral(" font-weight: 600;") : QString()));
    return label;
}

QToolButton *arrow(bool open, QWidget *parent, std::function<void()> onTap)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("foldArrow"));
    button->setText(open ? QStringLiteral("\u25BE") : QStringLiteral("\u25B8"));
    button->setStyleSheet(QStringLiteral("QToolButton { color: white; background: transparent; border: none; font-size: 14px; }"));
    QObject::connect(button, &QToolButton::clicked, button, [onTap] { onTap(); });
    return button;
}

QWidget *headerBox(QWidget *parent, const char *name)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setFixedHeight(StickyHeadersListScreenState::headerHeight);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#%1 { background: #2a2e34; border-radius: 6px; }").arg(QString::fromLatin1(name)));
    return box;
}

} // namespace

StickyHeadersListScreen::StickyHeadersListScreen(PrintRef print, std::function<void(PrintModel &)> onPrintChanged, bool isNewPrint,
                                                 AppContainer &container, QWidget *parent)
    : QWidget(parent)
    , _ref(container)
    , _state(std::move(print), std::move(onPrintChanged), isNewPrint, container)
    , _pinnedSlot(new QVBoxLayout)
    , _scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("StickyHeadersListScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _pinnedSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(_pinnedSlot);
    layout->addWidget(_scroll, 1);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
        "QScrollBar:vertical { background: transparent; width: 8px; }"
        "QScrollBar::handle:vertical { background: rgba(255,255,255,60); border-radius: 4px; min-height: 30px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"));
    auto *host = new QWidget;
    _content = new QVBoxLayout(host);
    _content->setContentsMargins(0, 0, 0, 0);
    _content->setSpacing(0);
    _scroll->setWidget(host);

    _tracksHeader = buildTracksHeader();
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &StickyHeadersListScreen::_onScroll);
    rebuild();
}

QString StickyHeadersListScreen::pinnedHeader() const
{
    return _state.isTracksHeaderPinned() ? QStringLiteral("Tracks") : QStringLiteral("Categories");
}

void StickyHeadersListScreen::_onScroll(int offset)
{
    if (_state.onScroll(offset))
        rebuild();
}

void StickyHeadersListScreen::rebuild()
{
    for (QPointer<QWidget> *part : {&_categoriesHeader, &_categoryRows, &_trackRows}) {
        if (*part) {
            (*part)->hide();
            (*part)->deleteLater();
            *part = nullptr;
        }
    }
    _categoriesHeader = buildCategoriesHeader();

    _categoryRows = new QWidget;
    _categoryRows->setObjectName(QStringLiteral("categoryRows"));
    auto *categories = new QVBoxLayout(_categoryRows);
    categories->setContentsMargins(0, 0, 0, 0);
    categories->setSpacing(0);
    if (_state.showCategories) {
        for (int i = 0; i < int(_state.print()->categories->size()); ++i)
            categories->addWidget(categoryRow(i));
    }

    _trackRows = new QWidget;
    _trackRows->setObjectName(QStringLiteral("trackRows"));
    auto *tracks = new QVBoxLayout(_trackRows);
    tracks->setContentsMargins(0, 0, 0, 0);
    tracks->setSpacing(1);
    if (_state.showTracks) {
        const int count = int(_state.visibleTracks().size());
        for (int i = 0; i < count; ++i)
            tracks->addWidget(trackRow(i, count));
    }
    _tracksCheckbox->setValue(_state.allVisibleTracksSelected());
    if (auto *fold = _tracksHeader->findChild<QToolButton *>(QStringLiteral("foldArrow")))
        fold->setText(_state.showTracks ? QStringLiteral("\u25BE") : QStringLiteral("\u25B8"));
    placeHeaders();
}

void StickyHeadersListScreen::placeHeaders()
{
    // The pinned header stands above the list; the other one scrolls with its rows.
    while (_content->count() > 0)
        _content->takeAt(0);
    while (_pinnedSlot->count() > 0)
        _pinnedSlot->takeAt(0);
    const bool tracksPinned = _state.isTracksHeaderPinned();
    if (tracksPinned) {
        _content->addWidget(_categoriesHeader);
    } else {
        _pinnedSlot->addWidget(_categoriesHeader);
    }
    _content->addWidget(_categoryRows);
    _content->addSpacing(16);
    if (tracksPinned)
        _pinnedSlot->addWidget(_tracksHeader);
    else
        _content->addWidget(_tracksHeader);
    _content->addWidget(_trackRows);
    _content->addStretch();
    _categoriesHeader->show();
    _tracksHeader->show();
}

QWidget *StickyHeadersListScreen::buildCategoriesHeader()
{
    QWidget *box = headerBox(nullptr, "categoriesHeader");
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(10, 0, 10, 0);
    QPointer<StickyHeadersListScreen> self(this);
    AppContainer *ref = &_ref;
    auto decide = [ref] { detach(showDecisionDialog(*ref)); };
    if (!_state.hasCommittedCategories()) {
        auto *add = new CadroTextButton(decide, CadroTextButtonVariant::secondary, Sizes::sm, QStringLiteral("+ Add a category"), box);
        add->setObjectName(QStringLiteral("+ Add a category"));
        row->addWidget(add);
        row->addStretch();
        return box;
    }
    auto *all = new CadroCheckbox(_state.allCategoriesSelected(), [self](bool) {
        if (!self)
            return;
        self->_state.toggleAllCategories();
        self->rebuild();
    }, box);
    all->setObjectName(QStringLiteral("allCategories"));
    row->addWidget(all);
    row->addWidget(arrow(_state.showCategories, box, [self] {
        if (!self)
            return;
        self->_state.showCategories = !self->_state.showCategories;
        self->rebuild();
    }));
    row->addWidget(pickerText(QStringLiteral("Categories"), box, 13, true));
    auto *plus = new QToolButton(box);
    plus->setObjectName(QStringLiteral("addCategory"));
    plus->setText(QStringLiteral("+"));
    plus->setStyleSheet(QStringLiteral("QToolButton { color: white; background: transparent; border: none; font-size: 16px; }"));
    connect(plus, &QToolButton::clicked, plus, decide);
    row->addWidget(plus);
    row->addStretch();
    auto *refresh = new QToolButton(box);
    refresh->setObjectName(QStringLiteral("refreshSession"));
    refresh->setText(QStringLiteral("\u27F3"));
    refresh->setToolTip(QStringLiteral("Refresh session"));
    refresh->setStyleSheet(QStringLiteral("QToolButton { color: white; background: transparent; border: none; font-size: 16px; }"));
    connect(refresh, &QToolButton::clicked, refresh, [ref] {
        // The dialog this picker sits in goes; the fresh workspace opens a new one once it has read the DAW.
        const QList<QDialog *> dialogs = navigatorKey().openDialogs();
        emptyExportWorkspace(*ref);
        openFreshExportWorkspace(*ref, true);
        for (QDialog *dialog : dialogs)
            if (dialog->objectName() == QLatin1String("addOrEditPrintDialog"))
                dialog->done(QDialog::Rejected);
    });
    row->addWidget(refresh);
    return box;
}

QWidget *StickyHeadersListScreen::buildTracksHeader()
{
    QWidget *box = headerBox(this, "tracksHeader");
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(10, 0, 10, 0);
    QPointer<StickyHeadersListScreen> self(this);
    _tracksCheckbox = new CadroCheckbox(false, [self](bool) {
        if (!self)
            return;
        self->_state.toggleAllTracks();
        self->rebuild();
    }, box);
    _tracksCheckbox->setObjectName(QStringLiteral("allTracks"));
    row->addWidget(_tracksCheckbox);
    row->addWidget(arrow(true, box, [self] {
        if (!self)
            return;
        self->_state.showTracks = !self->_state.showTracks;
        self->rebuild();
    }));
    row->addWidget(pickerText(QStringLiteral("Tracks"), box, 13, true));
    row->addStretch();
    _search = new QLineEdit(box);
    _search->setObjectName(QStringLiteral("searchTracks"));
    _search->setPlaceholderText(QStringLiteral("Search tracks"));
    _search->setFixedWidth(300);
    _search->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: %1; border-radius: 6px; padding: 3px 8px; }")
                               .arg(overlayColor.name(QColor::HexArgb)));
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        _state.filterTracks(text);
        rebuild();
    });
    row->addWidget(_search);
    if (_state.isLogicPro()) {
        auto *toggle = new ElegantToggle({QStringLiteral("Tracks"), QStringLiteral("All")}, [self](int index) {
            if (!self)
                return;
            self->_state.setLogicTracksView(index == 0);
            self->rebuild();
        }, _state.logicTracksView() ? 0 : 1, box);
        toggle->setObjectName(QStringLiteral("logicTracksView"));
        toggle->setFixedWidth(120);
        row->addWidget(toggle);
    }
    return box;
}

QWidget *StickyHeadersListScreen::categoryRow(int index)
{
    const CategoryRef category = (*_state.print()->categories)[size_t(index)];
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("categoryRow"));
    row->setFixedHeight(StickyHeadersListScreenState::categoryRowHeight);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 0, 10, 0);
    QPointer<StickyHeadersListScreen> self(this);
    if (_state.routeFound(*category)) {
        auto *box = new CadroCheckbox(category->selected, [self, category](bool value) {
            if (!self)
                return;
            self->_state.selectCategory(category, shiftHeld(), value);
            self->rebuild();
        }, row);
        box->setObjectName(QStringLiteral("categoryCheckbox"));
        layout->addWidget(box);
    } else {
        auto *warning = pickerText(QStringLiteral("\u26A0"), row, 15);
        warning->setObjectName(QStringLiteral("routeWarning"));
        warning->setStyleSheet(QStringLiteral("color: #ffb020; background: transparent; font-size: 15px;"));
        warning->setToolTip(QStringLiteral("<table width=\"300\"><tr><td>%1</td></tr></table>").arg(QString::fromLatin1(routeWarning)));
        warning->setProperty("helpText", QString::fromLatin1(routeWarning));
        layout->addWidget(warning);
    }
    layout->addWidget(new NameChip(category->categoryName, category->color, [self, category] {
        if (!self)
            return;
        self->_state.selectCategory(category, shiftHeld());
        self->rebuild();
    }, row));
    layout->addStretch();
    return row;
}

QWidget *StickyHeadersListScreen::trackRow(int index, int count)
{
    const TrackRef track = _state.visibleTracks()[size_t(index)];
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("trackRow"));
    row->setFixedHeight(36);
    row->setAttribute(Qt::WA_StyledBackground);
    const QString top = index == 0 ? QStringLiteral("8px") : QStringLiteral("0px");
    const QString bottom = index == count - 1 && count > 1 ? QStringLiteral("8px") : QStringLiteral("0px");
    row->setStyleSheet(QStringLiteral("#trackRow { background: rgba(255,255,255,10); border-top-left-radius: %1; border-top-right-radius: %1;"
                                      " border-bottom-left-radius: %2; border-bottom-right-radius: %2; }")
                           .arg(top, bottom));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 0, 10, 0);
    QPointer<StickyHeadersListScreen> self(this);
    auto *box = new CadroCheckbox(track->selected, [self, track](bool value) {
        if (!self)
            return;
        self->_state.selectTrack(track, shiftHeld(), value);
        self->rebuild();
    }, row);
    box->setObjectName(QStringLiteral("trackCheckbox"));
    layout->addWidget(box);
    layout->addWidget(new NameChip(track->name, track->color, [self, track] {
        if (!self)
            return;
        self->_state.selectTrack(track, shiftHeld());
        self->rebuild();
    }, row));
    layout->addStretch();
    return row;
}

QCoro::Task<> showDecisionDialog(AppContainer &container)
{
    auto *dialog = new OverlayDialog(OverlayDialog::Placement::centred, {460, 200}, blackAt(0.4));
    dialog->setObjectName(QStringLiteral("decisionDialog"));
    dialog->panel()->setStyleSheet(QStringLiteral("QFrame { background: #2c3036; border-radius: 12px; }"));
    auto *layout = new QVBoxLayout(dialog->panel());
    layout->setContentsMargins(22, 18, 22, 18);
    layout->addWidget(pickerText(QStringLiteral("Add a New Category?"), dialog->panel(), 16, true));
    auto *text = pickerText(QStringLiteral("To add a new category, you will be redirected to the export settings, where you can create "
                                           "categories and link sourcing routes."),
                            dialog->panel());
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPointer<OverlayDialog> guard(dialog);
    AppContainer *ref = &container;
    auto *cancel = new CadroTextButton([guard] { if (guard) guard->reject(); }, CadroTextButtonVariant::secondary, Sizes::sm,
                                       QStringLiteral("Cancel"), dialog->panel());
    cancel->setObjectName(QStringLiteral("Cancel"));
    auto *add = new CadroTextButton([ref] { goToExportSettings(*ref); }, CadroTextButtonVariant::primary, Sizes::sm,
                                    QStringLiteral("Add category"), dialog->panel());
    add->setObjectName(QStringLiteral("Add category"));
    buttons->addWidget(cancel);
    buttons->addWidget(add);
    layout->addLayout(buttons);
    co_await dialog->showAndWait();
}

void goToExportSettings(AppContainer &container)
{
    // The two topmost are the decision dialog and the print dialog under it.
    QList<QDialog *> open = navigatorKey().openDialogs();
    for (int closed = 0; closed < 2 && !open.isEmpty(); ++closed)
        open.takeLast()->done(QDialog::Rejected);
    detach(showExportSettings(container));
}

} // namespace cadro
