/*
 * Builds the "Module" settings page in two stages. globalsContainer makes an empty page,
 * globalsContainerBuilt reports whether its layout has any items yet, and buildGlobalsContainer
 * fills it with three titled sections of drop-downs. Every drop-down writes through one shared
 * ImportSettingsFlow and then calls the page's refresh action. ModuleColumns places a section's
 * label/drop-down pairs in a grid of two side-by-side columns, or stacks the right column under
 * the left when the page is too narrow. The build measures the widest label and drop-down of each
 * column across all sections and gives every section those widths, so the columns line up down the
 * page.
 */
#include "ui/settings/globals_container.h"

#include "ui/controls/cadro_text_button.h"
#include "ui/settings/import_container.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace cadro {

namespace {

// Space between a label and its drop-down; the grid's horizontal spacing.
constexpr int labelGap = 12;
// Counted between the two columns only when deciding whether both fit side by side.
constexpr int columnGap = 24;

/** A label and its drop-down, in the left (0) or the right (1) column of a section. */
struct ModuleRow
{
    QLabel *label;
    QComboBox *box;
    // 0 for the left column and 1 for the right; arrange() indexes the width arrays with it.
    int column;
};

/**
 * A section's drop-downs in two columns while the page is wide enough for both, else the right
 * column's under the left one's, lined up with them: a window at its smallest cuts neither.
 */
class ModuleColumns : public QWidget
{
public:
    explicit ModuleColumns(QWidget *parent)
        : QWidget(parent)
        , _grid(new QGridLayout(this))
    {
        _grid->setContentsMargins(0, 4, 0, 14);
        _grid->setHorizontalSpacing(labelGap);
        // Grid columns 0–1 hold the left pair and 3–4 the right pair. Column 5 takes the spare
        // width, so the pairs stay packed to the left.
        _grid->setColumnStretch(5, 1);
    }

    // Only records the pair; nothing is placed until arrange() runs from setWidths or a resize.
    void add(QLabel *label, QComboBox *box, int column) { _rows.push_back({label, box, column}); }
    const std::vector<ModuleRow> &rows() const { return _rows; }

    /** The widths of the labels and drop-downs of each column, the same on every section of the page. */
    void setWidths(std::array<int, 2> labels, std::array<int, 2> boxes)
    {
        _labels = labels;
        _boxes = boxes;
        // Clearing the remembered mode makes arrange() lay out again with the new widths even if
        // the mode is unchanged.
        _twoColumns.reset();
        arrange();
    }

