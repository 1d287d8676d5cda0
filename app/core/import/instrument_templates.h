#pragma once

#include <QString>

#include <cstddef>
#include <span>
#include <vector>

namespace cadro {

/** One default instrument class: its id, its palette cell and its type ids, in order. */
struct InstrumentTemplate
{
    const char *id;
    std::size_t row;
    std::size_t column;
    std::vector<const char *> types;
};

/** The 15 default classes, in order. */
std::span<const InstrumentTemplate> instrumentTemplates();

/**
 * The id of the first template class that holds the type id ("Kick" -> "Drums"), or ""
 * when no template class does.
 */
QString templateClassOfType(const QString &typeId);

} // namespace cadro
