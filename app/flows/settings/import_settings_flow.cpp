/*
 * Serves the import settings panel: option lists for its choice boxes, category edits on
 * instrumentProvider, module and colour settings on instrumentNotifierProvider, and confirm and
 * preset actions. Option lists are built once in function-local statics; their codes are the texts
 * the enumerations are stored as, so a box's value goes straight to StoredChoice::fromText.
 * Actions that can fail catch std::exception and return a SettingsFailure or ConfirmOutcome
 * instead of throwing, and the helpers doing this touch no flow, so they may run on after the
 * panel is gone. confirm() reports the classes without waiting, saves, recolours tracks and then
 * reorders the notifier's types.
 */
#include "flows/settings/import_settings_flow.h"

#include "core/async.h"
#include "core/import/pro_tools_palette.h"
#include "core/logging.h"
#include "platform/file_replacement.h"
#include "state/import_settings.h"
#include "state/import_settings_persistence.h"
#include "state/providers.h"
#include "state/usage_reports.h"

#include <cstddef>
#include <exception>
#include <stdexcept>

namespace cadro {

namespace {

/** A choice's box: each value's stored text as its code, with the words shown for it, in the enumeration's order. */
template<typename E>
SettingOptions choiceOptions(std::initializer_list<const char *> texts)
{
    SettingOptions options;
    // Values are counted from 0, so the words must be listed in the enumeration's own order: for
    // NamingStyle, "Title Casing" is paired with the stored text of value 0.
    int value = 0;
    for (const char *text : texts)
        options.push_back({StoredChoice<E>(static_cast<E>(value++)).text(), QString::fromUtf8(text)});
    return options;
}

/** Runs a preset step; its failure, logged, comes back under `title`. Touches no flow: it may outlive it. */
QCoro::Task<std::optional<SettingsFailure>> presetStepOutcome(QCoro::Task<> step, QString title)
{
    std::optional<SettingsFailure> failure;
    // Only std::exception is caught; the failure is logged as "title: message" before it is
    // returned.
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
    // A FileWriteError gets wording with its path and reason; any other exception shows its what()
    // text under the same title.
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
        // On a throw `stored` keeps its constructed value and only `failure` is set.
        outcome.stored = co_await std::move(step);
    } catch (const std::exception &error) {
        outcome.failure = settingsNotSaved(error);
    }
    co_return outcome;
}

/** The colour styles show the text they are stored as. */
template<typename E>
SettingOptions storedTextOptions()
{
    SettingOptions options;
    // The index stands in for the enumeration value, so each option's code and shown text are the
    // same stored string.
    for (std::size_t i = 0; i < StoredTexts<E>::texts.size(); ++i) {
        const QString text = StoredChoice<E>(static_cast<E>(i)).text();
        options.push_back({text, text});
    }
    return options;
}

} // namespace

// Same wording as a failed confirm; an empty optional means the store finished.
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
    // The first option with the code wins; an unknown code gives an empty string.
    for (const SettingOption &option : options) {
        if (option.code == code)
            return option.text;
    }
    return {};
}

const SettingOptions &namingStyleOptions()
{
    // Built on the first call and shared by every later caller.
    static const SettingOptions options
        = choiceOptions<NamingStyle>({"Title Casing", "UPPERCASE", "Capitalize", "lowercase"});
    return options;
}

const SettingOptions &moduleOptions(ModuleSetting setting)
{
    static const SettingOptions trackRename = choiceOptions<TrackRenaming>({"Auto rename", "Keep filename"});
    static const SettingOptions importAudio = choiceOptions<ProToolsImportAudio>({"Copy & Convert", "Copy", "Add"});
    static const SettingOptions clipRenaming
        = choiceOptions<ProToolsClipRenaming>({"None", "Rename clip", "Rename clip and file"});
    // Heights use the index as a numeric code, "0" to "7", matching QString::number(trackHeight)
    // in moduleValue(); restoreDefaults() sets 3, which shows as "Medium".
    static const SettingOptions trackHeight = [] {
        SettingOptions options;
        int height = 0;
        for (const char *text : {"Micro", "Mini", "Small", "Medium", "Large", "Jumbo", "Extreme", "Fit to window"})
            options.push_back({QString::number(height++), QString::fromUtf8(text)});
        return options;
    }();
    static const SettingOptions importAudioLogic = choiceOptions<LogicImportAudio>({"Convert", "Change project"});
    static const SettingOptions clipRenamingLogic = choiceOptions<LogicClipRenaming>({"None", "Rename clip"});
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
    // Reached only for a value outside the six cases above.
    throw std::logic_error("unknown module setting");
}

