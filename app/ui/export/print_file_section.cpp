/*
 * Builds the "File" block of the print settings: a base file name field, then either the Pro Tools
 * rows (mix source, I/O refresh, method, timeline recall) or the Logic rows (method and Bounce in
 * Master). Most controls write straight into the export model held by the container. The master
 * switch and the I/O refresh go through PrintSettingsFlow instead. sync() copies the model back
 * into the controls. The Logic method row shows only while bouncing in master, and the master
 * switch is locked when the flow's opening asks for it.
 */
#include "ui/export/print_file_section.h"

#include "core/async.h"
#include "flows/export/print_settings_flow.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/cadro_style.h"
#include "ui/controls/info_mark.h"
#include "ui/controls/text_label.h"
#include "ui/export/print_settings_rows.h"
#include "ui/settings/output_choosers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadro {

namespace {

std::vector<std::pair<QString, int>> methods(const QString &online)
{
    // Both DAWs get the same three choices; only the first label differs ("Online" for Pro Tools,
    // "Realtime" for Logic), and its value is Method::online in both.
    return {{online, int(Method::online)}, {QStringLiteral("Offline"), int(Method::offline)}, {QStringLiteral("Auto"), int(Method::autoMethod)}};
}

} // namespace

PrintFileSection::PrintFileSection(PrintSettingsFlow &flow, AppContainer &container, bool proTools, QWidget *parent)
    : QWidget(parent)
    , _flow(flow)
    , _ref(container)
    , _proTools(proTools)
{
    setObjectName(QStringLiteral("File"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(whiteLabel(QStringLiteral("File"), this, 14, 1, true));

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(rowLabel(QStringLiteral("Base file name"), this));
    _name = new QLineEdit(this);
    _name->setObjectName(QStringLiteral("Base file name"));
    _name->setFixedWidth(300);
    _name->setStyleSheet(cadroStyle::lineEdit());
    // It goes before every print's name in the bounced files; empty, the names stand alone.
    _name->setPlaceholderText(QStringLiteral("Optional, goes before every file name"));
    AppContainer *ref = &_ref;
    // Every keystroke writes the model; sync() sets the text only when it differs, so the field is
    // not reset under the user's cursor.
    connect(_name, &QLineEdit::textChanged, this, [ref](const QString &text) { ref->read(exportProvider).setBaseFileName(text); });
    nameRow->addWidget(_name);
    nameRow->addStretch();
    layout->addLayout(nameRow);

    auto *columns = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    // Pro Tools fills the left column with its own block and leaves the right one empty; Logic
    // puts the method on the left and the master switch on the right.
    if (_proTools) {
        left->addWidget(proToolsRows(this));
    } else {
        // sync() makes this slot present only while Bounce in Master is on.
        _logicMethod = new ConditionalRow(
            [ref](QWidget *parent) {
                auto *row = new ChoiceRow(QStringLiteral("Method"), methods(QStringLiteral("Realtime")), parent);
                QObject::connect(row, &ChoiceRow::chosen, row, [ref](int value) { ref->read(exportProvider).setMethod(Method(value)); });
                return row;
            },
            this);
        left->addWidget(_logicMethod);
        right->addWidget(logicMasterRow(this));
    }
    left->setAlignment(Qt::AlignTop);
    right->setAlignment(Qt::AlignTop);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    layout->addLayout(columns);
    sync();
}

QWidget *PrintFileSection::proToolsRows(QWidget *parent)
{
    auto *rows = new QWidget(parent);
    auto *layout = new QVBoxLayout(rows);
    layout->setContentsMargins(0, 0, 0, 0);
    AppContainer *ref = &_ref;
    PrintSettingsFlow *flow = &_flow;

    auto *mix = new QHBoxLayout;
    mix->addWidget(rowLabel(QStringLiteral("Mix Source"), rows));
    // The chooser follows the export model and the route lists itself; it stands as wide as
    // the drop-downs below it, so that the values line up.
    QToolButton *chooser = selectMixSourcePrint(_ref, [] {});
    chooser->setFixedWidth(printSettingsValueWidth);
    mix->addWidget(chooser);
    auto *refreshIo = new QToolButton(rows);
    refreshIo->setObjectName(QStringLiteral("Refresh I/O"));
    refreshIo->setIcon(appIcon(AppIcon::refresh));
    refreshIo->setIconSize(QSize(16, 16));
    refreshIo->setToolTip(QStringLiteral("Refresh I/O"));
    refreshIo->setCursor(Qt::PointingHandCursor);
    refreshIo->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; padding: 4px; }"
                                            "QToolButton:hover { background: %1; border-radius: 4px; }")
                                 .arg(whiteAt(0.08).name(QColor::HexArgb)));
    // The refresh runs detached and the click returns at once; the flow is reached by raw pointer,
    // so it must outlive this section.
    connect(refreshIo, &QToolButton::clicked, this, [flow] { detach(flow->refreshIo()); });
    mix->addWidget(refreshIo);
    mix->addStretch();
    layout->addLayout(mix);

    _method = new ChoiceRow(QStringLiteral("Method"), methods(QStringLiteral("Online")), rows);
    connect(_method, &ChoiceRow::chosen, this, [ref](int value) { ref->read(exportProvider).setMethod(Method(value)); });
    layout->addWidget(_method);

    auto *recall = new QHBoxLayout;
    // Enabled and Disabled map to 1 and 0, stored as the model's bool.
    _recall = new ChoiceRow(QStringLiteral("Timeline Recall"), {{QStringLiteral("Enabled"), 1}, {QStringLiteral("Disabled"), 0}}, rows);
    connect(_recall, &ChoiceRow::chosen, this, [ref](int value) { ref->read(exportProvider).setTimelineRecall(value == 1); });
    recall->addWidget(_recall);
    auto *info = infoMark(QStringLiteral("This feature applies only to the Shortcut Print flow. \nWhen enabled, Cadro uses the timeline "
                                         "selection that the user decide for each print.\nIf disabled, Cadro uses the Pro Tools standard "
                                         "selection instead."),
                          400, rows);
    info->setObjectName(QStringLiteral("timelineRecallInfo"));
    recall->addWidget(info);
    recall->addStretch();
    layout->addLayout(recall);
    return rows;
}

