/*
 * Keeps the list of instrument types: the built-in ones at construction, then custom ones from the
 * preferences, merged on the next event-loop turn. Adding, removing and renaming change the list
 * and notify listeners. When the affected type is custom, they also start a detached save of every
 * custom type. Loading and saving share state: a stored text that cannot be parsed is set aside,
 * and elements that cannot be read are kept, so a later save writes both back instead of losing
 * them. A save that comes before the merge runs the merge first.
 */
#include "state/instrument_type_notifier.h"

#include "core/async.h"
#include "core/logging.h"
#include "platform/file_replacement.h"
#include "platform/platform.h"
#include "platform/preferences.h"

#include <QTimer>

#include <algorithm>

namespace cadro {

InstrumentTypeNotifier::InstrumentTypeNotifier()
{
    _initializeDefaultInstrumentTypes();
    // On the next turn, so whoever built the object can read the built-in types first and
    // listen for the one notification of the merge.
    QTimer::singleShot(0, this, [this] { detach(_loadAndMergeCustomInstrumentTypes()); });
}

void InstrumentTypeNotifier::_initializeDefaultInstrumentTypes()
{
    types = builtInInstrumentTypes();
}

// Linear search by exact id. The -1 for a missing id is what the add, remove and rename methods
// use to skip duplicates and unknown types.
int InstrumentTypeNotifier::indexOf(const QString &id) const
{
    const auto it = std::find_if(types.begin(), types.end(), [&](const InstrumentTypeRef &t) { return t->id == id; });
    return it == types.end() ? -1 : static_cast<int>(it - types.begin());
}

QCoro::Task<InstrumentTypeList> InstrumentTypeNotifier::loadCustomInstrumentTypes()
{
    // Reset on every load, so nothing from an earlier read reaches the next save.
    _setAside.reset();
    _unreadableElements = Json::array();

    Preferences &store = platform().preferences();
    const auto text = store.getString(QString::fromLatin1(storageKey));
    // No stored key means no custom types, not an error.
    if (!text)
        co_return InstrumentTypeList{};

    Json stored;
    try {
        stored = parseJson(*text);
        if (!stored.is_array())
            throw JsonTypeError(std::string("expected a JSON array, found ") + stored.type_name());
    } catch (...) {
        // Kept beside the key before any save of the custom types can write over it.
        _setAside = setAsideText(store, QString::fromLatin1(storageKey), *text);
        // Rethrown to the caller; the merge then logs it and leaves only the built-in types.
        throw;
    }

    // One bad element must not cost the user the others.
    InstrumentTypeList loaded;
    for (const auto &element : stored) {
        try {
            loaded.push_back(InstrumentType::fromJson(element));
        } catch (const std::exception &error) {
            qCWarning(lcState).noquote() << "Skipped unreadable custom instrument " + fromStd(element.dump()) + ": "
                                                + QString::fromUtf8(error.what());
            // Written back after the readable types on every save, so a later version or a manual
            // repair can still use them.
            _unreadableElements.push_back(element);
        }
    }
    co_return loaded;
}

QCoro::Task<> InstrumentTypeNotifier::_loadAndMergeCustomInstrumentTypes()
{
    if (_storeRead)
        co_return;
    // Set before the await, so a second call arriving meanwhile returns at once instead of merging
    // twice.
    _storeRead = true;
    InstrumentTypeList stored;
    try {
        stored = co_await loadCustomInstrumentTypes();
    } catch (const std::exception &error) {
        qCWarning(lcState).noquote() << "Error loading custom instruments: " + QString::fromUtf8(error.what());
        co_return;
    }
    // A stored type whose id is already listed, such as a built-in one, is dropped; the listed one
    // wins.
    for (const auto &type : stored) {
        if (indexOf(type->id) < 0)
            types.push_back(type);
    }
    notifyListeners();
}

void InstrumentTypeNotifier::addInstrumentType(const InstrumentTypeRef &type)
{
    if (indexOf(type->id) >= 0)
        return;
    types.push_back(type);
    notifyListeners();
    if (type->isCustom)
        detach(_saveCustomInstrumentsAsync());
}

void InstrumentTypeNotifier::removeInstrumentType(const InstrumentTypeRef &type)
{
    const int index = indexOf(type->id);
    if (index < 0)
        return;
    // Whether to save depends on the listed entry, not on the argument.
    const bool wasCustom = types[index]->isCustom;
    types.erase(types.begin() + index);
    qCInfo(lcState).noquote() << "Removed instrument " + type->id + ", " + type->name;
    notifyListeners();
    if (wasCustom)
        detach(_saveCustomInstrumentsAsync());
}

void InstrumentTypeNotifier::updateInstrumentTypeName(const InstrumentTypeRef &type, const QString &newName)
{
    const int index = indexOf(type->id);
    if (index < 0)
        return;
    const bool wasCustom = types[index]->isCustom;
    // A new object replaces the entry, so holders of the old one keep the old name. The id is
    // unchanged, so indexOf still finds it.
    types[index] = std::make_shared<InstrumentType>(type->id, newName, type->isCustom);
    notifyListeners();
    if (wasCustom)
        detach(_saveCustomInstrumentsAsync());
}

QCoro::Task<> InstrumentTypeNotifier::saveCustomInstrumentTypes(Preferences &preferences)
{
    // A save that comes before the merge would write the stored types away.
    if (!_storeRead)
        co_await _loadAndMergeCustomInstrumentTypes();
    Json list = Json::array();
    for (const auto &type : types) {
        if (type->isCustom)
            list.push_back(type->toJson());
    }
    for (const auto &element : _unreadableElements)
        list.push_back(element);
    Preferences::Changes changes{{QString::fromLatin1(storageKey), fromStd(list.dump())}};
    // A stored text that could not be read and is not aside yet goes aside in the same write.
    if (_setAside)
        addOwedCopy(*_setAside, changes);
    // The key and any owed copy of the unreadable text go in one write.
    preferences.setAll(changes);
    // Cleared only after setAll returns. If it throws, the copy is still owed and is added again
    // on the next save.
    _setAside.reset();
    co_return;
}

QCoro::Task<> InstrumentTypeNotifier::_saveCustomInstrumentsAsync()
{
    try {
        co_await saveCustomInstrumentTypes(platform().preferences());
        qCInfo(lcState) << "Custom instruments saved to storage";
    } catch (const std::exception &error) {
        qCWarning(lcState).noquote() << "Error saving custom instruments: " + QString::fromUtf8(error.what());
        // The in-memory list keeps the change; only the stored copy is older.
        emit saveFailed(QStringLiteral("The custom instruments were not saved: %1. The ones saved before are kept; "
                                       "your changes last until Cadro quits.")
                            .arg(saveFailureReason(error)));
    }
}

} // namespace cadro
