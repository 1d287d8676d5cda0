/*
 * Row widgets shared by the print settings sections. Each row sets a fixed-width label beside a
 * fixed-width value, so labels and values of all sections form two columns. ChoiceRow and CheckRow
 * report what the user asks for and show only values pushed in by showValue; path boxes show a
 * path or a label, and a hint while empty. ConditionalRow builds its row on demand and destroys it
 * when it is no longer wanted, so a caller must look the row up again after each setPresent.
 */
#include "ui/export/print_settings_rows.h"

#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_checkbox.h"
#include "ui/controls/cadro_combo_box.h"
#include "ui/controls/cadro_style.h"
#include "ui/controls/text_label.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace cadro {

QLabel *rowLabel(const QString &text, QWidget *parent)
{
    auto *label = whiteLabel(text, parent, printSettingsTextSize, printSettingsTextOpacity);
    label->setFixedWidth(printSettingsLabelWidth);
    return label;
}

ChoiceRow::ChoiceRow(const QString &label, const std::vector<std::pair<QString, int>> &entries, QWidget *parent)
    : QWidget(parent)
    , _combo(new CadroComboBox(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rowLabel(label, this));
    // Named after the label, so the combo can be found by object name.
    _combo->setObjectName(label);
    _combo->setFixedWidth(printSettingsValueWidth);
    for (const auto &[text, value] : entries)
        _combo->addItem(text, value);
    // No entry shows until showValue is called.
    _combo->setCurrentIndex(-1);
    // Only the user's choice is reported; showing a value is not a choice.
    connect(_combo, &QComboBox::activated, this, [this](int index) { emit chosen(_combo->itemData(index).toInt()); });
    layout->addWidget(_combo);
    layout->addStretch();
}

void ChoiceRow::showValue(std::optional<int> value)
{
    // findData gives −1 for a value with no entry, which, like nullopt, clears the shown entry.
    // Example: entries holding 0 and 1, value 2 → index −1, empty combo.
    const int index = value ? _combo->findData(*value) : -1;
    if (_combo->currentIndex() != index)
        _combo->setCurrentIndex(index);
}

CheckRow::CheckRow(const QString &label, QWidget *parent)
    : QWidget(parent)
    , _box(new CadroCheckbox(false, this))
{
    // The request is forwarded as is; the row itself sets its box only in showValue.
    connect(_box, &CadroCheckbox::changeRequested, this, &CheckRow::changeRequested);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _box->setObjectName(label);
    layout->addWidget(_box);
    layout->addWidget(whiteLabel(label, this, printSettingsTextSize, printSettingsTextOpacity));
    // As wide as its box and label: a mark placed after it stands beside the label.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void CheckRow::showValue(bool value)
{
    if (_box->value() != value)
        _box->setValue(value);
}

void CheckRow::setLocked(bool locked)
{
    _box->setEnabled(!locked);
}

namespace {

// Horizontal padding in the style sheet and the inset of the painted hint.
constexpr int pathPadding = 10;

class PathBox : public QPushButton
{
public:
    using QPushButton::QPushButton;

    QString hint;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPushButton::paintEvent(event);
        // The hint is drawn only for an empty box with a hint set.
        if (!text().isEmpty() || hint.isEmpty())
            return;
        // The alignment follows the "wide" property that showInPathBox sets, and the inset adds
        // the 1 px border to the padding.
        QPainter painter(this);
        painter.setPen(cadroStyle::placeholderText);
        const Qt::Alignment across = property("wide").toBool() ? Qt::AlignLeft : Qt::AlignHCenter;
        // Inside the border, where the style sheet's padding puts a path.
        painter.drawText(rect().adjusted(pathPadding + 1, 0, -pathPadding - 1, 0), across | Qt::AlignVCenter, hint);
    }
};

} // namespace

QPushButton *pathBox(const QString &name, QWidget *parent)
{
    auto *box = new PathBox(parent);
    box->setObjectName(name);
    box->setCursor(Qt::PointingHandCursor);
    box->setFixedHeight(cadroStyle::fieldHeight);
    return box;
}

void showInPathBox(QPushButton *box, const QString &text, bool wide)
{
    // Text and style are set only on change, as setStyleSheet re-polishes the widget on each call
    // and sync runs often.
    if (box->text() != text)
        box->setText(text);
    // 360 px holds a path; the narrow box matches the value column.
    box->setFixedWidth(wide ? 360 : printSettingsValueWidth);
    box->setProperty("wide", wide);
    // A label sits centred in its short box; a path reads from its start in the wide one.
    const QString style = QStringLiteral("QPushButton { color: white; background: %1; border: 1px solid %2; border-radius: %3px;"
                                         " padding: 0 %6px; text-align: %4; }"
                                         "QPushButton:hover { border-color: %5; }")
                              .arg(cadroStyle::fieldFill.name(QColor::HexArgb), cadroStyle::fieldBorder.name(QColor::HexArgb))
                              .arg(cadroStyle::fieldRadius)
                              .arg(wide ? QStringLiteral("left") : QStringLiteral("center"), whiteAt(0.3).name(QColor::HexArgb))
                              .arg(pathPadding);
    // QString::arg fills the lowest-numbered marker left: %1 and %2 with the colours, %3 with the
    // radius, %4 and %5 with alignment and hover colour, and %6 with the padding last, though it
    // stands earlier in the text.
    if (box->styleSheet() != style)
        box->setStyleSheet(style);
}

void setPathBoxPlaceholder(QPushButton *box, const QString &hint)
{
    // A button not made by pathBox is left without a hint.
    if (auto *path = dynamic_cast<PathBox *>(box)) {
        path->hint = hint;
        // Repainted so the hint shows at once.
        path->update();
    }
}

ConditionalRow::ConditionalRow(std::function<QWidget *(QWidget *parent)> build, QWidget *parent)
    : QWidget(parent)
    , _build(std::move(build))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Hidden while no row is present, so the empty place takes no room in the layout.
    setVisible(false);
}

void ConditionalRow::setPresent(bool present)
{
    // Nothing happens when the wish matches the current state, so a row is not rebuilt on each
    // sync.
    if (present == (_row != nullptr))
        return;
    if (present) {
        _row = _build(this);
        layout()->addWidget(_row);
        _row->show();
        setVisible(true);
        return;
    }
    // The row may be the sender of the change that takes it away: it goes once its event is done.
    QWidget *gone = _row;
    // Cleared first so row() already reports none.
    _row = nullptr;
    layout()->removeWidget(gone);
    gone->hide();
    // Detached from layout and parent at once so its room closes now; deleted later for the reason
    // above.
    gone->setParent(nullptr);
    gone->deleteLater();
    setVisible(false);
}

} // namespace cadro
