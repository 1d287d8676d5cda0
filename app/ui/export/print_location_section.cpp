/*
 * Shows and edits where a print goes: an output folder box and, only while the web settings report
 * `samplyActive`, a project row with its own path box. Clicks start detached coroutines (the
 * flow's folder picker, or the filesystem browser through pickSamply), and the section writes
 * nothing to the model itself. What the boxes show comes only from sync, which the constructor
 * calls once and the print settings dialog's refresh calls again on each change.
 */
#include "ui/export/print_location_section.h"

#include "core/async.h"
#include "core/logging.h"
#include "core/string_functions.h"
#include "flows/export/print_settings_flow.h"
#include "state/providers.h"
#include "ui/controls/text_label.h"
#include "ui/export/print_settings_rows.h"
#include "ui/export/samply_filesystem.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace cadro {

PrintLocationSection::PrintLocationSection(PrintSettingsFlow &flow, AppContainer &container, QWidget *parent)
    : QWidget(parent)
    , _flow(flow)
    , _ref(container)
{
    setObjectName(QStringLiteral("Location"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(whiteLabel(QStringLiteral("Location"), this, 14, 1, true));
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(rowLabel(QStringLiteral("Output folder"), this));
    _folder = pathBox(QStringLiteral("Output folder"), this);
    setPathBoxPlaceholder(_folder, QStringLiteral("Choose a folder"));
    PrintSettingsFlow *f = &_flow;
    // detach starts the picker without waiting for it; the chosen folder reaches the box through a
    // later sync.
    connect(_folder, &QPushButton::clicked, this, [f] { detach(f->pickFolder()); });
    folderRow->addWidget(_folder);
    folderRow->addStretch();
    layout->addLayout(folderRow);

    // The project row is built only when it turns present, so its button holds the section through
    // a QPointer and does nothing if the section is gone by the click.
    QPointer<PrintLocationSection> self(this);
    _samply = new ConditionalRow(
        [self](QWidget *parent) {
            auto *row = new QWidget(parent);
            auto *samplyRow = new QHBoxLayout(row);
            samplyRow->setContentsMargins(0, 0, 0, 0);
            samplyRow->addWidget(rowLabel(QStringLiteral("Samply"), row));
            QPushButton *samply = pathBox(QStringLiteral("Samply"), row);
            QObject::connect(samply, &QPushButton::clicked, samply, [self] {
                if (self)
                    detach(self->pickSamply());
            });
            samplyRow->addWidget(samply);
            samplyRow->addStretch();
            return row;
        },
        this);
    layout->addWidget(_samply);
    sync();
}

void PrintLocationSection::sync()
{
    const ExportDataModel &model = _ref.read(exportProvider);
    // Only when isProTools() and the location points at the session folder does the fixed label
    // fill the narrow box; otherwise the custom directory fills the wide box, and with no location
    // its text is empty, which lets the "Choose a folder" hint show.
    const bool sessionFolder = _flow.isProTools() && model.location && model.location->isSessionFolder;
    if (sessionFolder)
        showInPathBox(_folder, QStringLiteral("Bounced Files"), false);
    else
        showInPathBox(_folder, cleanedPath(model.location ? model.location->customDirectory : QString()), true);
    _samply->setPresent(_ref.read(webSettingsProvider).samplyActive);
    // With the row absent there is no project box to update.
    if (!_samply->row())
        return;
    // Found by the object name that pathBox gave the button.
    auto *samply = _samply->row()->findChild<QPushButton *>(QStringLiteral("Samply"));
    if (model.samplyProjectId)
        showInPathBox(samply, shortenStringBackward(model.samplyProjectName.value_or(QString())), true);
    else
        showInPathBox(samply, QStringLiteral("Open library"), false);
}

QCoro::Task<> PrintLocationSection::pickSamply()
{
    // Held locally so the reads after the await go through the container, not through the
    // section's members.
    AppContainer &ref = _ref;
    co_await showSamplyFilesystem(ref);
    const ExportDataModel &model = ref.read(exportProvider);
    // Logs the id and name the browser left in the model, or "null" for either one that is unset.
    qCInfo(lcApp).noquote() << model.samplyProjectId.value_or(QStringLiteral("null"));
    qCInfo(lcApp).noquote() << model.samplyProjectName.value_or(QStringLiteral("null"));
}

} // namespace cadro
