#include "ui/export/print_settings_dialog.h"

#include "core/async.h"
#include "core/logging.h"
#include "core/string_functions.h"
#include "platform/file_dialogs.h"
#include "platform/platform.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_checkbox.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/custom_circular_button.h"
#include "ui/controls/info_mark.h"
#include "ui/controls/text_label.h"
#include "ui/export/export_queue_flow.h"
#include "ui/export/samply_filesystem.h"
#include "ui/settings/output_choosers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace cadro {

namespace {

constexpr int textSize = 12;
constexpr double textOpacity = 0.8;

constexpr int maxAudioFormats = 6;

bool isProTools(AppContainer &container)
{
    return container.read(utilityStatesProvider).currentDaw == Daw::ProTools;
}

/** A labelled choice; `current` is the entry's value shown, none shows no entry. */
QWidget *choiceRow(const QString &label, const std::vector<std::pair<QString, int>> &entries, std::optional<int> current,
                   std::function<void(int)> onChosen, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *name = whiteLabel(label, row, textSize, textOpacity);
    name->setFixedWidth(120);
    layout->addWidget(name);
    auto *combo = new QComboBox(row);
    combo->setObjectName(label);
    combo->setFixedWidth(170);
    combo->setStyleSheet(QStringLiteral("QComboBox { color: white; background: %1; border-radius: 6px; padding: 4px 8px; }")
                             .arg(overlayColor.name(QColor::HexArgb)));
    int shown = -1;
    for (const auto &[text, value] : entries) {
        if (current && *current == value)
            shown = combo->count();
        combo->addItem(text, value);
    }
    combo->setCurrentIndex(shown);
    QObject::connect(combo, &QComboBox::activated, combo, [combo, onChosen](int index) { onChosen(combo->itemData(index).toInt()); });
    layout->addWidget(combo);
    layout->addStretch();
    return row;
}

QWidget *checkRow(const QString &label, bool value, std::function<void(bool)> onChanged, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *box = new CadroCheckbox(value, std::move(onChanged), row);
    box->setObjectName(label);
    layout->addWidget(box);
    layout->addWidget(whiteLabel(label, row, textSize, textOpacity));
    layout->addStretch();
    return row;
}

/** A clickable box showing a path or a label. */
QPushButton *pathBox(const QString &name, const QString &text, bool wide, QWidget *parent)
{
    auto *box = new QPushButton(text, parent);
    box->setObjectName(name);
    box->setFixedWidth(wide ? 360 : 150);
    box->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border-radius: 6px; padding: 6px 10px; }")
                           .arg(overlayColor.name(QColor::HexArgb)));
    return box;
}

} // namespace

int sessionBitDepthOr24(const SessionInfoNotifier &session)
{
    try {
        return session.getSessionBitDepth();
    } catch (const std::invalid_argument &) {
        // No session read yet.
        return 24;
    }
}

QCoro::Task<PrintSettingsOpening> preparePrintSettings(AppContainer &container)
{
    PrintSettingsOpening opening;
    ExportDataModel &model = container.read(exportProvider);
    AudioFormatList &formats = container.read(exportAudioFormatsProvider);
    const SessionInfoNotifier &session = container.read(sessionInfoProvider);
    const UtilityStates &flags = container.read(utilityStatesProvider);
    if (formats.audioFormats.empty()) {
        if (flags.runningDaw == RunningDaws::ProTools) {
            AudioFormatOptions options;
            options.bitDepth = sessionBitDepthOr24(session);
            options.sampleRate = session.sampleRate;
            options.routeOutput = model.routeOutput;
            formats.addAudioF(std::make_shared<MultipleAudioFormatModel>(options));
        } else {
            formats.addAudioFormat();
        }
    }
    if (!model.location)
        model.location = std::make_shared<LocationModel>(true, QString());
    if (isProTools(container)) {
        model.setBitDepth(sessionBitDepthOr24(session));
        model.setSampleRate(session.sampleRate);
        RouteOutputNotifier &routes = container.read(routeOutputProvider);
        if (routes.exportOutputs->empty())
            co_await outputChooserServices().getOutputsExport(container);
        if (!model.routeOutput && !routes.exportOutputs->empty())
            model.routeOutput = routes.exportOutputs->front();
    }
    const bool anyMute = std::any_of(model.prints.begin(), model.prints.end(), [](const PrintRef &p) { return !p->isSetSoloExport; });
    const bool notExportable = std::any_of(model.prints.begin(), model.prints.end(),
                                           [](const PrintRef &p) { return p->selected && p->isNotExportable(); });
    if (notExportable || anyMute) {
        model.setMasterLogic();
        opening.masterLock = true;
        qCInfo(lcApp).noquote() << QStringLiteral("Not exportable tracks selected in this print.");
    }
    opening.muteReason = anyMute;
    co_return opening;
}