ImportSettingsFlow::ImportSettingsFlow(AppContainer &container)
    : _ref(container)
{
}

void ImportSettingsFlow::reorderCategories(int oldIndex, int newIndex)
{
    auto &classes = _ref.read(instrumentProvider);
    // at() throws std::out_of_range for an oldIndex past the end; unlike the other category edits
    // there is no range check here.
    const InstrumentClassRef moved = classes.instruments->at(size_t(oldIndex));
    classes.removeInstrumentAt(oldIndex);
    // newIndex counts the row still in place: with 4 classes, moving 0 to 2 lands at index 1.
    classes.insertInstrumentAt(oldIndex < newIndex ? newIndex - 1 : newIndex, moved);
    QStringList names;
    for (const InstrumentClassRef &c : *classes.instruments)
        names << c->getName();
    // The notifier is given the new order as class names, so its own ordering follows the list.
    _ref.read(instrumentNotifierProvider).sortInstrumentsByListOfStrings(names);
}

void ImportSettingsFlow::addCategory()
{
    // A new class named "Custom" with a fixed colour and no types.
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
        // The class being renamed is skipped, so changing only its case passes; renaming to
        // "drums" while "Drums" exists elsewhere is refused with the quoted text.
        if (other != c && other->getName().compare(text, Qt::CaseInsensitive) == 0)
            return QStringLiteral("\u201C") + text + QStringLiteral("\u201D is already in use");
    }
    // The field's own text is the display name; only the id has to follow it.
    c->nameController->text = text;
    // The id is set to the new name as typed.
    c->id = text;
    return {};
}

void ImportSettingsFlow::toggleExpanded(int index)
{
    const auto &list = *_ref.read(instrumentProvider).instruments;
    if (index < 0 || index >= int(list.size()))
        return;
    const InstrumentClassRef &c = list[size_t(index)];
    // Expanding one class collapses all the others, so at most one is open; collapsing touches
    // only this one.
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
    // Unlike setCategoryColor(), this notifies listeners and passes the class colour map to the
    // notifier so it can recolour.
    classes.notifyListeners();
    _ref.read(instrumentNotifierProvider).reColorInstruments(classes.getColorsMap());
}

void ImportSettingsFlow::setCategoryColor(int index, Argb color)
{
    const auto &list = *_ref.read(instrumentProvider).instruments;
    if (index < 0 || index >= int(list.size()))
        return;
    // Colour and collapse only: no listener is told and the notifier is not recoloured.
    list[size_t(index)]->color = color;
    list[size_t(index)]->isExpanded = false;
}

void ImportSettingsFlow::deleteCategory(int index)
{
    auto &list = *_ref.read(instrumentProvider).instruments;
    if (index < 0 || index >= int(list.size()))
        return;
    // Erased straight from the vector; no listener is told.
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
    // The style is set first, then casing is derived, then it is applied to the instruments; each
    // step reads the one before.
    n.setRenamingStyle(StoredChoice<NamingStyle>::fromText(code));
    n.setCasingStyle();
    n.changeRenamingStyleToInstruments();
}

bool ImportSettingsFlow::colorStyleIsLogic() const
{
    // Reads runningDaw, while pickerIsLogic() reads currentDaw; the two can differ.
    return _ref.read(utilityStatesProvider).runningDaw == RunningDaws::Logic;
}

SettingOptions ImportSettingsFlow::colorStyleOptions() const
{
    if (colorStyleIsLogic())
        return storedTextOptions<LogicColorStyle>();
    return storedTextOptions<ProToolsColorStyle>();
}

QString ImportSettingsFlow::colorStyle() const
{
    const auto &n = _ref.read(instrumentNotifierProvider);
    return colorStyleIsLogic() ? n.colorCodeSettingsLogic.text() : n.colorCodeSettings.text();
}

void ImportSettingsFlow::pickColorStyle(const QString &value)
{
    auto &n = _ref.read(instrumentNotifierProvider);
    if (colorStyleIsLogic())
        n.setColorCodeSettingLogic(StoredChoice<LogicColorStyle>::fromText(value));
    else
        n.setColorCodeSetting(StoredChoice<ProToolsColorStyle>::fromText(value));
}

