/*
 * Builds the "Audio format" block of the print settings: numbered tabs, one per option set, and
 * rows that edit the selected set. The section keeps no values of its own. Each control writes
 * straight into the flow's selected set or into the export model. sync() reads those values back
 * and shows or hides the conditional rows by Pro Tools mode, master bouncing and method.
 * AudioFormatTabs rebuilds its buttons only when the count or the selection changes, and reaches
 * the flow through a QPointer. Deleting a set first asks for confirmation in an overlay dialog.
 */
#include "ui/export/print_audio_format_section.h"

#include "core/async.h"
#include "flows/export/print_settings_flow.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/custom_circular_button.h"
#include "ui/controls/dialog_button_row.h"
#include "ui/controls/text_label.h"
#include "ui/export/print_settings_rows.h"
#include "ui/shell/overlay_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadro {

namespace {

// sync() drops the add button once the count reaches this: with 5 sets an add button follows the
// tabs, with 6 only the numbered tabs remain.
constexpr int maxAudioFormats = 6;

/** The value of the "Sample Rate" entry a rate is shown under; none when no entry has its key. */
std::optional<int> shownSampleRate(int hertz)
{
    // Compares keys, not hertz, so any rate sharing an entry's key resolves to that entry's own
    // hertz, the value the choice row was built with.
    for (const SampleRateEntry &entry : sampleRateEntries())
        if (entry.key == sampleRateKey(hertz))
            return entry.hertz;
    return std::nullopt;
}

template<typename Row>
Row *rowIn(ConditionalRow *slot)
{
    // static_cast keeps a null row null, and sync() tests the result before using it.
    return static_cast<Row *>(slot->row());
}

} // namespace

AudioFormatTabs::AudioFormatTabs(PrintSettingsFlow &flow, QWidget *parent)
    : QWidget(parent)
    , _flow(flow)
    , _layout(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("MultipleButtonsRow"));
    _layout->setContentsMargins(8, 0, 0, 0);
    _layout->setSpacing(0);
}

void AudioFormatTabs::sync(int count, int selected)
{
    // _count and _selected start at -1, so the first call always builds; later calls with the same
    // pair keep the existing buttons.
    if (count == _count && selected == _selected)
        return;
    _count = count;
    _selected = selected;
    // A tab may be the sender of the change: the old ones go once its event is done.
    for (QWidget *tab : _tabs) {
        _layout->removeWidget(tab);
        tab->hide();
        // Unparenting takes the old tab out of this widget at once, so only the new buttons are
        // its children while the old ones wait for deletion.
        tab->setParent(nullptr);
        tab->deleteLater();
    }
    _tabs.clear();
    // The lambdas hold a QPointer rather than the reference, so a click that arrives after the
    // flow is destroyed does nothing.
    QPointer<PrintSettingsFlow> flow(&_flow);
    for (int i = 0; i < count; ++i) {
        // Labels start at 1 while `i` stays 0-based, so tab "2" selects and deletes set index 1.
        auto *tab = new CustomCircularButton(i + 1, i == selected, i > 0, this);
        connect(tab, &CustomCircularButton::tapped, this, [flow, i] {
            if (flow)
                flow->selectAudioFormat(i);
        });
        // `count` is fixed at build time, but any change in count rebuilds the tabs, so it is
        // current; with one set left the request is ignored.
        connect(tab, &CustomCircularButton::removeRequested, this, [flow, count, i] {
            if (!flow || count <= 1)
                return;
            // The dialog runs detached, and the flow may be gone by the time Delete is pressed,
            // hence the second check.
            detach(showDeleteConfirmationDialog(nullptr, [flow, i] {
                if (flow)
                    flow->deleteAudioFormat(i);
            }));
        });
        tab->setObjectName(QStringLiteral("audioFormatTab%1").arg(i + 1));
        _layout->addWidget(tab);
        _tabs.push_back(tab);
    }
    if (count < maxAudioFormats) {
        QToolButton *add = circularAddButton(this);
        add->setObjectName(QStringLiteral("addAudioFormat"));
        connect(add, &QToolButton::clicked, this, [flow] {
            if (flow)
                flow->addAudioFormat();
        });
        _layout->addWidget(add);
        // The add button joins _tabs so the next rebuild removes it along with the numbered tabs.
        _tabs.push_back(add);
    }
    // Children added to an already visible widget stay hidden until shown, so each new button is
    // shown explicitly.
    for (QWidget *tab : _tabs)
        tab->show();
}

