/*
 * Builds and runs the print settings overlay. showPrintPreparationDialog prepares a
 * PrintSettingsFlow, hands it to the dialog and waits until the dialog closes. The dialog lays out
 * the file, audio format and location sections and a button row in one content widget, and calls
 * refresh whenever the flow or a watched shared model notifies. refresh rebuilds the content when
 * the flow's isProTools() no longer matches the one it was built for, then has each section sync
 * and updates the queue buttons. The selected option set is watched through one connection that is
 * swapped whenever the flow names another set.
 */
#include "ui/export/print_settings_dialog.h"

#include "core/async.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/dialog_button_row.h"
#include "ui/controls/text_label.h"
#include "ui/export/export_queue_screens.h"
#include "ui/export/print_audio_format_section.h"
#include "ui/export/print_file_section.h"
#include "ui/export/print_location_section.h"
#include "ui/settings/output_choosers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace cadro {

namespace {

/** Why "Print" and "Add to queue" wait: a disabled action says why. */
QString queueActionRunningTip()
{
    return QStringLiteral("Cadro is still queuing the session. Try again in a moment.");
}

} // namespace

QCoro::Task<> showPrintPreparationDialog(QWidget *context, AppContainer &container)
{
    // The context may be destroyed during the awaits; the QPointer then yields null instead of a
    // dangling pointer.
    QPointer<QWidget> alive(context);
    // The outputs reader is looked up at each read, as a test may put its own in meanwhile.
    auto flow = std::make_unique<PrintSettingsFlow>(container, [](AppContainer &c) { return c.read(outputChooserServicesProvider).getOutputsExport(c); });
    // Preparation finishes before the dialog exists, as the constructor expects a prepared flow.
    co_await flow->prepare();
    auto *dialog = new PrintSettingsDialog(alive, container, std::move(flow));
    co_await dialog->showAndWait();
}

PrintSettingsDialog::PrintSettingsDialog(QWidget *context, AppContainer &container, std::unique_ptr<PrintSettingsFlow> flow)
    // As tall as its rows: a fixed height left half of it empty.
    : OverlayDialog(Placement::centred, {800, 0}, blackAt(0.4))
    , _context(context)
    , _ref(container)
    , _flow(std::move(flow))
{
    setObjectName(QStringLiteral("printSettingsDialog"));
    panel()->setObjectName(QStringLiteral("printSettingsPanel"));
    auto *layout = new QVBoxLayout(panel());
    layout->setContentsMargins(24, 20, 24, 20);
    buildContent();
    // Every source funnels into refresh, so any change syncs all sections rather than a chosen
    // one.
    for (ChangeNotifier *source : std::initializer_list<ChangeNotifier *>{
             _flow.get(), &_ref.read(exportProvider), &_ref.read(exportAudioFormatsProvider), &_ref.read(selectedAudioFormatIndexProvider),
             &_ref.read(webSettingsProvider), &_ref.read(utilityStatesProvider)})
        connect(source, &ChangeNotifier::changed, this, &PrintSettingsDialog::refresh);
    // Done after buildContent, since the set's notifications call refresh, which syncs the
    // sections.
    watchSelectedSet();
}

PrintSettingsDialog::~PrintSettingsDialog()
{
    disconnect(_setConnection);
}

void PrintSettingsDialog::buildContent()
{
    // Old content is hidden and detached at once so it leaves the panel now, and deleted later
    // because a signal from one of its widgets may have led here.
    if (_content) {
        _content->hide();
        _content->setParent(nullptr);
        _content->deleteLater();
    }
    // Recorded so refresh can tell when the DAW flag no longer matches this content.
    _builtForProTools = _flow->isProTools();
    _content = new QWidget(panel());
    _content->setObjectName(QStringLiteral("printSettingsContent"));
    auto *layout = new QVBoxLayout(_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(whiteLabel(QStringLiteral("Print settings"), _content, 19, 1, true));
    _file = new PrintFileSection(*_flow, _ref, _builtForProTools, _content);
    layout->addWidget(_file);
    _audioFormat = new PrintAudioFormatSection(*_flow, _ref, _builtForProTools, _content);
    layout->addWidget(_audioFormat);
    _location = new PrintLocationSection(*_flow, _ref, _content);
    layout->addWidget(_location);
    layout->addSpacing(10);
    // buttons() replaces _queueButtons with this content's buttons on each rebuild.
    layout->addWidget(buttons());
    panel()->layout()->addWidget(_content);
}

void PrintSettingsDialog::watchSelectedSet()
{
    const AudioFormatRef set = _flow->selectedSet();
    // Same set, or still none: the existing connection stays, so repeated refreshes do not stack
    // connections.
    if (set == _watchedSet)
        return;
    disconnect(_setConnection);
    _watchedSet = set;
    // A null set leaves no connection.
    if (set)
        _setConnection = connect(set.get(), &ChangeNotifier::changed, this, &PrintSettingsDialog::refresh);
}

void PrintSettingsDialog::refresh()
{
    // The rows differ by DAW; another DAW chosen meanwhile gets its own.
    if (_flow->isProTools() != _builtForProTools)
        buildContent();
    // Rebuilding first means the syncs below reach the fresh sections; the set is checked again
    // since the flow may now select another one.
    watchSelectedSet();
    _file->sync();
    _audioFormat->sync();
    _location->sync();
    syncQueueButtons();
}

void PrintSettingsDialog::syncQueueButtons()
{
    const bool running = _flow->queueActionRunning();
    // The QPointer skips a button already destroyed with old content.
    for (const QPointer<QWidget> &button : _queueButtons)
        if (button) {
            button->setEnabled(!running);
            button->setToolTip(running ? queueActionRunningTip() : QString());
        }
}

QWidget *PrintSettingsDialog::buttons()
{
    QPointer<PrintSettingsDialog> self(this);
    AppContainer *ref = &_ref;
    PrintSettingsFlow *flow = _flow.get();
    auto *row = new DialogButtonRow;
    connect(row->addButton(QStringLiteral("Cancel"), CadroTextButtonVariant::secondary), &CadroTextButton::clicked, this,
            &QDialog::reject);
    CadroTextButton *queue = row->addButton(QStringLiteral("Add to queue"), CadroTextButtonVariant::ghost);
    // Both actions run through the flow's runQueueAction, detached; the flow is a watched source,
    // so its running state reaches syncQueueButtons through refresh. Each callback checks the
    // QPointer, since the dialog may close while the action runs.
    connect(queue, &CadroTextButton::clicked, this, [self, ref, flow] {
        if (self)
            detach(flow->runQueueAction([self, ref] {
                // Adding to the queue closes this dialog from the callback, if it still exists.
                return screenExportQueueFlow(*ref).addToQueue([self] {
                    if (self)
                        self->reject();
                });
            }));
    });
    CadroTextButton *print = row->addButton(QStringLiteral("Print"), CadroTextButtonVariant::primary);
    connect(print, &CadroTextButton::clicked, this, [self, ref, flow] {
        if (self)
            detach(flow->runQueueAction([self, ref] { return screenExportQueueFlow(*ref, self.data()).print(); }));
    });
    // Only these two wait while an action runs; Cancel stays usable.
    _queueButtons = {queue, print};
    syncQueueButtons();
    return row;
}

} // namespace cadro