QString ImportSettingsFlow::moduleValue(ModuleSetting setting) const
{
    const auto &n = _ref.read(instrumentNotifierProvider);
    switch (setting) {
    case ModuleSetting::trackRename:
        return n.trackRenameSettings.text();
    case ModuleSetting::importAudio:
        return n.importSettings.text();
    case ModuleSetting::clipRenaming:
        return n.clipRenameSettings.text();
    case ModuleSetting::trackHeight:
        // The code is the height as a number, the same form as the trackHeight options.
        return QString::number(n.trackHeight);
    case ModuleSetting::importAudioLogic:
        return n.importSettingsLogic.text();
    case ModuleSetting::clipRenamingLogic:
        return n.clipRenameSettingsLogic.text();
    }
    return {};
}

void ImportSettingsFlow::setModuleValue(ModuleSetting setting, const QString &code)
{
    auto &n = _ref.read(instrumentNotifierProvider);
    switch (setting) {
    case ModuleSetting::trackRename:
        n.trackRenameSettings = StoredChoice<TrackRenaming>::fromText(code);
        break;
    case ModuleSetting::importAudio:
        n.importSettings = StoredChoice<ProToolsImportAudio>::fromText(code);
        break;
    case ModuleSetting::clipRenaming:
        n.clipRenameSettings = StoredChoice<ProToolsClipRenaming>::fromText(code);
        break;
    case ModuleSetting::trackHeight:
        // A code that is not a number gives toInt() 0, the first height.
        n.trackHeight = code.toInt();
        break;
    case ModuleSetting::importAudioLogic:
        n.importSettingsLogic = StoredChoice<LogicImportAudio>::fromText(code);
        break;
    case ModuleSetting::clipRenamingLogic:
        n.clipRenameSettingsLogic = StoredChoice<LogicClipRenaming>::fromText(code);
        break;
    }
}

Argb ImportSettingsFlow::swatchColor(const InstrumentClass &instrumentClass) const
{
    const auto &n = _ref.read(instrumentNotifierProvider);
    if (colorStyleIsLogic()) {
        const auto &style = n.colorCodeSettingsLogic;
        // For Logic, these three styles show defaultTrackColor rather than the class colour.
        if (style == LogicColorStyle::defaultColors || style == LogicColorStyle::auto24 || style == LogicColorStyle::auto96)
            return defaultTrackColor;
        return instrumentClass.color;
    }
    if (n.colorCodeSettings == ProToolsColorStyle::defaultColors)
        return defaultTrackColor;
    // Pro Tools "none" shows the fixed colour 0xFF000000 rather than the class colour.
    if (n.colorCodeSettings == ProToolsColorStyle::none)
        return 0xFF000000;
    return instrumentClass.color;
}

void ImportSettingsFlow::restoreDefaults()
{
    auto &n = _ref.read(instrumentNotifierProvider);
    // Fields are written directly; no setter runs here, so nothing derived from the naming style
    // is recomputed.
    n.renamingStyle = NamingStyle::capitalize;
    n.importSettings = ProToolsImportAudio::copyAndConvert;
    n.clipRenameSettings = ProToolsClipRenaming::none;
    n.trackRenameSettings = TrackRenaming::autoRename;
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
    // The template categories are put back between the module values.
    _ref.read(instrumentProvider).addTemplateInstruments();
    n.trackHeight = 3;
    n.isStereoMonoActive = true;
    n.presetName = QStringLiteral("Default");
    n.colorCodeSettings = ProToolsColorStyle::colorPalette;
    n.colorCodeSettingsLogic = LogicColorStyle::colorPalette;
}

QCoro::Task<> ImportSettingsFlow::confirm()
{
    AppContainer &ref = _ref;
    // A copy of the list of class pointers, so the classes saved and sorted stay the same even if
    // the provider's list changes while this awaits.
    const InstrumentClassList classes = *ref.read(instrumentProvider).instruments;
    std::vector<Json> report;
    for (const InstrumentClassRef &c : classes)
        report.push_back(c->toJson());
    // The report is detached: confirm neither waits for it nor sees its failure.
    detach(sendInstrumentClassesToSupa(std::move(report)));

    co_await saveSettings(ref, classes);
    // Tracks are recoloured only after saveSettings finishes; a throw there skips this and the
    // sort below.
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
    // A failed open comes back titled "Preset not opened".
    return presetStepOutcome(loadSettingsFromFile(_ref), QStringLiteral("Preset not opened"));
}

QCoro::Task<std::optional<SettingsFailure>> ImportSettingsFlow::savePreset(bool as)
{
    std::optional<QString> name;
    // A plain save passes the current preset name, or an empty string when there is none; "as"
    // passes no name at all.
    if (!as)
        name = _ref.read(instrumentNotifierProvider).presetName.value_or(QString());
    return presetStepOutcome(saveSettingsToFile(_ref, name), QStringLiteral("Preset not saved"));
}

} // namespace cadro
