/*
 * Shows a centred overlay for editing the stereo-to-mono conversion rows, with one drop-down per
 * kind of file content. The rows live in the instrument notifier, not in the dialog. Picking a
 * choice or restoring defaults changes them there, and redraw then rebuilds the grid from them.
 * The notifier's changed signal also calls redraw, so changes made elsewhere show at once. Save
 * writes through the store and closes the dialog only when no failure comes back. Otherwise an
 * alert over the dialog says why.
 */
#include "ui/settings/stereo_mono_dialog.h"

#include "core/async.h"
#include "flows/settings/stereo_mono_options.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/dialog_button_row.h"
#include "ui/settings/settings_widgets.h"
#include "ui/shell/overlay_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace cadro {

namespace {

// This is the smallest panel width; redraw widens the panel whenever the rebuilt grid's size hint
// needs more.
constexpr int panelWidth = 470;

class StereoMonoDialog : public OverlayDialog
{
public:
    explicit StereoMonoDialog(AppContainer &container)
        // As tall as its rows and buttons, no empty band between them; wider than 470 where a
        // kind of file and its choices need it on one line.
        : OverlayDialog(Placement::centred, {panelWidth, 0}, blackAt(0.5))
        , _ref(container)
    {
        setObjectName(QStringLiteral("stereoMonoDialog"));
        auto *layout = new QVBoxLayout(panel());
        layout->setContentsMargins(24, 20, 24, 20);
        layout->addWidget(settingsLabel(QStringLiteral("Stereo-mono conversion settings"), 15, 1));
        _rows = new QWidget;
        _rows->setObjectName(QStringLiteral("stereoMonoRows"));
        _rows->setAttribute(Qt::WA_StyledBackground);
        _rows->setStyleSheet(QStringLiteral("#stereoMonoRows { background: %1; border-radius: 8px; }")
                                 .arg(overlayColor.name(QColor::HexArgb)));
        // The rows box gets an empty layout here; each redraw adds its newly built grid to it.
        new QVBoxLayout(_rows);
        layout->addWidget(_rows);
        layout->addSpacing(8);

        CadroTextButton *restore = restoreDefaultButton();
        connect(restore, &CadroTextButton::clicked, this, [this] {
            // Defaults are written into the shared rows, and the grid is then rebuilt from them.
            restoreStereoMonoDefaults(_ref.read(instrumentNotifierProvider).stereoMono);
            redraw();
        });
        const CancelConfirmRow footer = cancelConfirmRow(QStringLiteral("Save"), restore);
        connect(footer.cancel, &CadroTextButton::clicked, this, [this] { reject(); });
        connect(footer.confirm, &CadroTextButton::clicked, this, [this] {
            // A failed write leaves the dialog open and says why over it.
            detach(settingsStoreFailure(saveStereoMono(_ref)), this, [this](const std::optional<SettingsFailure> &failure) {
                // An empty optional means the write succeeded, which closes the dialog as
                // accepted.
                if (failure)
                    showSettingsNotSaved(*failure, this);
                else
                    accept();
            });
        });
        layout->addWidget(footer.row);
        // The dialog is the connection's context, so notifier changes stop calling redraw once the
        // dialog is gone.
        connect(&container.read(instrumentNotifierProvider), &ChangeNotifier::changed, this, &StereoMonoDialog::redraw);
        redraw();
    }

private:
    void redraw()
    {
        // The old grid is hidden and unparented at once, so findChildren below sees only the new
        // drop-downs. Its deletion waits for the event loop because redraw can run from a slot of
        // one of the old grid's own drop-downs.
        if (_content) {
            _content->hide();
            _content->setParent(nullptr);
            _content->deleteLater();
        }
        _content = new QWidget;
        auto *grid = new QGridLayout(_content);
        grid->setContentsMargins(16, 12, 16, 12);
        grid->setColumnStretch(0, 1);
        grid->setHorizontalSpacing(16);
        grid->addWidget(settingsLabel(QStringLiteral("File content"), 11, 0.6), 0, 0);
        grid->addWidget(settingsLabel(QStringLiteral("Conversion"), 11, 0.6), 0, 1);
        // A row without an "options" array gets a drop-down with no entries.
        const Json &rows = _ref.read(instrumentNotifierProvider).stereoMono;
        // The headers take grid row 0. Each setting then uses two grid rows, its drop-down line
        // and a divider, so setting i sits at grid row 1 + 2i. For example, i = 2 gives row 5,
        // with its divider at row 6.
        int line = 1;
        for (size_t i = 0; i < rows.size(); ++i) {
            const Json &row = rows[i];
            grid->addWidget(settingsLabel(readString(row, "title")), line, 0);
            SettingOptions options;
            if (const auto it = row.find("options"); it != row.end() && it->is_array()) {
                for (const Json &option : *it)
                    options.push_back({readString(option, "value"), readString(option, "label")});
            }
            // The slot captures the position, not the JSON row, because the rows are read again
            // from the notifier on each pick.
            const int index = int(i);
            auto *box = settingsBox(options, readString(row, "value"), [this, index](const QString &value) {
                chooseStereoMonoOption(_ref.read(instrumentNotifierProvider).stereoMono, index, value);
                redraw();
            }, 210);
            box->setObjectName(QStringLiteral("stereoMonoRow%1").arg(index));
            grid->addWidget(box, line++, 1);
            auto *divider = new QFrame;
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: %1;").arg(whiteAt(0.1).name(QColor::HexArgb)));
            grid->addWidget(divider, line++, 0, 1, 2);
        }
        // One width for every drop-down, the widest entry's, so the column lines up.
        const QList<QComboBox *> boxes = _content->findChildren<QComboBox *>();
        int widest = 0;
        for (const QComboBox *box : boxes)
            widest = std::max(widest, box->width());
        for (QComboBox *box : boxes)
            box->setFixedWidth(widest);
        _rows->layout()->addWidget(_content);
        // Height 0, as in the constructor; the width is the larger of 470 and what the rebuilt
        // panel asks for.
        setPanelSize({std::max(panelWidth, panel()->sizeHint().width()), 0});
    }

    AppContainer &_ref;
    QWidget *_rows;
    // A guarded pointer that starts null, so the first redraw skips removing an old grid, and it
    // turns null if the grid is destroyed elsewhere.
    QPointer<QWidget> _content;
};

} // namespace

QCoro::Task<> showStereoMonoConversionOverlay(AppContainer &container)
{
    // The task ends when showAndWait completes, that is, when the dialog closes.
    co_await (new StereoMonoDialog(container))->showAndWait();
}

} // namespace cadro