void syncAudioFormats(AppContainer &container)
{
    container.read(exportProvider).multipleAudioFormats = container.read(exportAudioFormatsProvider).audioFormats;
}

int selectedAudioFormat(AppContainer &container)
{
    StateController<int> &selected = container.read(selectedAudioFormatIndexProvider);
    const int count = int(container.read(exportAudioFormatsProvider).audioFormats.size());
    // A recall may have replaced the sets since the index was chosen.
    if (selected.state >= count || selected.state < 0)
        selected.setState(std::max(0, count - 1));
    return selected.state;
}

void deleteAudioFormat(AppContainer &container, int index)
{
    AudioFormatList &formats = container.read(exportAudioFormatsProvider);
    if (formats.audioFormats.size() <= 1)
        return;
    StateController<int> &selected = container.read(selectedAudioFormatIndexProvider);
    const int s = selected.state;
    formats.removeAudioFormatAt(index);
    if (index == s)
        selected.setState(std::max(0, index - 1));
    else if (index < s)
        selected.setState(s - 1);
}

const std::vector<SampleRateEntry> &sampleRateEntries()
{
    static const std::vector<SampleRateEntry> entries{
        {QStringLiteral("44 kHz"), QStringLiteral("44.1 kHz"), 44100}, {QStringLiteral("48 kHz"), QStringLiteral("48 kHz"), 48000},
        {QStringLiteral("88 kHz"), QStringLiteral("88.2 kHz"), 88200}, {QStringLiteral("96 kHz"), QStringLiteral("96 kHz"), 96000},
        {QStringLiteral("176 kHz"), QStringLiteral("176.4 kHz"), 176400}, {QStringLiteral("192 kHz"), QStringLiteral("192 kHz"), 192000},
    };
    return entries;
}

QString sampleRateKey(int hertz)
{
    return QString::number(hertz / 1000) + QStringLiteral(" kHz");
}

QString sessionFolderOf(const QString &sessionPath)
{
    QStringList segments = sessionPath.split(QLatin1Char('/'));
    segments.removeLast();
    return segments.join(QLatin1Char('/'));
}

LocationRef pickedLocation(bool proTools, const QString &sessionPath, const QString &picked)
{
    if (proTools && picked == sessionFolderOf(sessionPath) + QStringLiteral("/Bounced Files"))
        return std::make_shared<LocationModel>(true, picked);
    return std::make_shared<LocationModel>(false, picked);
}

QString cleanedPath(const QString &path)
{
    return shortenStringBackward(QString(path).remove(QStringLiteral("/Volumes/Macintosh HD")));
}

QCoro::Task<> showPrintPreparationDialog(QWidget *context, AppContainer &container)
{
    QPointer<QWidget> alive(context);
    const PrintSettingsOpening opening = co_await preparePrintSettings(container);
    auto *dialog = new PrintSettingsDialog(alive, container, opening);
    co_await dialog->showAndWait();
}

