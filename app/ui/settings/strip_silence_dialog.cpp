/*
 * Shows the strip-silence dialog for one DAW, Pro Tools or Logic Pro, with a slider, a text field
 * and a unit per setting. StripSilenceOptions holds the working values and converts between
 * values, slider positions and display text. The widgets only forward edits to it, and redraw
 * reads every slider and field back from it. Restore, Cancel and Save go through the same object.
 * Save writes through the store and closes the dialog only on success; otherwise an alert over the
 * dialog shows the failure.
 */
#include "ui/settings/strip_silence_dialog.h"

#include "core/async.h"
#include "flows/settings/strip_silence_options.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/dialog_button_row.h"
#include "ui/settings/settings_widgets.h"
#include "ui/shell/overlay_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace cadro {

namespace {

/** The dialog of one DAW; its values live in InstrumentNotifier, only the snapshot here. */
class StripSilenceDialog : public OverlayDialog
{
public:
    StripSilenceDialog(Daw daw, AppContainer &container)
        // As tall as its rows and buttons: no empty band between them.
        : OverlayDialog(Placement::centred, {550, 0}, blackAt(0.5))
        , _options(daw, container.read(instrumentNotifierProvider), container.read(unreadableTextsProvider))
    {
        setObjectName(QStringLiteral("stripSilenceDialog"));
        auto *layout = new QVBoxLayout(panel());
        layout->setContentsMargins(24, 20, 24, 20);
        layout->addWidget(settingsLabel(_options.title(), 15, 1));
        auto *rows = new QWidget;
        rows->setObjectName(QStringLiteral("stripSilenceRows"));
        rows->setAttribute(Qt::WA_StyledBackground);
        rows->setStyleSheet(QStringLiteral("#stripSilenceRows { background: %1; border-radius: 8px; }")
                                .arg(overlayColor.name(QColor::HexArgb)));
        auto *grid = new QGridLayout(rows);
        grid->setContentsMargins(16, 14, 16, 14);
        grid->setVerticalSpacing(14);
        // The grid row number equals the setting's index in the options, and the slots capture it
        // to address that setting.
        for (int row = 0; row < int(_options.rows().size()); ++row) {
            const StripSilenceRow &r = _options.rows()[size_t(row)];
            auto *label = settingsLabel(r.label);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // At least as wide as the settings' labels, wider where a label needs it ("Min strip duration").
            label->setMinimumWidth(130);
            grid->addWidget(label, row, 0);
            auto *slider = new QSlider(Qt::Horizontal);
            slider->setObjectName(r.key + QStringLiteral("Slider"));
            // The slider works in positions from 0 up to the options' maximum for this row; the
            // options map each position to a value.
            slider->setRange(0, _options.sliderMaximum(row));
            // A slider move sets the value from the position, and redraw then rewrites the field's
            // text from that value.
            connect(slider, &QSlider::valueChanged, this, [this, row](int position) {
                _options.setFromSlider(row, position);
                redraw();
            });
            grid->addWidget(slider, row, 1);
            auto *field = new QLineEdit;
            field->setObjectName(r.key + QStringLiteral("Field"));
            field->setFixedWidth(50);
            field->setAlignment(Qt::AlignRight);
            field->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: %1; border: 1px solid %2;"
                                                " border-radius: 4px; }")
                                     .arg(whiteAt(0.06).name(QColor::HexArgb), whiteAt(0.15).name(QColor::HexArgb)));
            // Only Return takes the text; leaving the field keeps it as typed.
            connect(field, &QLineEdit::returnPressed, this, [this, row, field] {
                // When submitText returns false, nothing is redrawn, so the field keeps the text
                // as typed.
                if (_options.submitText(row, field->text()))
                    redraw();
            });
            grid->addWidget(field, row, 2);
            grid->addWidget(settingsLabel(r.unit), row, 3);
            // Sliders and fields are pushed in row order, so the same index in both vectors is the
            // same setting, which redraw relies on.
            _sliders.push_back(slider);
            _fields.push_back(field);
        }
        layout->addWidget(rows);
        layout->addSpacing(8);

        CadroTextButton *restore = restoreDefaultButton();
        connect(restore, &CadroTextButton::clicked, this, [this] {
            // Defaults go into the options, and redraw shows them in every slider and field.
            _options.restoreDefaults();
            redraw();
        });
        const CancelConfirmRow footer = cancelConfirmRow(QStringLiteral("Save"), restore);
        connect(footer.cancel, &CadroTextButton::clicked, this, [this] {
            // The options are told of the cancel before the dialog is rejected.
            _options.cancel();
            reject();
        });
        connect(footer.confirm, &CadroTextButton::clicked, this, [this] {
            // A failed write leaves the dialog open and says why over it.
            detach(settingsStoreFailure(_options.save()), this, [this](const std::optional<SettingsFailure> &failure) {
                if (failure)
                    showSettingsNotSaved(*failure, this);
                else
                    accept();
            });
        });
        layout->addWidget(footer.row);
        // The first redraw fills every slider and field, which are still empty at this point.
        redraw();
    }

private:
    /** Every field from the current values, which drops text typed and not taken. */
    void redraw()
    {
        for (int row = 0; row < int(_sliders.size()); ++row) {
            // Without the blocker, setValue would emit valueChanged, feed the position back
            // through setFromSlider and start redraw again from inside redraw.
            QSignalBlocker block(_sliders[size_t(row)]);
            _sliders[size_t(row)]->setValue(_options.sliderPosition(row));
            // setText does not emit returnPressed, so the fields need no blocker.
            _fields[size_t(row)]->setText(_options.displayText(row));
        }
    }

    // Holds the values being edited, from the snapshot taken at construction until save or cancel.
    StripSilenceOptions _options;
    std::vector<QSlider *> _sliders;
    std::vector<QLineEdit *> _fields;
};

// The dialog is created for `daw`, and the task ends when it closes.
QCoro::Task<> showFor(Daw daw, AppContainer &container)
{
    co_await (new StripSilenceDialog(daw, container))->showAndWait();
}

} // namespace

QCoro::Task<> showStripSilenceOverlay(AppContainer &container)
{
    // The Pro Tools variant of the same dialog.
    co_await showFor(Daw::ProTools, container);
}

QCoro::Task<> showStripSilenceLogicOverlay(AppContainer &container)
{
    // The Logic Pro variant of the same dialog.
    co_await showFor(Daw::Logic, container);
}

} // namespace cadro
