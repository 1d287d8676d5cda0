#include "state/import_preferences.h"

#include "core/logging.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/import_settings.h"
#include "state/providers.h"

#include <functional>
#include <optional>
#include <stdexcept>

namespace cadro {

namespace {

const QString classesKey = QString::fromLatin1(importClassesKey);
const QString preferencesSetKey = QStringLiteral("isPreferencesSetTest");

void logLoadError(const QString &key, const QString &error)
{
    qCWarning(lcState).noquote() << QStringLiteral("Error loading %1: %2").arg(key, error);
}

/**
 * The keys the settings dialogs save: a value of theirs that cannot be read is set aside, since
 * the next save of the dialog writes over it. The top bar's switches are stored as they change,
 * and the confirmation flag is bookkeeping.
 */
bool savedByTheDialogs(const QString &key)
{
    static const QStringList switches{QStringLiteral("isRoutingActive"), QStringLiteral("moveTracks"), preferencesSetKey};
    return !switches.contains(key);
}

/** The stored values of one kind; the store keeps every value as text. */
struct StoredValues
{
    Preferences &store;
    UnreadableTexts &unreadable;

    std::optional<QString> text(const QString &key) const { return store.getString(key); }

    /** The value read; "Error loading ..." and its text set aside when it cannot be. */
    template<typename T>
    std::optional<T> checked(const QString &key, std::optional<T> value, const QString &expected) const
    {
        const auto raw = store.getString(key);
        if (!raw || value) {
            unreadable.forget(key);
            return value;
        }
        unreadableValue(key, *raw, QStringLiteral("expected %1, found \"%2\"").arg(expected, *raw));
        return std::nullopt;
    }

    void unreadableValue(const QString &key, const QString &raw, const QString &error) const
    {
        logLoadError(key, error);
        if (savedByTheDialogs(key))
            unreadable.setAside(store, key, raw);
    }

    std::optional<bool> flag(const QString &key) const
    {
        const auto raw = store.getString(key);
        std::optional<bool> value;
        if (raw == QLatin1String("true"))
            value = true;
        else if (raw == QLatin1String("false"))
            value = false;
        return checked(key, value, QStringLiteral("a boolean"));
    }

    std::optional<double> number(const QString &key) const
    {
        return checked(key, store.getDouble(key), QStringLiteral("a number"));
    }

    std::optional<qint64> whole(const QString &key) const
    {
        return checked(key, store.getInt(key), QStringLiteral("a whole number"));
    }