PrintSettingsDialog::PrintSettingsDialog(QWidget *context, AppContainer &container, PrintSettingsOpening opening)
    : OverlayDialog(Placement::centred, {800, 800}, blackAt(0.4))
    , _context(context)
    , _ref(container)
    , _opening(opening)
{
    setObjectName(QStringLiteral("printSettingsDialog"));
    panel()->setObjectName(QStringLiteral("printSettingsPanel"));
    panel()->setStyleSheet(QStringLiteral("#printSettingsPanel { background: #1b1d21; border-radius: 12px; }"));
    auto *layout = new QVBoxLayout(panel());
    layout->setContentsMargins(28, 22, 28, 22);
    refresh();
}

void PrintSettingsDialog::refresh()
{
    if (_content) {
        _content->hide();
        _content->setParent(nullptr);
        _content->deleteLater();
    }
    syncAudioFormats(_ref);
    _content = new QWidget(panel());
    _content->setObjectName(QStringLiteral("printSettingsContent"));
    auto *layout = new QVBoxLayout(_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(whiteLabel(QStringLiteral("Print settings"), _content, 19, 1, true));
    layout->addWidget(fileSection());
    layout->addWidget(audioFormatSection());
    layout->addWidget(locationSection());
    layout->addStretch();
    layout->addWidget(buttons());
    panel()->layout()->addWidget(_content);
}

QWidget *PrintSettingsDialog::fileSection()
{
    ExportDataModel &model = _ref.read(exportProvider);
    const bool proTools = isProTools(_ref);
    QPointer<PrintSettingsDialog> self(this);
    auto redraw = [self] {
        if (self)
            self->refresh();
    };
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("File"));
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(whiteLabel(QStringLiteral("File"), section, 14, 1, true));

    auto *nameRow = new QHBoxLayout;
    auto *nameLabel = whiteLabel(QStringLiteral("Base file name"), section, textSize, textOpacity);
    nameLabel->setFixedWidth(120);
    nameRow->addWidget(nameLabel);
    auto *name = new QLineEdit(model.baseFileName, section);
    name->setObjectName(QStringLiteral("Base file name"));
    name->setFixedWidth(300);
    name->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: %1; border-radius: 6px; padding: 4px 8px; }")
                            .arg(overlayColor.name(QColor::HexArgb)));
    AppContainer *ref = &_ref;
    QObject::connect(name, &QLineEdit::textChanged, name, [ref](const QString &text) { ref->read(exportProvider).setBaseFileName(text); });
    nameRow->addWidget(name);
    nameRow->addStretch();
    layout->addLayout(nameRow);

    auto *columns = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    if (proTools) {
        auto *mix = new QHBoxLayout;
        auto *label = whiteLabel(QStringLiteral("Mix Source"), section, textSize, textOpacity);
        label->setFixedWidth(120);
        mix->addWidget(label);
        mix->addWidget(selectMixSourcePrint(_ref, redraw));
        auto *refreshIo = new QToolButton(section);
        refreshIo->setObjectName(QStringLiteral("Refresh I/O"));
        refreshIo->setText(QStringLiteral("\u27F3"));
        refreshIo->setToolTip(QStringLiteral("Refresh I/O"));
        refreshIo->setStyleSheet(QStringLiteral("QToolButton { color: white; background: transparent; border: none; font-size: 16px; }"));
        QObject::connect(refreshIo, &QToolButton::clicked, refreshIo, [self] {
            if (self)
                detach(self->refreshIo());
        });
        mix->addWidget(refreshIo);
        mix->addStretch();
        left->addLayout(mix);
    }
    const auto setMethod = [ref, redraw](int value) {
        ref->read(exportProvider).setMethod(Method(value));
        redraw();
    };
    if (proTools) {
        left->addWidget(choiceRow(QStringLiteral("Method"),
                                  {{QStringLiteral("Online"), int(Method::online)}, {QStringLiteral("Offline"), int(Method::offline)},
                                   {QStringLiteral("Auto"), int(Method::autoMethod)}},
                                  int(model.method), setMethod, section));
        auto *recall = new QHBoxLayout;
        recall->addWidget(choiceRow(QStringLiteral("Timeline Recall"), {{QStringLiteral("Enabled"), 1}, {QStringLiteral("Disabled"), 0}},
                                    model.timelineRecall ? 1 : 0,
                                    [ref, redraw](int value) {
                                        ref->read(exportProvider).setTimelineRecall(value == 1);
                                        redraw();
                                    },
                                    section));
        auto *info = infoMark(QStringLiteral("This feature applies only to the Shortcut Print flow. \nWhen enabled, Cadro uses the timeline "
                                             "selection that the user decide for each print.\nIf disabled, Cadro uses the Pro Tools standard "
                                             "selection instead."),
                              400, section);
        info->setObjectName(QStringLiteral("timelineRecallInfo"));
        recall->addWidget(info);
        recall->addStretch();
        left->addLayout(recall);
    } else {
        if (model.includeMaster)
            left->addWidget(choiceRow(QStringLiteral("Method"),
                                      {{QStringLiteral("Realtime"), int(Method::online)}, {QStringLiteral("Offline"), int(Method::offline)},
                                       {QStringLiteral("Auto"), int(Method::autoMethod)}},
                                      int(model.method), setMethod, section));
        auto *master = new QHBoxLayout;
        std::function<void(bool)> toggle;
        if (!_opening.masterLock)
            toggle = [ref, redraw](bool) {
                ref->read(exportProvider).toggleIncludeMaster();
                redraw();
            };
        master->addWidget(checkRow(QStringLiteral("Bounce in Master"), model.includeMaster, toggle, section));
        if (_opening.masterLock) {
            auto *info = infoMark(_opening.muteReason ? QStringLiteral("If at least one of your prints is set to Mute, Bounce in Master is required")
                                                      : QStringLiteral("Some selected tracks are not exportable without master"),
                                  300, section);
            info->setObjectName(QStringLiteral("masterLockInfo"));
            master->addWidget(info);
        }
        master->addStretch();
        right->addLayout(master);
    }
    left->setAlignment(Qt::AlignTop);
    right->setAlignment(Qt::AlignTop);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    layout->addLayout(columns);
    return section;
}

