#pragma once

#include "core/import/instrument_type.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace cadro {

/**
 * The names of the instrument types as an editor holds them until Save: type id to name, in
 * the order the ids came, and the naming rules that look at them.
 */
class PendingTypeNames
{
public:
    using Entries = std::vector<std::pair<QString, QString>>;

    std::optional<QString> of(const QString &id) const;
    /** The type's name as edited, else its own. */
    QString nameOf(const InstrumentType &type) const;
    void set(const QString &id, const QString &name);
    void erase(const QString &id);
    /** Every type of `catalogue` under its own name, and nothing else. */
    void reset(const InstrumentTypeList &catalogue);
    const Entries &entries() const { return _entries; }

    /**
     * The smallest n from 1 that no custom type of `catalogue` nor any id of `added` is named
     * "Custom n" by (in any case, blanks around ignored).
     */
    int nextCustomNumber(const InstrumentTypeList &catalogue, const QStringList &added) const;
    /**
     * Whether a type other than `id` has this name (trimmed, in any case): one of `catalogue`, or
     * one of `added` that is not in it yet.
     */
    bool isDuplicate(const QString &name, const QString &id, const InstrumentTypeList &catalogue, const QStringList &added) const;

private:
    Entries _entries;
};

} // namespace cadro
