/*
 * Holds the live instrument classes behind a shared list pointer, and template classes built at
 * construction. The constructor copies the known instrument types once and resolves each
 * template's type ids against that copy, so templates share those type objects. Every edit to the
 * live list notifies listeners; resetInstruments changes the shared list itself, while
 * addTemplateInstruments swaps in a new one, so holders of the old pointer see different outcomes.
 */
#include "state/instrument_class_notifier.h"

#include "core/import/instrument_templates.h"
#include "core/import/pro_tools_palette.h"
#include "state/providers.h"

#include <algorithm>
#include <vector>
#include <stdexcept>
#include <string>

namespace cadro {

InstrumentClassNotifier::InstrumentClassNotifier(AppContainer &container)
    : _ref(container)
{
    _initializeTemplateInstruments();
}

void InstrumentClassNotifier::_initializeTemplateInstruments()
{
    // A copy taken once, so types added to the provider later are never found by findTypeById.
    _knownTypes = _ref.read(instrumentTypeProvider).types;
    templateInstruments.clear();
    for (const InstrumentTemplate &t : instrumentTemplates()) {
        auto types = std::make_shared<InstrumentTypeList>();
        for (const char *typeId : t.types)
            types->push_back(findTypeById(QString::fromUtf8(typeId)));
        // The colour comes from the Pro Tools palette at the template's row and column.
        templateInstruments.push_back(std::make_shared<InstrumentClass>(
            QString::fromUtf8(t.id), proToolsPalette.colors[t.row][t.column], std::move(types)));
    }
}

InstrumentTypeRef InstrumentClassNotifier::findTypeById(const QString &id) const
{
    const auto it = std::find_if(_knownTypes.begin(), _knownTypes.end(),
                                 [&](const InstrumentTypeRef &type) { return type->id == id; });
    // An unknown id yields a new type built from the id alone; it is not added to the known list,
    // so two lookups of it give two distinct objects.
    return it != _knownTypes.end() ? *it : std::make_shared<InstrumentType>(id, id);
}

void InstrumentClassNotifier::checkIndex(int index, qsizetype size, const char *operation) const
{
    // Example: removeInstrumentAt(3) on three classes throws "removeInstrumentAt: index 3 outside
    // 0..2"; on an empty list the range reads "0..-1".
    if (index < 0 || index >= size)
        throw std::out_of_range(std::string(operation) + ": index " + std::to_string(index) + " outside 0.."
                                + std::to_string(size - 1));
}

void InstrumentClassNotifier::addInstrument(const InstrumentClassRef &instrumentClass)
{
    const QString id = instrumentClass->id;
    // Every class whose id starts with this one and a "-" (or is it) counts, so "Drums-1"
    // counts for "Drums" but "Hi-Hat" never for itself.
    const auto count = std::count_if(instruments->begin(), instruments->end(), [&](const InstrumentClassRef &c) {
        // section takes the text before the first '-'. Example: with "Drums" and "Drums-1"
        // present, adding "Drums" counts 2 and becomes "Drums-2".
        return c->id.section(QLatin1Char('-'), 0, 0) == id;
    });
    // The passed class itself is renamed, so the caller's object carries the new id too.
    if (count > 0)
        instrumentClass->id = id + QLatin1Char('-') + QString::number(count);
    instrumentClass->nameController->setText(instrumentClass->id);
    instruments->push_back(instrumentClass);
    notifyListeners();
}

void InstrumentClassNotifier::insertInstrumentAt(int index, const InstrumentClassRef &instrumentClass)
{
    // The bound is the size plus one, so an index equal to the size appends.
    checkIndex(index, static_cast<qsizetype>(instruments->size()) + 1, "insertInstrumentAt");
    instruments->insert(instruments->begin() + index, instrumentClass);
    notifyListeners();
}

void InstrumentClassNotifier::removeInstrumentAt(int index)
{
    checkIndex(index, static_cast<qsizetype>(instruments->size()), "removeInstrumentAt");
    instruments->erase(instruments->begin() + index);
    notifyListeners();
}

void InstrumentClassNotifier::resetInstruments()
{
    instruments->clear();
    notifyListeners();
}

void InstrumentClassNotifier::addTemplateInstruments()
{
    // Copies: editing a restored category must leave the templates as they are.
    auto fresh = std::make_shared<InstrumentClassList>();
    for (const InstrumentClassRef &t : templateInstruments)
        fresh->push_back(std::make_shared<InstrumentClass>(t->id, t->color, std::make_shared<InstrumentTypeList>(*t->types),
                                                           t->getName(), t->routeOutput));
    // A new list object: anyone still holding the previous pointer keeps the old classes.
    instruments = std::move(fresh);
    notifyListeners();
}

void InstrumentClassNotifier::setTypes(int index, std::shared_ptr<InstrumentTypeList> types)
{
    // Unlike the other index methods, this one returns quietly instead of throwing.
    if (index < 0 || index >= static_cast<int>(instruments->size()))
        return;
    (*instruments)[index]->types = std::move(types);
    notifyListeners();
}

void InstrumentClassNotifier::setInstrumentClassOutput(int index, const QString &routeDisplayName)
{
    checkIndex(index, static_cast<qsizetype>(instruments->size()), "setInstrumentClassOutput");
    (*instruments)[index]->routeOutput = routeDisplayName;
    notifyListeners();
}

void InstrumentClassNotifier::updateInstrument(const InstrumentClassRef &instrumentClass)
{
    const auto it = std::find_if(instruments->begin(), instruments->end(),
                                 [&](const InstrumentClassRef &c) { return c->id == instrumentClass->id; });
    if (it == instruments->end())
        return;
    *it = instrumentClass;
    notifyListeners();
}

std::map<QString, Argb> InstrumentClassNotifier::getColorsMap() const
{
    std::map<QString, Argb> colors;
    for (const auto &c : *instruments)
        colors[c->id] = c->color;
    return colors;
}

QStringList InstrumentClassNotifier::importClassNames() const
{
    QStringList names;
    for (const InstrumentClassRef &instrumentClass : *instruments)
        names.append(instrumentClass->getName());
    // The check is case-sensitive, so a class named "Others" still gets "others" appended.
    if (!names.contains(QStringLiteral("others")))
        names.append(QStringLiteral("others"));
    return names;
}

} // namespace cadro
