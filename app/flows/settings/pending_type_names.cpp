/*
 * Keeps edited instrument-type names as a vector of id/name pairs, searched one pass at a time, in
 * the order each id was first set. Readers fall back to a type's own name through nameOf, and
 * reset reloads the list from a catalogue. The two naming rules look at the catalogue together
 * with a list of ids added since, using the pending names for both.
 */
#include "flows/settings/pending_type_names.h"

#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace cadro {

std::optional<QString> PendingTypeNames::of(const QString &id) const
{
    for (const auto &[key, name] : _entries) {
        if (key == id)
            return name;
    }
    return std::nullopt;
}

QString PendingTypeNames::nameOf(const InstrumentType &type) const
{
    return of(type.id).value_or(type.name);
}

void PendingTypeNames::set(const QString &id, const QString &name)
{
    // An existing id is overwritten in place, so each id appears at most once and keeps its first
    // position; an unknown id is appended.
    for (auto &[key, value] : _entries) {
        if (key == id) {
            value = name;
            return;
        }
    }
    _entries.emplace_back(id, name);
}

void PendingTypeNames::erase(const QString &id)
{
    std::erase_if(_entries, [&](const auto &entry) { return entry.first == id; });
}

void PendingTypeNames::reset(const InstrumentTypeList &catalogue)
{
    _entries.clear();
    for (const auto &type : catalogue)
        set(type->id, type->name);
}

int PendingTypeNames::nextCustomNumber(const InstrumentTypeList &catalogue, const QStringList &added) const
{
    QStringList names;
    // Deleted ones still count until Save: the catalogue holds them until then.
    for (const auto &type : catalogue) {
        if (type->isCustom)
            names << nameOf(*type);
    }
    // An added id with no pending name counts as plain "Custom", which the pattern below does not
    // match, so it reserves no number.
    for (const QString &id : added)
        names << of(id).value_or(QStringLiteral("Custom"));

    static const QRegularExpression numbered(QStringLiteral("^Custom ([0-9]+)$"), QRegularExpression::CaseInsensitiveOption);
    std::set<int> taken;
    for (const QString &name : names) {
        const QRegularExpressionMatch match = numbered.match(name.trimmed());
        bool ok = false;
        // Digits too long for an int make toInt fail and leave ok false, so that name reserves
        // nothing. Example: "custom 2 " trims to "custom 2", matches without regard to case and
        // reserves 2.
        const int number = match.hasMatch() ? match.captured(1).toInt(&ok) : 0;
        if (ok)
            taken.insert(number);
    }
    // The first gap wins. Example: taken {1, 3} gives 2, and an empty set gives 1.
    int next = 1;
    while (taken.count(next))
        ++next;
    return next;
}

bool PendingTypeNames::isDuplicate(const QString &name, const QString &id, const InstrumentTypeList &catalogue,
                                   const QStringList &added) const
{
    const QString wanted = name.trimmed().toLower();
    for (const auto &type : catalogue) {
        if (type->id != id && nameOf(*type).trimmed().toLower() == wanted)
            return true;
    }
    // An added id that is already in the catalogue was checked by the first loop under its pending
    // name, so it is skipped here, as is the id being renamed.
    for (const QString &newId : added) {
        const bool inCatalogue =
            std::any_of(catalogue.begin(), catalogue.end(), [&](const InstrumentTypeRef &t) { return t->id == newId; });
        if (newId == id || inCatalogue)
            continue;
        // An added id with no pending name compares as an empty string, so it clashes only with an
        // empty wanted name.
        if (of(newId).value_or(QString()).trimmed().toLower() == wanted)
            return true;
    }
    return false;
}

} // namespace cadro