PrintAudioFormatSection::PrintAudioFormatSection(PrintSettingsFlow &flow, AppContainer &container, bool proTools, QWidget *parent)
    : QWidget(parent)
    , _flow(flow)
    , _ref(container)
    , _proTools(proTools)
    , _tabs(new AudioFormatTabs(flow))
{
    setObjectName(QStringLiteral("Audio format"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *heading = new QHBoxLayout;
    heading->addWidget(whiteLabel(QStringLiteral("Audio format"), this, 14, 1, true));
    // The tabs were created without a parent and get one through this layout.
    heading->addWidget(_tabs);
    heading->addStretch();
    layout->addLayout(heading);

    // Row callbacks hold raw pointers to the flow and the container, so both must outlive this
    // section and its child rows.
    PrintSettingsFlow *f = &_flow;
    auto *columns = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    _type = new ChoiceRow(QStringLiteral("Type"), {{QStringLiteral("WAV"), int(AudioFormat::wav)}, {QStringLiteral("AIF"), int(AudioFormat::aiff)}},
                          this);
    // selectedSet() is read at click time, so after a tab switch the edits go to the newly
    // selected set.
    connect(_type, &ChoiceRow::chosen, this, [f](int value) { f->selectedSet()->setAudioFormat(AudioFormat(value)); });
    left->addWidget(_type);
    _bitDepth = new ChoiceRow(QStringLiteral("Bit Depth"), {{QStringLiteral("16 Bit"), 16}, {QStringLiteral("24 Bit"), 24}, {QStringLiteral("32 Bit"), 32}},
                              this);
    connect(_bitDepth, &ChoiceRow::chosen, this, [f](int value) { f->selectedSet()->setBitDepth(value); });
    left->addWidget(_bitDepth);
    // In Pro Tools mode Normalize and the Logic switches are never created, and sync() returns
    // before it touches them.
    if (!_proTools) {
        _normalize = new ChoiceRow(QStringLiteral("Normalize"),
                                   {{QStringLiteral("Off"), int(Normalize::off)}, {QStringLiteral("Overload Protection"), int(Normalize::overload)},
                                    {QStringLiteral("On"), int(Normalize::on)}},
                                   this);
        connect(_normalize, &ChoiceRow::chosen, this, [f](int value) { f->selectedSet()->setNormalize(Normalize(value)); });
        left->addWidget(_normalize);
    }
    // sync() marks this slot present always in Pro Tools mode, and otherwise only while bouncing
    // in master.
    _sampleRate = new ConditionalRow(
        [f](QWidget *parent) {
            // Shown by whole kHz: 44100 shows the "44.1 kHz" entry.
            std::vector<std::pair<QString, int>> rates;
            for (const SampleRateEntry &entry : sampleRateEntries())
                rates.emplace_back(entry.label, entry.hertz);
            auto *row = new ChoiceRow(QStringLiteral("Sample Rate"), rates, parent);
            // The row is the connection's context, so the link is removed when the row is
            // destroyed.
            QObject::connect(row, &ChoiceRow::chosen, row, [f](int value) { f->selectedSet()->setSampleRate(value); });
            return row;
        },
        this);
    left->addWidget(_sampleRate);
    AppContainer *ref = &_ref;
    // Writes the export model, not the set, so one answer covers every set; sync() offers it only
    // on the first tab.
    _suffix = new ConditionalRow(
        [ref](QWidget *parent) {
            auto *row = new ChoiceRow(QStringLiteral("Add suffix format"), {{QStringLiteral("Yes"), 1}, {QStringLiteral("No"), 0}}, parent);
            QObject::connect(row, &ChoiceRow::chosen, row,
                             [ref](int value) { ref->read(exportProvider).setUsePrefixSampleRate(value == 1); });
            return row;
        },
        this);
    right->addWidget(_suffix);
    if (!_proTools)
        buildLogicSwitches(right);
    left->setAlignment(Qt::AlignTop);
    right->setAlignment(Qt::AlignTop);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    layout->addLayout(columns);
    sync();
}

void PrintAudioFormatSection::buildLogicSwitches(QVBoxLayout *right)
{
    PrintSettingsFlow *f = &_flow;
    // A row that flips one switch of the selected set.
    auto checkRow = [f](const QString &label, void (MultipleAudioFormatModel::*flip)(), QWidget *parent) {
        auto *row = new CheckRow(label, parent);
        QObject::connect(row, &CheckRow::changeRequested, row, [f, flip] { (f->selectedSet().get()->*flip)(); });
        return row;
    };
    // The switches that sync() hides by master and method go inside a ConditionalRow; label and
    // flip are copied into the factory because it may run later.
    auto conditional = [this, checkRow](const QString &label, void (MultipleAudioFormatModel::*flip)()) {
        return new ConditionalRow([label, checkRow, flip](QWidget *parent) { return checkRow(label, flip, parent); }, this);
    };
    _tail = checkRow(QStringLiteral("Include Audio Tail"), &MultipleAudioFormatModel::toggleIncludeTailLogic, this);
    right->addWidget(_tail);
    _automations = conditional(QStringLiteral("Include Automations"), &MultipleAudioFormatModel::toggleIncludeAutomations);
    right->addWidget(_automations);
    _addToProject = checkRow(QStringLiteral("Add to Project"), &MultipleAudioFormatModel::toggleAddToProject, this);
    right->addWidget(_addToProject);
    _bypass = conditional(QStringLiteral("Bypass Effects"), &MultipleAudioFormatModel::toggleBypassPlugins);
    right->addWidget(_bypass);
    _secondPass = conditional(QStringLiteral("2nd Cycle Pass"), &MultipleAudioFormatModel::toggleBounceSecondCycleLogic);
    right->addWidget(_secondPass);
}

void PrintAudioFormatSection::sync()
{
    const ExportDataModel &model = _ref.read(exportProvider);
    const int selected = _flow.selectedIndex();
    const AudioFormatRef set = _flow.selectedSet();
    // Tabs sync before the null check, so the count stays correct even when no set is selected.
    _tabs->sync(int(_ref.read(exportAudioFormatsProvider).audioFormats.size()), selected);
    if (!set)
        return;
    _type->showValue(int(set->audioFormat));
    _bitDepth->showValue(set->bitDepth);
    _sampleRate->setPresent(_proTools || model.includeMaster);
    if (auto *rate = rowIn<ChoiceRow>(_sampleRate))
        rate->showValue(shownSampleRate(set->sampleRate));
    // The suffix question appears only when the first tab (index 0) is selected.
    _suffix->setPresent(selected == 0);
    if (auto *suffix = rowIn<ChoiceRow>(_suffix))
        suffix->showValue(model.usePrefixSampleRate ? 1 : 0);
    if (_proTools)
        return;
    _normalize->showValue(int(set->normalize));
    _tail->showValue(set->includeAudioTail);
    _addToProject->showValue(set->addToProject);
    // Automations and bypass show only without master, and second pass only with master and the
    // online method; with master on and offline, none of the three shows.
    _automations->setPresent(!model.includeMaster);
    _bypass->setPresent(!model.includeMaster);
    _secondPass->setPresent(model.includeMaster && model.method == Method::online);
    if (auto *row = rowIn<CheckRow>(_automations))
        row->showValue(set->includeAutomations);
    if (auto *row = rowIn<CheckRow>(_bypass))
        row->showValue(set->bypassEffects);
    if (auto *row = rowIn<CheckRow>(_secondPass))
        row->showValue(set->bounceSecondCyclePass);
}

QCoro::Task<> showDeleteConfirmationDialog(QWidget *, std::function<void()> onConfirm)
{
    auto *dialog = new OverlayDialog(OverlayDialog::Placement::centred, {420, 150}, blackAt(0.4));
    dialog->setObjectName(QStringLiteral("deleteAudioFormatDialog"));
    auto *layout = new QVBoxLayout(dialog->panel());
    layout->setContentsMargins(22, 18, 22, 18);
    layout->addWidget(whiteLabel(QStringLiteral("Do you want to delete this audio format?"), dialog->panel(), 15, 1, true));
    // accept() runs only if the dialog still exists after onConfirm returns.
    QPointer<OverlayDialog> guard(dialog);
    auto *buttons = new DialogButtonRow(Sizes::sm);
    QObject::connect(buttons->addButton(QStringLiteral("Dismiss"), CadroTextButtonVariant::secondary), &CadroTextButton::clicked,
                     dialog, &QDialog::reject);
    QObject::connect(buttons->addButton(QStringLiteral("Delete"), CadroTextButtonVariant::primary), &CadroTextButton::clicked,
                     dialog, [guard, onConfirm] {
                         onConfirm();
                         if (guard)
                             guard->accept();
                     });
    layout->addWidget(buttons);
    // Resumes when the dialog closes either way; on Delete, onConfirm has already run.
    co_await dialog->showAndWait();
}

} // namespace cadro
