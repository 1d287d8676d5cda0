#pragma once

#include "core/change_notifier.h"
#include "core/import/instrument_class.h"
#include "core/import/instrument_templates.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>

namespace cadro {

class AppContainer;

/**
 * The live instrument classes in the user's order, and the 15 template classes built once
 * from the known instrument types. The live list is empty until a loader fills it.
 */
class InstrumentClassNotifier : public ChangeNotifier
{
    Q_OBJECT
public:
    /** Reads the type list of `container` (building it if needed) to build the templates. */
    explicit InstrumentClassNotifier(AppContainer &container);

    /**
     * Appends the class, numbering its id when classes of that id are there ("Drums-1",
     * "Drums-2"), and shows the resulting id as its name.
     */
    void addInstrument(const InstrumentClassRef &instrumentClass);
    /** Inserts unchanged; `index` from 0 to the length, else std::out_of_range. */
    void insertInstrumentAt(int index, const InstrumentClassRef &instrumentClass);
    /** std::out_of_range for an index outside the list. */
    void removeInstrumentAt(int index);
    /** Empties the live list in place: its holders see it empty. */
    void resetInstruments();
    /** A new live list of fresh copies of the templates (name, colour, types list). */
    void addTemplateInstruments();
    /** The class at `index` takes the list object itself; an index outside the list does nothing. */
    void setTypes(int index, std::shared_ptr<InstrumentTypeList> types);
    /** std::out_of_range for an index outside the list. */
    void setInstrumentClassOutput(int index, const QString &routeDisplayName);
    /** Puts the class in place of the first one with its id; nothing when there is none. */
    void updateInstrument(const InstrumentClassRef &instrumentClass);
    /** Class id to colour; a later class of the same id wins. */
    std::map<QString, Argb> getColorsMap() const;
    /**
     * The class names a batch import walks: every live class's display name in order, then
     * "others" unless a class bears that name already.
     */
    QStringList importClassNames() const;

    std::shared_ptr<InstrumentClassList> instruments = std::make_shared<InstrumentClassList>();
    InstrumentClassList templateInstruments;

private:
    void _initializeTemplateInstruments();
    /** The known type with that id (the very object), or a new plain type. */
    InstrumentTypeRef findTypeById(const QString &id) const;
    void checkIndex(int index, qsizetype size, const char *operation) const;

    AppContainer &_ref;
    InstrumentTypeList _knownTypes;
};

} // namespace cadro