QWidget *PrintSettingsDialog::audioFormatSection()
{
    ExportDataModel &model = _ref.read(exportProvider);
    const bool proTools = isProTools(_ref);
    const int selected = selectedAudioFormat(_ref);
    const AudioFormatRef set = _ref.read(exportAudioFormatsProvider).audioFormats[size_t(selected)];
    QPointer<PrintSettingsDialog> self(this);
    auto redraw = [self] {
        if (self)
            self->refresh();
    };
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("Audio format"));
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *heading = new QHBoxLayout;
    heading->addWidget(whiteLabel(QStringLiteral("Audio format"), section, 14, 1, true));
    heading->addWidget(MultipleButtonsRow(_ref, redraw));
    heading->addStretch();
    layout->addLayout(heading);

    auto *columns = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    left->addWidget(choiceRow(QStringLiteral("Type"), {{QStringLiteral("WAV"), int(AudioFormat::wav)}, {QStringLiteral("AIF"), int(AudioFormat::aiff)}},
                              int(set->audioFormat),
                              [set, redraw](int value) {
                                  set->setAudioFormat(AudioFormat(value));
                                  redraw();
                              },
                              section));
    left->addWidget(choiceRow(QStringLiteral("Bit Depth"), {{QStringLiteral("16 Bit"), 16}, {QStringLiteral("24 Bit"), 24}, {QStringLiteral("32 Bit"), 32}},
                              set->bitDepth,
                              [set, redraw](int value) {
                                  set->setBitDepth(value);
                                  redraw();
                              },
                              section));
    if (!proTools)
        left->addWidget(choiceRow(QStringLiteral("Normalize"),
                                  {{QStringLiteral("Off"), int(Normalize::off)}, {QStringLiteral("Overload Protection"), int(Normalize::overload)},
                                   {QStringLiteral("On"), int(Normalize::on)}},
                                  int(set->normalize),
                                  [set, redraw](int value) {
                                      set->setNormalize(Normalize(value));
                                      redraw();
                                  },
                                  section));
    if (proTools || model.includeMaster) {
        // Shown by whole kHz: 44100 shows the "44.1 kHz" entry.
        std::vector<std::pair<QString, int>> rates;
        std::optional<int> shown;
        for (const SampleRateEntry &entry : sampleRateEntries()) {
            rates.emplace_back(entry.label, entry.hertz);
            if (entry.key == sampleRateKey(set->sampleRate))
                shown = entry.hertz;
        }
        left->addWidget(choiceRow(QStringLiteral("Sample Rate"), rates, shown,
                                  [set, redraw](int value) {
                                      set->setSampleRate(value);
                                      redraw();
                                  },
                                  section));
    }
    AppContainer *ref = &_ref;
    if (selected == 0)
        right->addWidget(choiceRow(QStringLiteral("Add suffix format"), {{QStringLiteral("Yes"), 1}, {QStringLiteral("No"), 0}},
                                   model.usePrefixSampleRate ? 1 : 0,
                                   [ref, redraw](int value) {
                                       ref->read(exportProvider).usePrefixSampleRate = value == 1;
                                       redraw();
                                   },
                                   section));
    if (!proTools) {
        auto toggle = [set, redraw](void (MultipleAudioFormatModel::*flip)()) {
            return [set, redraw, flip](bool) {
                (set.get()->*flip)();
                redraw();
            };
        };
        right->addWidget(checkRow(QStringLiteral("Include Audio Tail"), set->includeAudioTail,
                                  toggle(&MultipleAudioFormatModel::toggleIncludeTailLogic), section));
        if (!model.includeMaster)
            right->addWidget(checkRow(QStringLiteral("Include Automations"), set->includeAutomations,
                                      toggle(&MultipleAudioFormatModel::toggleIncludeAutomations), section));
        right->addWidget(checkRow(QStringLiteral("Add to Project"), set->addToProject, toggle(&MultipleAudioFormatModel::toggleAddToProject),
                                  section));
        if (!model.includeMaster)
            right->addWidget(checkRow(QStringLiteral("Bypass Effects"), set->bypassEffects,
                                      toggle(&MultipleAudioFormatModel::toggleBypassPlugins), section));
        if (model.includeMaster && model.method == Method::online)
            right->addWidget(checkRow(QStringLiteral("2nd Cycle Pass"), set->bounceSecondCyclePass,
                                      toggle(&MultipleAudioFormatModel::toggleBounceSecondCycleLogic), section));
    }
    left->setAlignment(Qt::AlignTop);
    right->setAlignment(Qt::AlignTop);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    layout->addLayout(columns);
    return section;
}

