/*
 * Moves the import settings and instrument classes between the live notifiers, the preference
 * store and ".cadro" preset files. saveSettings and importPreset read the instrument notifier and
 * the class lists and serialise them. saveSettingsToFile asks for a path and writes importPreset's
 * object; loadSettingsFromFile reads a picked file and hands its bytes to applyImportPreset.
 * Reading goes through the loadKey helpers, which copy a key only when it has the expected JSON
 * kind and otherwise log and leave the value as it was. applyImportPreset stages every value and
 * the class list in locals and writes them to the notifiers only after the whole preset has been
 * read.
 */
#include "state/import_settings_persistence.h"

#include "core/logging.h"
#include "platform/file_dialogs.h"
#include "platform/file_replacement.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/import_preferences.h"
#include "state/import_settings.h"
#include "state/providers.h"

#include <QFile>

#include <stdexcept>

namespace cadro {

// Compared as exact, case-sensitive text, both by the suffix check on save and by the removal in
// presetNameOf.
static const QString presetExtension = QStringLiteral(".cadro");

namespace {

// Each class serialises through its own toJson; the array follows the list's order and is empty
// for an empty list.
Json classesJson(const InstrumentClassList &classes)
{
    Json list = Json::array();
    for (const auto &c : classes)
        list.push_back(c->toJson());
    return list;
}

/** The preset's name: the last path segment without any ".cadro". */
QString presetNameOf(const QString &path)
{
    // Only '/' separates segments. Example: "/presets/Mix.cadro" gives "Mix.cadro", and removing
    // every ".cadro" leaves "Mix"; "a.cadro.cadro" would become "a".
    QString name = path.split(u'/').last();
    return name.remove(presetExtension);
}

// Gives the error message a readable kind: integers and reals are named apart here, and any other
// value takes the library's own type name.
std::string kindOf(const Json &value)
{
    if (value.is_number_integer())
        return "integer";
    if (value.is_number_float())
        return "real number";
    return value.type_name();
}

/** Copies the key's value into `field` when it has the wanted kind; else logs and keeps the field. */
template<typename T>
void loadKey(const Json &preset, const char *key, T &field)
{
    // Example: with a QString field and {"renamingStyle": 3}, the key exists but is not a string,
    // so the field stays and "Error loading renamingStyle: expected text, found integer" is
    // logged.
    const auto it = preset.find(key);
    std::string error;
    if (it == preset.end()) {
        error = "key not found";
    } else if constexpr (std::is_same_v<T, QString>) {
        if (it->is_string())
            field = fromStd(it->get<std::string>());
        else
            error = "expected text, found " + kindOf(*it);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (it->is_boolean())
            field = it->get<bool>();
        else
            error = "expected boolean, found " + kindOf(*it);
    } else {
        // An integer is not taken as a real: the preset writes reals with a fraction.
        if (it->is_number_float())
            field = it->get<double>();
        else
            error = "expected real number, found " + kindOf(*it);
    }
    // One warning for each key that is absent or of the wrong kind; nothing is thrown, so the
    // caller goes on with its next key.
    if (!error.empty())
        qCWarning(lcState).noquote() << QStringLiteral("Error loading %1: %2").arg(QLatin1String(key), fromStd(error));
}

/** A choice comes as text; one the preset holds but this version does not know is kept as it is. */
template<typename E>
void loadKey(const Json &preset, const char *key, StoredChoice<E> &field)
{
    // Starts from the field's current text, so an absent or mistyped key leaves it untouched.
    // Example: a Pro Tools colour style of "Auto (96)" matches none of its three texts, so value()
    // is empty and text() writes "Auto (96)" back unchanged.
    QString text = field.text();
    loadKey(preset, key, text);
    field = StoredChoice<E>::fromText(text);
}

} // namespace

QCoro::Task<> saveSettings(AppContainer &container, InstrumentClassList classes)
{
    // Every setting below is read from the notifier at this moment, while the classes come from
    // the argument and not from the live list.
    const auto &n = container.read(instrumentNotifierProvider);
    // One trip to the disk for the whole form: this runs on the window's thread. A stored text
    // that could not be read and is not set aside yet goes aside in the same write.
    container.read(unreadableTextsProvider).write(platform().preferences(), {
        {QString::fromLatin1(importClassesKey), fromStd(classesJson(classes).dump(2))},
        {QStringLiteral("isStripSilenceActive"), n.isStripSilenceActive},
        {QStringLiteral("isPreferencesSetTest"), true},
        {QStringLiteral("isStereoMonoActive"), n.isStereoMonoActive},
        {QStringLiteral("renamingStyle"), n.renamingStyle.text()},
        {QStringLiteral("importSettings"), n.importSettings.text()},
        {QStringLiteral("importSettingsLogic"), n.importSettingsLogic.text()},
        {QStringLiteral("clipRenameSettings"), n.clipRenameSettings.text()},
        {QStringLiteral("clipRenameSettingsLogic"), n.clipRenameSettingsLogic.text()},
        {QStringLiteral("trackRenameSettings"), n.trackRenameSettings.text()},
        {QStringLiteral("colorCodeSettings"), n.colorCodeSettings.text()},
        {QStringLiteral("colorCodeSettingsLogic"), n.colorCodeSettingsLogic.text()},
        {QStringLiteral("trackHeight"), qint64(n.trackHeight)},
        {QStringLiteral("presetName"), n.presetName.value_or(QString())},
    });
    // The write above does not suspend; the task finishes as soon as it starts.
    co_return;
}

Json importPreset(AppContainer &container)
{
    const auto &n = container.read(instrumentNotifierProvider);
    Json preset = Json::object();
    preset["renamingStyle"] = toStd(n.renamingStyle.text());
    preset["importSettings"] = toStd(n.importSettings.text());
    preset["importSettingsLogic"] = toStd(n.importSettingsLogic.text());
    preset["clipRenameSettings"] = toStd(n.clipRenameSettings.text());
    preset["clipRenameSettingsLogic"] = toStd(n.clipRenameSettingsLogic.text());
    preset["trackRenameSettings"] = toStd(n.trackRenameSettings.text());
    preset["isStripSilenceActive"] = n.isStripSilenceActive;
    preset["isStereoMonoActive"] = n.isStereoMonoActive;
    preset["stripTreshold"] = n.stripTreshold;
    preset["stripDuration"] = n.stripDuration;
    preset["clipStart"] = n.clipStart;
    preset["clipEnd"] = n.clipEnd;
    // The live class list, serialised as in saveSettings but nested as an array rather than stored
    // as text.
    preset["instrument_classes"] = classesJson(*container.read(instrumentProvider).instruments);
    preset["colorCodeSettings"] = toStd(n.colorCodeSettings.text());
    preset["colorCodeSettingsLogic"] = toStd(n.colorCodeSettingsLogic.text());
    return preset;
}

QCoro::Task<> saveSettingsToFile(AppContainer &container, std::optional<QString> presetName)
{
    // Built before the dialog opens, so the file holds the settings as they stood when saving
    // began.
    const Json preset = importPreset(container);

    FileDialogOptions options;
    options.extensions = {QStringLiteral("cadro")};
    options.fileName = presetName.value_or(QString());
    // An empty optional means the dialog was dismissed; the task ends with no file written and no
    // name change.
    const std::optional<QString> chosen = co_await platform().fileDialogs().saveFile(options);
    if (!chosen)
        co_return;

    QString path = *chosen;
    // Example: the user types "Mix" and the path becomes "Mix.cadro"; a path already ending in
    // ".cadro" stays as it is.
    if (!path.endsWith(presetExtension))
        path += presetExtension;

    // Written aside and renamed into place, so a failed write never leaves half a preset.
    replaceFile(path, QByteArray::fromStdString(preset.dump()));
    // Only a preset that is on disk may give the settings its name.
    container.read(instrumentNotifierProvider).presetName = presetNameOf(*chosen);
}

QCoro::Task<> loadSettingsFromFile(AppContainer &container)
{
    FileDialogOptions options;
    options.extensions = {QStringLiteral("cadro")};
    options.multiple = false;
    // With multiple off at most one path comes back; an empty list means the picker was cancelled.
    const QStringList picked = co_await platform().fileDialogs().pickFiles(options);
    if (picked.isEmpty())
        co_return;
    const QString path = picked.first();

    QFile file(path);
    // A file that cannot be opened throws before any parsing, naming the path and Qt's error text;
    // nothing has changed yet.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Could not read " + path + ": " + file.errorString()).toStdString());
    applyImportPreset(container, file.readAll(), path);
}

void applyImportPreset(AppContainer &container, const QByteArray &bytes, const QString &path)
{
    // Every error that ends the open goes through this message, which names the path, the reason
    // and the inner exception's text.
    const auto notOpened = [&path](const QString &why, const std::exception &detail) {
        return std::runtime_error(QStringLiteral("Could not open %1: %2 (%3). Nothing was changed.")
                                      .arg(path, why, QString::fromUtf8(detail.what()))
                                      .toStdString());
    };
    Json preset;
    try {
        // Bytes that are not JSON and JSON that is not an object both end in the same "not a
        // preset file" error.
        preset = parseJson(bytes);
        requireObject(preset, "preset");
    } catch (const std::exception &e) {
        throw notOpened(QStringLiteral("it is not a preset file"), e);
    }
    // A preset object carrying a "version" key returns here, before any key is read or any
    // notifier is touched.
    if (preset.contains("version"))
        return;

    qCInfo(lcState) << "heere";
    // The whole preset is read before anything is taken over: one that fails to open leaves
    // the settings, the name and the classes as they were.
    auto &n = container.read(instrumentNotifierProvider);
    // Only these ten settings are taken from the preset; each local starts as the current value,
    // so an absent or bad key keeps it.
    auto clipRenameSettings = n.clipRenameSettings;
    auto trackRenameSettings = n.trackRenameSettings;
    bool isStripSilenceActive = n.isStripSilenceActive;
    bool isStereoMonoActive = n.isStereoMonoActive;
    double stripTreshold = n.stripTreshold;
    double stripDuration = n.stripDuration;
    double clipStart = n.clipStart;
    double clipEnd = n.clipEnd;
    auto colorCodeSettings = n.colorCodeSettings;
    auto colorCodeSettingsLogic = n.colorCodeSettingsLogic;
    loadKey(preset, "clipRenameSettings", clipRenameSettings);
    loadKey(preset, "trackRenameSettings", trackRenameSettings);
    loadKey(preset, "isStripSilenceActive", isStripSilenceActive);
    loadKey(preset, "isStereoMonoActive", isStereoMonoActive);
    loadKey(preset, "stripTreshold", stripTreshold);
    loadKey(preset, "stripDuration", stripDuration);
    loadKey(preset, "clipStart", clipStart);
    loadKey(preset, "clipEnd", clipEnd);
    loadKey(preset, "colorCodeSettings", colorCodeSettings);
    loadKey(preset, "colorCodeSettingsLogic", colorCodeSettingsLogic);

    // The classes are built into a local list first; one bad entry, or a missing or non-array key,
    // ends the open with the settings untouched.
    InstrumentClassList loaded;
    try {
        for (const auto &item : requireArray(preset, "instrument_classes"))
            loaded.push_back(InstrumentClass::fromJson(item));
    } catch (const std::exception &e) {
        qCWarning(lcState).noquote() << QStringLiteral("Error loading instrument_classes: ") + QString::fromUtf8(e.what());
        throw notOpened(QStringLiteral("its categories cannot be read"), e);
    }

    // The staged values are assigned to the fields directly, so no listener is notified for them;
    // the class list changes below do notify.
    n.clipRenameSettings = clipRenameSettings;
    n.trackRenameSettings = trackRenameSettings;
    n.isStripSilenceActive = isStripSilenceActive;
    n.isStereoMonoActive = isStereoMonoActive;
    n.stripTreshold = stripTreshold;
    n.stripDuration = stripDuration;
    n.clipStart = clipStart;
    n.clipEnd = clipEnd;
    n.colorCodeSettings = colorCodeSettings;
    n.colorCodeSettingsLogic = colorCodeSettingsLogic;
    // The preset name is the opened file's name without ".cadro", taken through presetNameOf.
    n.presetName = presetNameOf(path);
    auto &classes = container.read(instrumentProvider);
    // Emptied in place and refilled through addInstrument, which numbers repeated ids: two "Drums"
    // classes in the preset arrive as "Drums" and "Drums-1", and each shows its id as its name.
    classes.resetInstruments();
    for (const auto &c : loaded)
        classes.addInstrument(c);
}

} // namespace cadro
