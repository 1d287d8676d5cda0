#include "state/import_preferences.h"

#include "core/logging.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"

#include <functional>
#include <optional>
#include <stdexcept>

namespace cadro {

namespace {

const QString classesKey = QStringLiteral("classesConfigTest1");
const QString preferencesSetKey = QStringLiteral("isPreferencesSetTest");

void logLoadError(const QString &key, const QString &error)
{
    qCWarning(lcState).noquote() << QStringLiteral("Error loading %1: %2").arg(key, error);
}

/** The stored values of one kind; the store keeps every value as text. */
struct StoredValues
{
    const Preferences &store;

    std::optional<QString> text(const QString &key) const { return store.getString(key); }

    std::optional<bool> flag(const QString &key) const
    {
        const auto raw = store.getString(key);
        if (!raw)
            return std::nullopt;
        if (*raw == QLatin1String("true"))
            return true;
        if (*raw == QLatin1String("false"))
            return false;
        logLoadError(key, QStringLiteral("expected a boolean, found \"%1\"").arg(*raw));
        return std::nullopt;
    }

    std::optional<double> number(const QString &key) const
    {
        if (!store.contains(key))
            return std::nullopt;
        const auto value = store.getDouble(key);
        if (!value)
            logLoadError(key, QStringLiteral("expected a number, found \"%1\"").arg(store.getString(key).value_or(QString())));
        return value;
    }

    std::optional<qint64> whole(const QString &key) const
    {
        if (!store.contains(key))
            return std::nullopt;
        const auto value = store.getInt(key);
        if (!value)
            logLoadError(key, QStringLiteral("expected a whole number, found \"%1\"").arg(store.getString(key).value_or(QString())));
        return value;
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
            return list;
        } catch (const std::exception &e) {
            logLoadError(key, QString::fromUtf8(e.what()));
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

    std::optional<InstrumentClassList> decoded;
    if (stored) {
        try {
            decoded = decodeClasses(*stored);
        } catch (const std::exception &e) {
            logLoadError(classesKey, QString::fromUtf8(e.what()));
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
    // Unreadable classes stay in the store as they are, so nothing the user had is lost.
    if (!stored)
        writeDefault([&] { store.setString(classesKey, fromStd(classesToJson(*classes.instruments).dump(2))); });
}

} // namespace

QCoro::Task<bool> loadImportPreferences(AppContainer &container)
{
    Preferences &store = platform().preferences();
    loadClasses(container, store);

    // Read in the store's order, so errors come out in it; applied in the order below.
    const StoredValues read{store};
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