    // The minimum width is that of a single column, so the window can shrink until the section
    // stacks, but no further.
    QSize minimumSizeHint() const override
    {
        const QMargins margins = _grid->contentsMargins();
        return {margins.left() + _labels[0] + labelGap + _boxes[0] + margins.right(), QWidget::minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        arrange();
    }

private:
    bool hasRightColumn() const
    {
        return std::any_of(_rows.begin(), _rows.end(), [](const ModuleRow &row) { return row.column == 1; });
    }

    // Example: with zero side margins, labels {130, 100} and boxes {150, 150}, both columns need
    // 130+12+150+24+100+12+150 = 578. A 600-wide section shows two columns, and a 500-wide one
    // stacks.
    void arrange()
    {
        const QMargins margins = _grid->contentsMargins();
        const int both = margins.left() + _labels[0] + labelGap + _boxes[0] + columnGap + _labels[1] + labelGap + _boxes[1]
                         + margins.right();
        // A section with no right-column row always counts as two-column, so it is never
        // rearranged on resize.
        const bool two = !hasRightColumn() || width() >= both;
        // Most resizes leave the mode as it is, and they return here without touching the grid.
        if (_twoColumns == two)
            return;
        _twoColumns = two;
        for (const ModuleRow &row : _rows) {
            _grid->removeWidget(row.label);
            _grid->removeWidget(row.box);
        }
        int rows[2] = {0, 0};
        // In stacked mode the right column's rows start under the last left-column row.
        int below = 0;
        for (const ModuleRow &row : _rows)
            below += row.column == 0 ? 1 : 0;
        for (const ModuleRow &row : _rows) {
            const int side = two ? row.column : 0;
            const int line = two || row.column == 0 ? rows[row.column]++ : below + rows[1]++;
            row.label->setFixedWidth(_labels[side]);
            row.box->setFixedWidth(_boxes[side]);
            _grid->addWidget(row.label, line, side * 3);
            _grid->addWidget(row.box, line, side * 3 + 1);
        }
    }

    QGridLayout *_grid;
    std::vector<ModuleRow> _rows;
    std::array<int, 2> _labels{0, 0};
    std::array<int, 2> _boxes{0, 0};
    std::optional<bool> _twoColumns;
};

// The drop-down opens at the flow's current value for `setting`. A pick writes the new code
// through the flow and then rebuilds via `refresh`.
void addBox(ModuleColumns *section, int column, const QString &label, ModuleSetting setting,
            const std::shared_ptr<ImportSettingsFlow> &flow, const std::function<void()> &refresh)
{
    auto *text = settingsLabel(label);
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *box = settingsBox(moduleOptions(setting), flow->moduleValue(setting),
                            [flow, setting, refresh](const QString &code) {
                                flow->setModuleValue(setting, code);
                                refresh();
                            });
    // The label text also names the drop-down, so the same label in two sections gives two boxes
    // with the same object name.
    box->setObjectName(label);
    section->add(text, box, column);
}

// Adds the heading and then an empty ModuleColumns under it to the page layout. The caller fills
// the section with addBox.
ModuleColumns *section(QVBoxLayout *page, QWidget *owner, const QString &heading)
{
    auto *title = settingsLabel(heading, 14, 1);
    title->setObjectName(heading);
    page->addWidget(title);
    auto *holder = new ModuleColumns(owner);
    holder->setObjectName(heading + QStringLiteral(" section"));
    page->addWidget(holder);
    return holder;
}

} // namespace

QWidget *globalsContainer(QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("globalsContainer"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 16, 0, 0);
    return page;
}

// An empty layout means the page has not been built yet; building adds at least the sections and
// the footer.
bool globalsContainerBuilt(const QWidget *page)
{
    return page->layout()->count() > 0;
}

void buildGlobalsContainer(QWidget *page, const SettingsActions &actions, AppContainer &container)
{
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    // One flow object is shared by every drop-down callback, which keep it alive through their
    // captures.
    auto flow = std::make_shared<ImportSettingsFlow>(container);
    const std::function<void()> refresh = actions.refresh;

    ModuleColumns *general = section(layout, page, QStringLiteral("General"));
    addBox(general, 0, QStringLiteral("Rename"), ModuleSetting::trackRename, flow, refresh);

    ModuleColumns *proTools = section(layout, page, QStringLiteral("Pro Tools"));
    addBox(proTools, 0, QStringLiteral("Import audio"), ModuleSetting::importAudio, flow, refresh);
    addBox(proTools, 0, QStringLiteral("Clip renaming"), ModuleSetting::clipRenaming, flow, refresh);
    addBox(proTools, 1, QStringLiteral("Track height"), ModuleSetting::trackHeight, flow, refresh);

    ModuleColumns *logic = section(layout, page, QStringLiteral("Logic Pro"));
    addBox(logic, 0, QStringLiteral("Import audio"), ModuleSetting::importAudioLogic, flow, refresh);
    addBox(logic, 1, QStringLiteral("Clip renaming"), ModuleSetting::clipRenamingLogic, flow, refresh);
    // One width per column for every section, its widest label's and entry's, so the columns line up.
    std::array<int, 2> labels{130, 0};
    std::array<int, 2> boxes{0, 0};
    for (const ModuleColumns *each : {general, proTools, logic}) {
        for (const ModuleRow &row : each->rows()) {
            // Polishing first applies the style sheet's font, so the size hint measures the text
            // as it will be drawn.
            row.label->ensurePolished();
            labels[row.column] = std::max(labels[row.column], row.label->sizeHint().width());
            boxes[row.column] = std::max(boxes[row.column], row.box->width());
        }
    }
    for (ModuleColumns *each : {general, proTools, logic})
        each->setWidths(labels, boxes);
    layout->addStretch();

    CadroTextButton *restore = restoreDefaultButton();
    QObject::connect(restore, &CadroTextButton::clicked, restore, actions.restore);
    layout->addWidget(CancelSave(actions, restore));
    // Built into a page already shown: its parts show now rather than at the next turn.
    for (QWidget *child : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // Children added to a widget that is already visible are not shown automatically. Windows,
        // and widgets hidden or shown on purpose, are left alone.
        if (page->isVisible() && !child->isWindow() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide))
            child->show();
    }
}

} // namespace cadro
