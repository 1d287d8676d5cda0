#pragma once

#include "core/change_notifier.h"
#include "core/import/instrument_class.h"
#include "core/import/instrument_type.h"
#include "flows/settings/category_type_conflicts.h"
#include "flows/settings/pending_type_names.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace cadro {

class AppContainer;
class InstrumentClassNotifier;
class InstrumentTypeNotifier;

enum class InstrumentsTab { defaults, custom };

/**
 * The custom instruments editor of one category: which types the category holds, in which
 * order, and the custom types added, renamed or deleted. Every edit stays here until save();
 * cancel() and closing change nothing outside.
 */
class CustomInstrumentsState : public ChangeNotifier
{
    Q_OBJECT
public:
    CustomInstrumentsState(AppContainer &ref, int classIndex);

    InstrumentClassRef editedClass() const;
    /** The type's name as edited here, else its own. */
    QString pendingName(const InstrumentType &type) const;
    /** "Default (3)" or "Default", "Custom (2)" or "Custom". */
    QString tabLabel(InstrumentsTab tab) const;
    /** A search field's text changed; the query is its lower case, not trimmed. */
    void setSearch(InstrumentsTab tab, const QString &text);

    /** The rows of a tab: the selected types first, in selection order, then the others, filtered by the search. */
    InstrumentTypeList rows(InstrumentsTab tab) const;
    bool isSelected(InstrumentsTab tab, const InstrumentType &type) const;
    /** A row can be dragged when its type is selected and its tab's search is empty. */
    bool isDraggable(InstrumentsTab tab, const InstrumentType &type) const;

    void toggleInstrumentType(const InstrumentTypeRef &type, bool selected);
    /** A selected row dragged from `from` to before `to` (positions in `shown`); only the selection's order changes. */
    void onReorder(int from, int to, InstrumentsTab tab, const InstrumentTypeList &shown);
    void addNewCustomInstrument();
    int getNextCustomNumber() const;
    bool isNameDuplicate(const QString &name, const QString &id) const;
    /** A row submitted a name; false when it is refused as a duplicate (after the alert). */
    QCoro::Task<bool> onInstrumentNameChanged(InstrumentTypeRef type, QString name);
    void deleteCustomInstrument(const InstrumentTypeRef &type);
    /** A custom row's delete: asks first, deletes only on yes. */
    QCoro::Task<> confirmDelete(InstrumentTypeRef type);
    /** Puts every edit back; the dialog then closes. */
    void cancel();
    /** Settles conflicts, applies the type changes and gives the class its types; false when the user said no. */
    QCoro::Task<bool> save();
    /**
     * Save pressed: the name still being edited (`editing` with its field's text; none when no
     * field has the focus) goes in first, with its duplicate check, then save(). True once saved,
     * when the editor closes; false when the name was refused, the user said no, or a save runs.
     */
    QCoro::Task<bool> submitAndSave(InstrumentTypeRef editing, QString name);
    bool saving() const { return _saving; }

    /** Asks whether to move types held by other categories; true only for "Yes". */
    std::function<QCoro::Task<bool>(MoveQuestion)> askToMove;
    /** Shows "Duplicate detected" for the name and waits until it is closed. */
    std::function<QCoro::Task<>(QString)> showDuplicate;
    /** Asks whether to delete the custom type shown under this name; true only for "Confirm". */
    std::function<QCoro::Task<bool>(QString)> askToDelete;

    int classIndex;
    QString _defaultSearchQuery;
    QString _customSearchQuery;
    InstrumentTypeList _selectedDefaultInstruments;
    InstrumentTypeList _selectedCustomInstruments;
    InstrumentTypeList _initialDefaultInstruments;
    InstrumentTypeList _initialCustomInstruments;
    QStringList _newCustomInstrumentIds;
    QStringList _deletedCustomInstrumentIds;
    PendingTypeNames _pendingNames;
    std::optional<QString> _focusInstrumentId;

private:
    InstrumentTypeList &selection(InstrumentsTab tab);
    const InstrumentTypeList &selection(InstrumentsTab tab) const;
    InstrumentTypeRef globalType(const QString &id) const;
    void applyToCatalogue();
    std::shared_ptr<InstrumentTypeList> classTypes() const;

    InstrumentClassNotifier &_classes;
    InstrumentTypeNotifier &_types;
    bool _saving = false;
};

/** "id: name". */
QString typeText(const InstrumentType &type);
/** "[id: name, id: name]". */
QString typesText(const InstrumentTypeList &types);

} // namespace cadro
