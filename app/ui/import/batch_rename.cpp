/*
 * Shows the batch rename dialog over the current screen and feeds its edits into a
 * BatchRenameState read from the container. Three rows, one for each rename mode (find and
 * replace, add text, number by format), are built once and then only shown or hidden. Two popup
 * pickers choose the mode and whether added text goes before or after the name, and they are
 * rebuilt on every choice. Each field writes straight into one of the state's strings. Return or
 * the Rename button asks the state to act, and the dialog closes only when the state reports
 * success.
 */
#include "ui/import/batch_rename.h"

#include "core/app_container.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_popup_button.h"
#include "ui/controls/cadro_style.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/dialog_button_row.h"
#include "ui/controls/text_label.h"
#include "ui/controls/ui_resources.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace cadro {

namespace {

// The start number field holds at most seven digits.
constexpr int startNumberLength = 7;

QLabel *renameLabel(const QString &text, int size = 11)
{
    auto *label = plainLabel(text);
    QFont font = label->font();
    font.setPointSize(size);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(whiteAt(0.85).name(QColor::HexArgb)));
    return label;
}

QIcon renameDownArrow()
{
    ensureUiResources();
    return QIcon(QStringLiteral(":/cadro/icons/chevron-down.svg"));
}

} // namespace

BatchRenameDialog::BatchRenameDialog(AppContainer &ref)
    : OverlayDialog(Placement::centred, {440, 180}, blackAt(0.4))
    , _state(ref.read(instrumentNotifierProvider))
    , _replaceRow(new QWidget)
    , _addRow(new QWidget)
    , _formatRow(new QWidget)
{
    setObjectName(QStringLiteral("batchRenameDialog"));
    auto *layout = new QVBoxLayout(panel());
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(10);

    auto *head = new QHBoxLayout;
    head->addWidget(renameLabel(QStringLiteral("Batch rename"), 15));
    head->addStretch();
    layout->addLayout(head);
    // The pickers row starts with only a stretch. rebuildPickers inserts the mode picker at index
    // 0, ahead of that stretch, so the picker sits at the left.
    _pickers = new QHBoxLayout;
    _pickers->addStretch();
    layout->addLayout(_pickers);

    auto *replace = new QHBoxLayout(_replaceRow);
    replace->setContentsMargins(0, 0, 0, 0);
    replace->addWidget(renameLabel(QStringLiteral("Find: ")));
    // Find and Replace both submit in replaceText mode, so Return in either field does the same
    // thing.
    replace->addWidget(field(QStringLiteral("findField"), &_state.findText, BatchRenameState::replaceText));
    replace->addWidget(renameLabel(QStringLiteral("Replace with: ")));
    replace->addWidget(field(QStringLiteral("replaceField"), &_state.replacementText, BatchRenameState::replaceText));

    auto *add = new QHBoxLayout(_addRow);
    add->setContentsMargins(0, 0, 0, 0);
    add->addWidget(renameLabel(QStringLiteral("Text to add: ")));
    add->addWidget(field(QStringLiteral("addField"), &_state.addedText, BatchRenameState::addText));

    auto *format = new QHBoxLayout(_formatRow);
    format->setContentsMargins(0, 0, 0, 0);
    format->addWidget(renameLabel(QStringLiteral("Format: ")));
    format->addWidget(field(QStringLiteral("formatField"), &_state.formatText, BatchRenameState::format));
    format->addWidget(renameLabel(QStringLiteral("Start at number: ")));
    QLineEdit *start = field(QStringLiteral("startField"), &_state.startNumber, BatchRenameState::format);
    start->setMaxLength(startNumberLength);
    // The pattern admits digits only, and it also admits empty text, so startNumber can be empty
    // when the state acts on it.
    start->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), start));
    format->addWidget(start);

    layout->addWidget(_replaceRow);
    layout->addWidget(_addRow);
    layout->addWidget(_formatRow);
    layout->addStretch();

    auto *buttons = new DialogButtonRow(Sizes::sm);
    connect(buttons->addButton(QStringLiteral("Cancel"), CadroTextButtonVariant::secondary), &CadroTextButton::clicked, this,
            [this] { reject(); });
    connect(buttons->addButton(QStringLiteral("Rename"), CadroTextButtonVariant::primary), &CadroTextButton::clicked, this,
            [this] { closeIf(_state.rename()); });
    layout->addWidget(buttons);
    rebuildPickers();
}

// Creates a line edit bound to one of the state's strings. The edit starts with the string's
// value, every change writes back through the pointer, and Return submits in the given mode. The
// pointer targets a member of _state, so it lives as long as the dialog.
QLineEdit *BatchRenameDialog::field(const QString &objectName, QString *text, int mode)
{
    // The edit has no parent at first; the layout that receives it reparents it into the dialog.
    auto *edit = new QLineEdit(*text);
    edit->setObjectName(objectName);
    edit->setStyleSheet(cadroStyle::lineEdit());
    connect(edit, &QLineEdit::textChanged, this, [text](const QString &value) { *text = value; });
    connect(edit, &QLineEdit::returnPressed, this, [this, mode] { closeIf(_state.submit(mode)); });
    return edit;
}

void BatchRenameDialog::closeIf(bool closes)
{
    if (closes)
        accept();
}

void BatchRenameDialog::rebuildPickers()
{
    // A picker shows its label as built, so a choice puts fresh ones in place.
    for (QWidget *old : {static_cast<QWidget *>(_modePicker), static_cast<QWidget *>(_positionPicker)}) {
        // On the first call, from the constructor, both pointers are still null, so only the new
        // pickers are made.
        if (old) {
            // Out of the dialog at once; it may be the one whose entry is running.
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
    }
    // The caption is the current mode's label. Each item sets the mode and rebuilds, which is how
    // the caption comes to follow the choice.
    _modePicker = new CadroPopupButton(renameDownArrow(), BatchRenameState::modeLabels.at(_state.mode));
    for (const auto &[value, label] : BatchRenameState::modeLabels) {
        connect(_modePicker->addItem(label), &QAction::triggered, this, [this, value] {
            _state.mode = value;
            rebuildPickers();
        });
    }
    _modePicker->setObjectName(QStringLiteral("modePicker"));
    _pickers->insertWidget(0, _modePicker);

    _positionPicker = new CadroPopupButton(renameDownArrow(), _state.after ? QStringLiteral("After Name") : QStringLiteral("Before Name"));
    connect(_positionPicker->addItem(QStringLiteral("After Name")), &QAction::triggered, this, [this] { _state.after = true; rebuildPickers(); });
    connect(_positionPicker->addItem(QStringLiteral("Before Name")), &QAction::triggered, this, [this] { _state.after = false; rebuildPickers(); });
    _positionPicker->setObjectName(QStringLiteral("positionPicker"));
    // The position picker is appended to the add row after its text field, so it shows only while
    // that row does.
    static_cast<QHBoxLayout *>(_addRow->layout())->addWidget(_positionPicker);

    // Each row is visible only while the state's mode equals that row's mode.
    _replaceRow->setVisible(_state.mode == BatchRenameState::replaceText);
    _addRow->setVisible(_state.mode == BatchRenameState::addText);
    _formatRow->setVisible(_state.mode == BatchRenameState::format);
}

QCoro::Task<> batchRename(QWidget *, AppContainer &ref)
{
    auto *dialog = new BatchRenameDialog(ref);
    // Resumes only once showAndWait finishes, so the caller's await spans the dialog's whole time
    // on screen.
    co_await dialog->showAndWait();
}

} // namespace cadro
