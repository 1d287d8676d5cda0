#include "ui/settings/globals_container.h"

#include "ui/settings/import_container.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace cadro {

namespace {

void addBox(QGridLayout *grid, int row, int column, const QString &label, ModuleSetting setting,
            const std::shared_ptr<ImportSettingsFlow> &flow, const std::function<void()> &refresh)
{
    auto *text = settingsLabel(label);
    text->setFixedWidth(130);
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(text, row, column * 2);
    auto *box = settingsBox(moduleOptions(setting), flow->moduleValue(setting),
                            [flow, setting, refresh](const QString &code) {
                                flow->setModuleValue(setting, code);
                                refresh();
                            });
    box->setObjectName(label);
    grid->addWidget(box, row, column * 2 + 1);
}

QGridLayout *section(QVBoxLayout *page, QWidget *owner, const QString &heading)
{
    auto *title = settingsLabel(heading, 14, 1);
    title->setObjectName(heading);
    page->addWidget(title);
    auto *holder = new QWidget(owner);
    holder->setObjectName(heading + QStringLiteral(" section"));
    auto *grid = new QGridLayout(holder);
    grid->setContentsMargins(0, 4, 0, 14);
    grid->setHorizontalSpacing(12);
    grid->setColumnStretch(4, 1);
    page->addWidget(holder);
    return grid;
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

bool globalsContainerBuilt(const QWidget *page)
{
    return page->layout()->count() > 0;
}

void buildGlobalsContainer(QWidget *page, const SettingsActions &actions, AppContainer &container)
{
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    auto flow = std::make_shared<ImportSettingsFlow>(container);
    const std::function<void()> refresh = actions.refresh;

    QGridLayout *general = section(layout, page, QStringLiteral("General"));
    addBox(general, 0, 0, QStringLiteral("Rename"), ModuleSetting::trackRename, flow, refresh);

    QGridLayout *proTools = section(layout, page, QStringLiteral("Pro Tools"));
    addBox(proTools, 0, 0, QStringLiteral("Import audio"), ModuleSetting::importAudio, flow, refresh);
    addBox(proTools, 1, 0, QStringLiteral("Clip renaming"), ModuleSetting::clipRenaming, flow, refresh);
    addBox(proTools, 0, 1, QStringLiteral("Track height"), ModuleSetting::trackHeight, flow, refresh);

    QGridLayout *logic = section(layout, page, QStringLiteral("Logic Pro"));
    addBox(logic, 0, 0, QStringLiteral("Import audio"), ModuleSetting::importAudioLogic, flow, refresh);
    addBox(logic, 0, 1, QStringLiteral("Clip renaming"), ModuleSetting::clipRenamingLogic, flow, refresh);
    // One width for every drop-down of the page, the widest entry's, so the columns line up.
    const QList<QComboBox *> boxes = page->findChildren<QComboBox *>();
    int widest = 0;
    for (const QComboBox *box : boxes)
        widest = std::max(widest, box->width());
    for (QComboBox *box : boxes)
        box->setFixedWidth(widest);
    layout->addStretch();

    layout->addWidget(CancelSave(actions, restoreDefaultButton(actions.restore)));
    // Built into a page already shown: its parts show now rather than at the next turn.
    for (QWidget *child : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (page->isVisible() && !child->isWindow() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide))
            child->show();
    }
}

} // namespace cadro
