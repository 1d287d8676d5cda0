#pragma once

#include "core/change_notifier.h"
#include "core/import/instrument_type.h"
#include "core/json.h"
#include "state/unreadable_texts.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace cadro {

/**
 * Every instrument type the app knows: the built-in types in their fixed order, then the
 * user's custom types as stored, then types added during the run. Only custom types are
 * stored, under "custom_instrument_types".
 */
class InstrumentTypeNotifier : public ChangeNotifier
{
    Q_OBJECT
public:
    static constexpr auto storageKey = "custom_instrument_types";

    /**
     * Starts with the built-in types; the stored custom types follow on the next turn of the
     * event loop, with one notification.
     */
    InstrumentTypeNotifier();

    /**
     * The stored custom types. Unreadable elements are logged and skipped; a stored text
     * that is not a JSON array fails the whole load.
     */
    QCoro::Task<InstrumentTypeList> loadCustomInstrumentTypes();

    /** Appends unless a type with the same id is known; saves when the type is custom. */
    void addInstrumentType(const InstrumentTypeRef &type);
    /** Removes the first type with the id; saves when the removed one was custom. */
    void removeInstrumentType(const InstrumentTypeRef &type);
    /** Replaces the first type with the id by a renamed one in the same place. */
    void updateInstrumentTypeName(const InstrumentTypeRef &type, const QString &newName);

    /**
     * Writes the custom types of `types`, in order, as one compact JSON array, followed by the
     * stored elements that could not be read. Merges the stored types first when that has not
     * happened yet. A stored text that could not be read at all was set aside when it was read;
     * if the store refused that copy, this write carries it.
     */
    QCoro::Task<> saveCustomInstrumentTypes(Preferences &preferences);

    /** The stored text that could not be read at all, and where it is kept; none once Cadro wrote the key. */
    const std::optional<SetAsideText> &setAside() const { return _setAside; }
    /** Stored custom types that could not be read; they stay in the stored list as they were. */
    int unreadableCount() const { return int(_unreadableElements.size()); }

    /** Handed out as is; the settings dialog also appends to it directly. */
    InstrumentTypeList types;

signals:
    /** A save of the custom types failed; `text` says why, in words for the user. */
    void saveFailed(const QString &text);

private:
    void _initializeDefaultInstrumentTypes();
    QCoro::Task<> _loadAndMergeCustomInstrumentTypes();
    /** Saves in the background; a failure is logged and told by saveFailed(), never thrown. */
    QCoro::Task<> _saveCustomInstrumentsAsync();
    int indexOf(const QString &id) const;

    // Whether the stored types were merged, and what the last load could not read, so a save
    // does not drop what is stored.
    bool _storeRead = false;
    std::optional<SetAsideText> _setAside;
    Json _unreadableElements = Json::array();
};

} // namespace cadro