    /** A JSON list of maps. */
    std::optional<Json> listOfMaps(const QString &key) const
    {
        const auto raw = store.getString(key);
        if (!raw)
            return std::nullopt;
        try {
            Json list = parseJson(*raw);
            if (!list.is_array())
                throw std::runtime_error("not a JSON list");
            for (const Json &item : list) {
                if (!item.is_object())
                    throw std::runtime_error("an element is not a map");
            }
            unreadable.forget(key);
            return list;
        } catch (const std::exception &e) {
            unreadableValue(key, *raw, QString::fromUtf8(e.what()));
            return std::nullopt;
        }
    }
};

template<typename T, typename Field>
void apply(const std::optional<T> &value, Field &field)
{
    if (value)
        field = Field(*value);
}

/** A choice is read from its text here, once; a text it does not know is kept as it is. */
template<typename E>
void apply(const std::optional<QString> &text, StoredChoice<E> &field)
{
    if (text)
        field = StoredChoice<E>::fromText(*text);
}

/** The stored classes, every one decoded; throws when any of them does not read. */
InstrumentClassList decodeClasses(const QString &text)
{
    const Json list = parseJson(text);
    if (!list.is_array())
        throw std::runtime_error("not a JSON list");
    InstrumentClassList classes;
    for (const Json &item : list)
        classes.push_back(InstrumentClass::fromJson(item));
    return classes;
}

Json classesToJson(const InstrumentClassList &classes)
{
    Json list = Json::array();
    for (const auto &c : classes)
        list.push_back(c->toJson());
    return list;
}

/**
 * The defaults a first start writes back are only bookkeeping: a store that cannot take them must
 * not stop the screen that loads (the defaults hold in memory), and the user's own save says why.
 */
void writeDefault(const std::function<void()> &write)
{
    try {
        write();
    } catch (const std::exception &error) {
        qCWarning(lcState).noquote() << QString::fromUtf8(error.what());
    }
}

void loadClasses(AppContainer &container, Preferences &store)
{
    auto &classes = container.read(instrumentProvider);
    const auto stored = store.getString(classesKey);
    qCInfo(lcState).noquote() << stored.value_or(QStringLiteral("null"));

    auto &unreadable = container.read(unreadableTextsProvider);
    unreadable.forget(classesKey);
    std::optional<InstrumentClassList> decoded;
    if (stored) {
        try {
            decoded = decodeClasses(*stored);
        } catch (const std::exception &e) {
            logLoadError(classesKey, QString::fromUtf8(e.what()));
            // Kept beside the key before anything can save over it; the key itself stays as it is.
            unreadable.setAside(store, classesKey, *stored);
        }
    }

    // Emptied in place: whoever holds the list sees it empty before it fills again.
    classes.instruments->clear();
    if (decoded) {
        for (const auto &c : *decoded)
            classes.addInstrument(c);
        return;
    }
    classes.addTemplateInstruments();
    if (!stored)
        writeDefault([&] { store.setString(classesKey, fromStd(classesToJson(*classes.instruments).dump(2))); });
}

} // namespace

QCoro::Task<bool> loadImportPreferences(AppContainer &container)
{
    Preferences &store = platform().preferences();
    loadClasses(container, store);

    // Read in the store's order, so errors come out in it; applied in the order below.
    const StoredValues read{store, container.read(unreadableTextsProvider)};
    const auto isStripSilenceActive = read.flag(QStringLiteral("isStripSilenceActive"));
    const auto stripTreshold = read.number(QStringLiteral("stripTreshold"));
    const auto stripDuration = read.number(QStringLiteral("stripDuration"));
    const auto clipStart = read.number(QStringLiteral("clipStart"));
    const auto clipEnd = read.number(QStringLiteral("clipEnd"));
    const auto stripTresholdLogic = read.number(QStringLiteral("stripTresholdLogic"));
    const auto minimunTime = read.number(QStringLiteral("minimunTime"));
    const auto preAttack = read.number(QStringLiteral("preAttack"));
    const auto postRelease = read.number(QStringLiteral("postRelease"));
    const auto importSettings = read.text(QStringLiteral("importSettings"));
    const auto importSettingsLogic = read.text(QStringLiteral("importSettingsLogic"));
    const auto clipRenameSettings = read.text(QStringLiteral("clipRenameSettings"));
    const auto clipRenameSettingsLogic = read.text(QStringLiteral("clipRenameSettingsLogic"));
    const auto trackRenameSettings = read.text(QStringLiteral("trackRenameSettings"));
    const auto renamingStyle = read.text(QStringLiteral("renamingStyle"));
    const auto stereoMono = read.listOfMaps(QStringLiteral("stereoMono"));
    const auto isStereoMonoActive = read.flag(QStringLiteral("isStereoMonoActive"));
    const auto isRoutingActive = read.flag(QStringLiteral("isRoutingActive"));
    const auto colorCodeSettings = read.text(QStringLiteral("colorCodeSettings"));
    const auto colorCodeSettingsLogic = read.text(QStringLiteral("colorCodeSettingsLogic"));
    const auto trackHeight = read.whole(QStringLiteral("trackHeight"));
    const auto presetName = read.text(QStringLiteral("presetName"));
    const auto moveTracks = read.flag(QStringLiteral("moveTracks"));

    auto &n = container.read(instrumentNotifierProvider);
    auto &routes = container.read(routeOutputProvider);
    if (moveTracks)
        routes.setMoveTracksToFolder(*moveTracks);
    if (presetName)
        n.presetName = *presetName;
    apply(trackHeight, n.trackHeight);
    apply(colorCodeSettings, n.colorCodeSettings);
    apply(colorCodeSettingsLogic, n.colorCodeSettingsLogic);
    apply(isStereoMonoActive, n.isStereoMonoActive);
    apply(stereoMono, n.stereoMono);
    apply(importSettings, n.importSettings);
    apply(importSettingsLogic, n.importSettingsLogic);
    apply(clipRenameSettings, n.clipRenameSettings);
    apply(clipRenameSettingsLogic, n.clipRenameSettingsLogic);
    apply(trackRenameSettings, n.trackRenameSettings);
    apply(renamingStyle, n.renamingStyle);
    apply(isStripSilenceActive, n.isStripSilenceActive);
    apply(stripTreshold, n.stripTreshold);
    apply(stripDuration, n.stripDuration);
    apply(clipStart, n.clipStart);
    apply(clipEnd, n.clipEnd);
    apply(stripTresholdLogic, n.stripTresholdLogic);
    apply(minimunTime, n.minimunTime);
    apply(preAttack, n.preAttack);
    apply(postRelease, n.postRelease);
    apply(isRoutingActive, routes.routing);

    const auto preferencesSet = read.flag(preferencesSetKey);
    if (!store.contains(preferencesSetKey)) {
        writeDefault([&] { store.setBool(preferencesSetKey, false); });
        co_return false;
    }
    co_return preferencesSet.value_or(false);
}

} // namespace cadro