QWidget *PrintSettingsDialog::locationSection()
{
    ExportDataModel &model = _ref.read(exportProvider);
    QPointer<PrintSettingsDialog> self(this);
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("Location"));
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(whiteLabel(QStringLiteral("Location"), section, 14, 1, true));
    auto *folderRow = new QHBoxLayout;
    auto *label = whiteLabel(QStringLiteral("Output folder"), section, textSize, textOpacity);
    label->setFixedWidth(120);
    folderRow->addWidget(label);
    const bool sessionFolder = isProTools(_ref) && model.location && model.location->isSessionFolder;
    const QString custom = model.location ? model.location->customDirectory : QString();
    QPushButton *folder = sessionFolder ? pathBox(QStringLiteral("Output folder"), QStringLiteral("Bounced Files"), false, section)
                                        : pathBox(QStringLiteral("Output folder"), cleanedPath(custom), true, section);
    QObject::connect(folder, &QPushButton::clicked, folder, [self] {
        if (self)
            detach(self->pickFolder());
    });
    folderRow->addWidget(folder);
    folderRow->addStretch();
    layout->addLayout(folderRow);
    if (_ref.read(webSettingsProvider).samplyActive) {
        auto *samplyRow = new QHBoxLayout;
        auto *samplyLabel = whiteLabel(QStringLiteral("Samply"), section, textSize, textOpacity);
        samplyLabel->setFixedWidth(120);
        samplyRow->addWidget(samplyLabel);
        QPushButton *samply = model.samplyProjectId
                                  ? pathBox(QStringLiteral("Samply"), shortenStringBackward(model.samplyProjectName.value_or(QString())), true, section)
                                  : pathBox(QStringLiteral("Samply"), QStringLiteral("Open library"), false, section);
        QObject::connect(samply, &QPushButton::clicked, samply, [self] {
            if (self)
                detach(self->pickSamply());
        });
        samplyRow->addWidget(samply);
        samplyRow->addStretch();
        layout->addLayout(samplyRow);
    }
    return section;
}

