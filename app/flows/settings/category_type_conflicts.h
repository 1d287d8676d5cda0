#pragma once

#include "core/import/instrument_class.h"
#include "core/import/instrument_type.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace cadro {

/** The question Save asks when selected types are held by other categories. */
struct MoveQuestion
{
    QString title;
    /** One line per type: its name and the categories holding it. */
    QString text;
    QString question;
};

/** A type selected for one category that other categories hold too, with their names. */
struct TypeConflict
{
    QString typeId;
    QStringList categories;
};
using TypeConflicts = std::vector<TypeConflict>;

/**
 * The types of `selected` that categories other than the one at `classIndex` hold: the ids in
 * the order first met, going through the categories in order, each with the names of the
 * categories holding it.
 */
TypeConflicts findTypeConflicts(const InstrumentClassList &classes, int classIndex, const InstrumentTypeList &selected);

/** "{id: [Name, Name], id: [Name]}". */
QString conflictsText(const TypeConflicts &conflicts);

/** One line per conflict with the type's name as selected, and whether to move it (or them) to `target`. */
MoveQuestion moveQuestion(const TypeConflicts &conflicts, const InstrumentTypeList &selected, const QString &target);

/** Takes the conflicting types out of every category but the one at `classIndex`; each gets a fresh list. */
void takeOutOfOtherCategories(const InstrumentClassList &classes, int classIndex, const TypeConflicts &conflicts);

} // namespace cadro
