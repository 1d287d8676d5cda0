/*
 * Checks for the category editor's Save whether the selected instrument types are already held by
 * other categories, and builds the text, log line and move question about it, then takes those
 * types out when the move is accepted. Types are matched by id throughout. Every function skips
 * the category at classIndex and any category whose types list is null.
 */
#include "flows/settings/category_type_conflicts.h"

#include <algorithm>

namespace cadro {

namespace {

bool conflictListHolds(const InstrumentTypeList &list, const QString &id)
{
    return std::any_of(list.begin(), list.end(), [&](const InstrumentTypeRef &t) { return t->id == id; });
}

} // namespace

// For example, with categories A (edited, index 0), B holding drum, and C holding drum and bass,
// selecting drum and bass gives [{drum, [B, C]}, {bass, [C]}]; a category name is added to an
// entry only once.
TypeConflicts findTypeConflicts(const InstrumentClassList &classes, int classIndex, const InstrumentTypeList &selected)
{
    TypeConflicts conflicts;
    for (int i = 0; i < int(classes.size()); ++i) {
        const InstrumentClassRef &other = classes[size_t(i)];
        if (i == classIndex || !other->types)
            continue;
        for (const auto &type : selected) {
            if (!conflictListHolds(*other->types, type->id))
                continue;
            auto entry = std::find_if(conflicts.begin(), conflicts.end(), [&](const TypeConflict &c) { return c.typeId == type->id; });
            if (entry == conflicts.end())
                entry = conflicts.insert(conflicts.end(), TypeConflict{type->id, {}});
            if (!entry->categories.contains(other->getName()))
                entry->categories << other->getName();
        }
    }
    return conflicts;
}

QString conflictsText(const TypeConflicts &conflicts)
{
    QStringList items;
    for (const TypeConflict &conflict : conflicts)
        items << conflict.typeId + QStringLiteral(": [") + conflict.categories.join(QStringLiteral(", ")) + QStringLiteral("]");
    return QStringLiteral("{") + items.join(QStringLiteral(", ")) + QStringLiteral("}");
}

MoveQuestion moveQuestion(const TypeConflicts &conflicts, const InstrumentTypeList &selected, const QString &target)
{
    MoveQuestion question;
    for (const TypeConflict &conflict : conflicts) {
        const auto type = std::find_if(selected.begin(), selected.end(),
                                       [&](const InstrumentTypeRef &t) { return t->id == conflict.typeId; });
        // A conflict whose id is not in `selected` is named by its id.
        const QString name = type == selected.end() ? conflict.typeId : (*type)->name;
        question.text += QStringLiteral("\u201C") + name + QStringLiteral("\u201D in ") + conflict.categories.join(QStringLiteral(", "))
                         + QStringLiteral("\n");
    }
    // Exactly one conflict gives the singular wording; any other count, zero included, gives the
    // plural.
    const bool one = conflicts.size() == 1;
    question.title = one ? QStringLiteral("Instrument already assigned") : QStringLiteral("Instruments already assigned");
    question.question = (one ? QStringLiteral("Move it to ") : QStringLiteral("Move them to ")) + target + QStringLiteral(" category?");
    return question;
}

void takeOutOfOtherCategories(const InstrumentClassList &classes, int classIndex, const TypeConflicts &conflicts)
{
    for (int i = 0; i < int(classes.size()); ++i) {
        const InstrumentClassRef &other = classes[size_t(i)];
        if (i == classIndex || !other->types)
            continue;
        // A fresh list: the templates may share the old one.
        auto kept = std::make_shared<InstrumentTypeList>();
        for (const auto &type : *other->types) {
            const bool moved = std::any_of(conflicts.begin(), conflicts.end(), [&](const TypeConflict &c) { return c.typeId == type->id; });
            if (!moved)
                kept->push_back(type);
        }
        // Every other category gets a new list, even one that lost nothing; the old list is left
        // unchanged for anything else holding it.
        other->types = kept;
    }
}

} // namespace cadro
