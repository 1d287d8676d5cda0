#include "flows/settings/import_settings_flow.h"

#include "core/async.h"
#include "core/import/pro_tools_palette.h"
#include "core/logging.h"
#include "platform/file_replacement.h"
#include "state/import_settings_persistence.h"
#include "state/providers.h"
#include "state/usage_reports.h"

#include <exception>
#include <stdexcept>

namespace cadro {

namespace {

SettingOptions codedOptions(std::initializer_list<const char *> texts)
{
    SettingOptions options;
    int code = 1;
    for (const char *text : texts)
        options.push_back({QString::number(code++), QString::fromUtf8(text)});
    return options;
}

/** Runs a preset step; its failure, logged, comes back under `title`. Touches no flow: it may outlive it. */
QCoro::Task<std::optional<SettingsFailure>> presetStepOutcome(QCoro::Task<> step, QString title)
{
    std::optional<SettingsFailure> failure;
    try {
        co_await std::move(step);
    } catch (const std::exception &error) {
        failure = SettingsFailure{title, QString::fromUtf8(error.what())};
    }
    if (failure)
        qCWarning(lcApp).noquote() << failure->title + QStringLiteral(":") << failure->message;
    co_return failure;
}

SettingsFailure settingsNotSaved(const std::exception &error)
{
    qCWarning(lcApp).noquote() << QStringLiteral("Settings not saved:") << error.what();
    const auto *write = dynamic_cast<const FileWriteError *>(&error);
    if (!write)
        return {QStringLiteral("Settings not saved"), QString::fromUtf8(error.what())};
    return {QStringLiteral("Settings not saved"),
            QStringLiteral("The settings could not be written to %1 (%2). The settings saved before are kept, and your "
                           "changes stay here to try again.")
                .arg(write->path(), write->reason())};
}

/** Confirm's outcome; a failure comes back in words for the alert. Touches no flow. */
QCoro::Task<ConfirmOutcome> confirmOutcome(QCoro::Task<bool> step)
{
    ConfirmOutcome outcome;
    try {
        outcome.stored = co_await std::move(step);
    } catch (const std::exception &error) {
        outcome.failure = settingsNotSaved(error);
    }
    co_return outcome;
}

/** The colour styles store the text itself. */
SettingOptions textOptions(std::initializer_list<const char *> texts)
{
    SettingOptions options;
    for (const char *text : texts)
        options.push_back({QString::fromUtf8(text), QString::fromUtf8(text)});
    return options;
}

} // namespace

QCoro::Task<std::optional<SettingsFailure>> settingsStoreFailure(QCoro::Task<> store)
{
    std::optional<SettingsFailure> failure;
    try {
        co_await std::move(store);
    } catch (const std::exception &error) {
        failure = settingsNotSaved(error);
    }
    co_return failure;
}

QString textOfCode(const SettingOptions &options, const QString &code)
{
    for (const SettingOption &option : options) {
        if (option.code == code)
            return option.text;
    }
    return {};
}

const SettingOptions &namingStyleOptions()
{
    static const SettingOptions options = codedOptions({"Title Casing", "UPPERCASE", "Capitalize", "lowercase"});
    return options;
}

const SettingOptions &moduleOptions(ModuleSetting setting)
{
    static const SettingOptions trackRename = codedOptions({"Auto rename", "Keep filename"});
    static const SettingOptions importAudio = codedOptions({"Copy & Convert", "Copy", "Add"});
    static const SettingOptions clipRenaming = codedOptions({"None", "Rename clip", "Rename clip and file"});
    static const SettingOptions trackHeight = [] {
        SettingOptions options;
        int height = 0;
        for (const char *text : {"Micro", "Mini", "Small", "Medium", "Large", "Jumbo", "Extreme", "Fit to window"})
            options.push_back({QString::number(height++), QString::fromUtf8(text)});
        return options;
    }();
    static const SettingOptions importAudioLogic = codedOptions({"Convert", "Change project"});
    static const SettingOptions clipRenamingLogic = codedOptions({"None", "Rename clip"});
    switch (setting) {
    case ModuleSetting::trackRename:
        return trackRename;
    case ModuleSetting::importAudio:
        return importAudio;
    case ModuleSetting::clipRenaming:
        return clipRenaming;
    case ModuleSetting::trackHeight:
        return trackHeight;
    case ModuleSetting::importAudioLogic:
        return importAudioLogic;
    case ModuleSetting::clipRenamingLogic:
        return clipRenamingLogic;
    }
    throw std::logic_error("unknown module setting");
}

ImportSettingsFlow::ImportSettingsFlow(AppContainer &container)
    : _ref(container)
{
}

void ImportSettingsFlow::reorderCategories(int oldIndex, int newIndex)
{
    auto &classes = _ref.read(instrumentProvider);
    const InstrumentClassRef moved = classes.instruments->at(size_t(oldIndex));
    classes.removeInstrumentAt(oldIndex);
    classes.insertInstrumentAt(oldIndex < newIndex ? newIndex - 1 : newIndex, moved);
    QStringList names;
    for (const InstrumentClassRef &c : *classes.instruments)
        names << c->getName();
    _ref.read(instrumentNotifierProvider).sortInstrumentsByListOfStrings(names);
}

void ImportSettingsFlow::addCategory()
{
    _ref.read(instrumentProvider)
        .addInstrument(std::make_shared<InstrumentClass>(QStringLiteral("Custom"), Argb(0xFF122052),
                                                         std::make_shared<InstrumentTypeList>()));
}

QString ImportSettingsFlow::renameCategory(int index, const QString &text)
{
    const auto &list = *_ref.read(instrumentProvider).instruments;
    if (index < 0 || index >= int(list.size()))
        return {};
    const InstrumentClassRef &c = list[size_t(index)];
    // Tracks find their class by name without regard to case: two such names would share tracks.
    for (const InstrumentClassRef &other : list) {
        if (other != c && other->getName().compare(text, Qt::CaseInsensitive) == 0)
            return QStringLiteral("\u201C") + text + QStringLiteral("\u201D is already in use");
    }
    // The field's own text is the display name; only the id has to follow it.
    c->nameController->text = text;
    c->id = text;
    return {};
}

void ImportSettingsFlow::toggleExpanded(int index)
{
    const auto &list = *_ref.read(instrumentProvider).instruments;
    if (index < 0 || index >= int(list.size()))
        return;
    const InstrumentClassRef &c = list[size_t(index)];
    c->isExpanded = !c->isExpanded;
    if (c->isExpanded) {
        for (const auto &other : list) {
            if (other != c)
                other->isExpanded = false;
        }
    }
}

bool ImportSettingsFlow::pickerIsLogic() const
{
    return _ref.read(utilityStatesProvider).currentDaw == Daw::Logic;
}

void ImportSettingsFlow::pickPaletteColor(int index, Argb color)
{
    auto &classes = _ref.read(instrumentProvider);
    if (index < 0 || index >= int(classes.instruments->size()))
        return;
    const InstrumentClassRef &c = classes.instruments->at(size_t(index));
    c->color = color;
    c->isExpanded = false;
    classes.notifyListeners();
    _ref.read(instrumentNotifierProvider).reColorInstruments(classes.getColorsMap());
}

void ImportSettingsFlow::setCategoryColor(int index, Argb color)
{
    const auto &list = *_ref.read(instrumentProvider).instruments;
    if (index < 0 || index >= int(list.size()))
        return;
    list[size_t(index)]->color = color;
    list[size_t(index)]->isExpanded = false;
}

void ImportSettingsFlow::deleteCategory(int index)
{
    auto &list = *_ref.read(instrumentProvider).instruments;
    if (index < 0 || index >= int(list.size()))
        return;
    list.erase(list.begin() + index);
}

void ImportSettingsFlow::setStripSilence(bool value)
{
    _ref.read(instrumentNotifierProvider).setStripSilenceActive(value);
}

void ImportSettingsFlow::setStereoMono(bool value)
{
    _ref.read(instrumentNotifierProvider).setStereoMonoActive(value);
}

void ImportSettingsFlow::pickNamingStyle(const QString &code)
{
    auto &n = _ref.read(instrumentNotifierProvider);
    n.setRenamingStyle(code);
    n.setCasingStyle();
    n.changeRenamingStyleToInstruments();
}

bool ImportSettingsFlow::colorStyleIsLogic() const
{
    return _ref.read(utilityStatesProvider).runningDaw == RunningDaws::Logic;
}

SettingOptions ImportSettingsFlow::colorStyleOptions() const
{
    if (colorStyleIsLogic())
        return textOptions({"Color palette", "Default", "Auto (96)", "Auto (24)"});
    return textOptions({"Color palette", "Default", "None"});
}

QString ImportSettingsFlow::colorStyle() const
{
    const auto &n = _ref.read(instrumentNotifierProvider);
    return colorStyleIsLogic() ? n.colorCodeSettingsLogic : n.colorCodeSettings;
}

void ImportSettingsFlow::pickColorStyle(const QString &value)
{
    auto &n = _ref.read(instrumentNotifierProvider);
    if (colorStyleIsLogic())
        n.setColorCodeSettingLogic(value);
    else
        n.setColorCodeSetting(value);
}

QString ImportSettingsFlow::moduleValue(ModuleSetting setting) const
{
    const auto &n = _ref.read(instrumentNotifierProvider);
    switch (setting) {
    case ModuleSetting::trackRename:
        return n.trackRenameSettings;
    case ModuleSetting::importAudio:
        return n.importSettings;
    case ModuleSetting::clipRenaming:
        return n.clipRenameSettings;
    case ModuleSetting::trackHeight:
        return QString::number(n.trackHeight);
    case ModuleSetting::importAudioLogic:
        return n.importSettingsLogic;
    case ModuleSetting::clipRenamingLogic:
        return n.clipRenameSettingsLogic;
    }
    return {};
}

void ImportSettingsFlow::setModuleValue(ModuleSetting setting, const QString &code)
{
    auto &n = _ref.read(instrumentNotifierProvider);
    switch (setting) {
    case ModuleSetting::trackRename:
        n.trackRenameSettings = code;
        break;
    case ModuleSetting::importAudio:
        n.importSettings = code;
        break;
    case ModuleSetting::clipRenaming:
        n.clipRenameSettings = code;
        break;
    case ModuleSetting::trackHeight:
        n.trackHeight = code.toInt();
        break;
    case ModuleSetting::importAudioLogic:
        n.importSettingsLogic = code;
        break;
    case ModuleSetting::clipRenamingLogic:
        n.clipRenameSettingsLogic = code;
        break;
    }
}

Argb ImportSettingsFlow::swatchColor(const InstrumentClass &instrumentClass) const
{
    const auto &n = _ref.read(instrumentNotifierProvider);
    if (colorStyleIsLogic()) {
        const QString &style = n.colorCodeSettingsLogic;
        if (style == QLatin1String("Default") || style == QLatin1String("Auto (24)")
            || style == QLatin1String("Auto (96)"))
            return defaultTrackColor;
        return instrumentClass.color;
    }
    if (n.colorCodeSettings == QLatin1String("Default"))
        return defaultTrackColor;
    if (n.colorCodeSettings == QLatin1String("None"))
        return 0xFF000000;
    return instrumentClass.color;
}

void ImportSettingsFlow::restoreDefaults()
{
    auto &n = _ref.read(instrumentNotifierProvider);
    n.renamingStyle = QStringLiteral("3");
    n.importSettings = QStringLiteral("1");
    n.clipRenameSettings = QStringLiteral("1");
    n.trackRenameSettings = QStringLiteral("1");
    n.isStripSilenceActive = true;
    // The restored threshold is Pro Tools' own floor, lower than the start value.
    n.stripTreshold = -96;
    n.stripDuration = 4000;
    n.clipStart = 336;
    n.clipEnd = 336;
    n.stripTresholdLogic = -80;
    n.minimunTime = 1.5;
    n.preAttack = 0.25;
    n.postRelease = 0.5;
    _ref.read(instrumentProvider).addTemplateInstruments();
    n.trackHeight = 3;
    n.isStereoMonoActive = true;
    n.presetName = QStringLiteral("Default");
    n.colorCodeSettings = QStringLiteral("Color palette");
    n.colorCodeSettingsLogic = QStringLiteral("Color palette");
}

QCoro::Task<> ImportSettingsFlow::confirm()
{
    AppContainer &ref = _ref;
    const InstrumentClassList classes = *ref.read(instrumentProvider).instruments;
    std::vector<Json> report;
    for (const InstrumentClassRef &c : classes)
        report.push_back(c->toJson());
    detach(sendInstrumentClassesToSupa(std::move(report)));

    co_await saveSettings(ref, classes);
    co_await recolorTracks(ref);

    InstrumentTypeList types;
    for (const InstrumentClassRef &c : classes)
        types.insert(types.end(), c->types->begin(), c->types->end());
    ref.read(instrumentNotifierProvider).sortInstrumentByInstrumentTypes(types);
}

QCoro::Task<ConfirmOutcome> ImportSettingsFlow::tryConfirm()
{
    // A failed store leaves the dialog open, so the user can try again once the store takes writes.
    return confirmOutcome(confirmOnce(_confirming, [this] { return confirm(); }));
}

QCoro::Task<std::optional<SettingsFailure>> ImportSettingsFlow::openPreset()
{
    return presetStepOutcome(loadSettingsFromFile(_ref), QStringLiteral("Preset not opened"));
}

QCoro::Task<std::optional<SettingsFailure>> ImportSettingsFlow::savePreset(bool as)
{
    std::optional<QString> name;
    if (!as)
        name = _ref.read(instrumentNotifierProvider).presetName.value_or(QString());
    return presetStepOutcome(saveSettingsToFile(_ref, name), QStringLiteral("Preset not saved"));
}

} // namespace cadro