QWidget *PrintSettingsDialog::buttons()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    QPointer<PrintSettingsDialog> self(this);
    AppContainer *ref = &_ref;
    auto *cancel = new CadroTextButton([self] { if (self) self->reject(); }, CadroTextButtonVariant::secondary, Sizes::md,
                                       QStringLiteral("Cancel"), row);
    cancel->setObjectName(QStringLiteral("Cancel"));
    auto *queue = new CadroTextButton(
        [self, ref] {
            if (self)
                detach(self->runQueueAction([self, ref] {
                    return ExportQueueFlow(*ref).addToQueue([self] {
                        if (self)
                            self->reject();
                    });
                }));
        },
        CadroTextButtonVariant::ghost, Sizes::md, QStringLiteral("Add to queue"), row);
    queue->setObjectName(QStringLiteral("Add to queue"));
    auto *print = new CadroTextButton(
        [self, ref] {
            if (self)
                detach(self->runQueueAction([self, ref] { return ExportQueueFlow(*ref).print(self.data()); }));
        },
        CadroTextButtonVariant::primary, Sizes::md, QStringLiteral("Print"), row);
    print->setObjectName(QStringLiteral("Print"));
    queue->setEnabled(!_queueActionRunning);
    print->setEnabled(!_queueActionRunning);
    _queueButtons = {queue, print};
    layout->addWidget(cancel);
    layout->addWidget(queue);
    layout->addWidget(print);
    return row;
}

QCoro::Task<> PrintSettingsDialog::runQueueAction(std::function<QCoro::Task<>()> action)
{
    // One walk at a time: a second press while the first packs would queue and bounce again.
    if (_queueActionRunning)
        co_return;
    QPointer<PrintSettingsDialog> self(this);
    auto running = [self](bool on) {
        if (!self)
            return;
        self->_queueActionRunning = on;
        for (const QPointer<QWidget> &button : self->_queueButtons)
            if (button)
                button->setEnabled(!on);
    };
    running(true);
    try {
        co_await action();
    } catch (...) {
        running(false);
        throw;
    }
    running(false);
}

QCoro::Task<> PrintSettingsDialog::refreshIo()
{
    QPointer<PrintSettingsDialog> self(this);
    AppContainer &ref = _ref;
    RouteOutputNotifier &routes = ref.read(routeOutputProvider);
    routes.exportOutputs->clear();
    co_await outputChooserServices().getOutputsExport(ref);
    ExportDataModel &model = ref.read(exportProvider);
    if (!model.routeOutput && !routes.exportOutputs->empty())
        model.routeOutput = routes.exportOutputs->front();
    if (self)
        self->refresh();
}

QCoro::Task<> PrintSettingsDialog::pickFolder()
{
    QPointer<PrintSettingsDialog> self(this);
    AppContainer &ref = _ref;
    const bool proTools = isProTools(ref);
    const QString sessionPath = ref.read(sessionInfoProvider).sessionPath;
    FileDialogOptions options;
    if (proTools) {
        options.initialDirectory = sessionFolderOf(sessionPath);
        qCInfo(lcApp).noquote() << options.initialDirectory;
    }
    const std::optional<QString> picked = co_await platform().fileDialogs().pickDirectory(options);
    if (!picked)
        co_return;
    ref.read(exportProvider).setLocation(pickedLocation(proTools, sessionPath, *picked));
    if (self)
        self->refresh();
}