QWidget *PrintFileSection::logicMasterRow(QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *master = new QHBoxLayout(row);
    master->setContentsMargins(0, 0, 0, 0);
    const PrintSettingsOpening &opening = _flow.opening();
    PrintSettingsFlow *flow = &_flow;
    _master = new CheckRow(QStringLiteral("Bounce in Master"), row);
    // When locked, no toggle is connected, so the switch only mirrors the model's value.
    if (opening.masterLock)
        _master->setLocked(true);
    else
        connect(_master, &CheckRow::changeRequested, this, [flow] { flow->toggleIncludeMaster(); });
    master->addWidget(_master);
    if (opening.masterLock) {
        // The tooltip names the lock's cause: muteReason picks the mute text, otherwise the text
        // about tracks that need the master.
        auto *info = infoMark(opening.muteReason ? QStringLiteral("If at least one of your prints is set to Mute, Bounce in Master is required")
                                                 : QStringLiteral("Some selected tracks are not exportable without master"),
                              300, row);
        info->setObjectName(QStringLiteral("masterLockInfo"));
        master->addWidget(info);
    }
    master->addStretch();
    return row;
}

void PrintFileSection::sync()
{
    const ExportDataModel &model = _ref.read(exportProvider);
    if (_name->text() != model.baseFileName)
        _name->setText(model.baseFileName);
    // Pro Tools mode returns here because _logicMethod and _master are only created for Logic,
    // just as _method and _recall are only created for Pro Tools.
    if (_proTools) {
        _method->showValue(int(model.method));
        _recall->showValue(model.timelineRecall ? 1 : 0);
        return;
    }
    _logicMethod->setPresent(model.includeMaster);
    // The cast result is tested because the slot may hold no row.
    if (auto *method = static_cast<ChoiceRow *>(_logicMethod->row()))
        method->showValue(int(model.method));
    _master->showValue(model.includeMaster);
}

} // namespace cadro