QCoro::Task<> PrintSettingsDialog::pickSamply()
{
    QPointer<PrintSettingsDialog> self(this);
    AppContainer &ref = _ref;
    co_await showSamplyFilesystem(ref);
    if (self)
        self->refresh();
    const ExportDataModel &model = ref.read(exportProvider);
    qCInfo(lcApp).noquote() << model.samplyProjectId.value_or(QStringLiteral("null"));
    qCInfo(lcApp).noquote() << model.samplyProjectName.value_or(QStringLiteral("null"));
}

QWidget *MultipleButtonsRow(AppContainer &container, std::function<void()> onChanged)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("MultipleButtonsRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 0, 0, 0);
    layout->setSpacing(6);
    AppContainer *ref = &container;
    const int count = int(container.read(exportAudioFormatsProvider).audioFormats.size());
    const int selected = selectedAudioFormat(container);
    for (int i = 0; i < count; ++i) {
        auto *tab = new CustomCircularButton(
            i + 1, i == selected,
            [ref, i, onChanged] {
                if (ref->read(selectedAudioFormatIndexProvider).state == i)
                    return;
                ref->read(selectedAudioFormatIndexProvider).setState(i);
                onChanged();
            },
            [ref, i, onChanged] {
                if (ref->read(exportAudioFormatsProvider).audioFormats.size() <= 1)
                    return;
                detach(showDeleteConfirmationDialog(nullptr, [ref, i, onChanged] {
                    deleteAudioFormat(*ref, i);
                    onChanged();
                }));
            },
            i > 0, row);
        tab->setObjectName(QStringLiteral("audioFormatTab%1").arg(i + 1));
        layout->addWidget(tab);
    }
    if (count < maxAudioFormats) {
        auto *add = new QToolButton(row);
        add->setObjectName(QStringLiteral("addAudioFormat"));
        add->setText(QStringLiteral("+"));
        add->setFixedSize(25, 25);
        add->setStyleSheet(QStringLiteral("QToolButton { color: white; background: rgba(255,255,255,25); border: none; border-radius: 12px; }"));
        QObject::connect(add, &QToolButton::clicked, add, [ref, onChanged] {
            ref->read(exportAudioFormatsProvider).addAudioFormat();
            onChanged();
        });
        layout->addWidget(add);
    }
    return row;
}

QCoro::Task<> showDeleteConfirmationDialog(QWidget *, std::function<void()> onConfirm)
{
    auto *dialog = new OverlayDialog(OverlayDialog::Placement::centred, {420, 150}, blackAt(0.4));
    dialog->setObjectName(QStringLiteral("deleteAudioFormatDialog"));
    dialog->panel()->setStyleSheet(QStringLiteral("QFrame { background: #2c3036; border-radius: 12px; }"));
    auto *layout = new QVBoxLayout(dialog->panel());
    layout->setContentsMargins(22, 18, 22, 18);
    layout->addWidget(whiteLabel(QStringLiteral("Do you want to delete this audio format?"), dialog->panel(), 15, 1, true));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPointer<OverlayDialog> guard(dialog);
    auto *dismiss = new CadroTextButton([guard] { if (guard) guard->reject(); }, CadroTextButtonVariant::secondary, Sizes::sm,
                                        QStringLiteral("Dismiss"), dialog->panel());
    dismiss->setObjectName(QStringLiteral("Dismiss"));
    auto *remove = new CadroTextButton(
        [guard, onConfirm] {
            onConfirm();
            if (guard)
                guard->accept();
        },
        CadroTextButtonVariant::primary, Sizes::sm, QStringLiteral("Delete"), dialog->panel());
    remove->setObjectName(QStringLiteral("Delete"));
    buttons->addWidget(dismiss);
    buttons->addWidget(remove);
    layout->addLayout(buttons);
    co_await dialog->showAndWait();
}

} // namespace cadro
