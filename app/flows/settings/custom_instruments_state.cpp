/*
 * The edit state of one category's instrument dialog: a default tab and a custom tab, each with
 * its own selection and search, plus pending names, new ids and deleted ids that stay local until
 * Save. The constructor splits the category's types by isCustom and keeps initial lists that
 * cancel rebuilds the selections from. save checks the conflicts with other categories, asks
 * before moving, writes renames, deletions and additions to the type catalogue, then sets the
 * category's types from classTypes. The dialog answers through showDuplicate, askToDelete and
 * askToMove; an unset askToDelete or askToMove counts as no. Each edit notifies listeners.
 */
#include "flows/settings/custom_instruments_state.h"

#include "core/app_container.h"
#include "core/logging.h"
#include "state/providers.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>

namespace cadro {

namespace {

bool holdsId(const InstrumentTypeList &list, const QString &id)
{
    return std::any_of(list.begin(), list.end(), [&](const InstrumentTypeRef &t) { return t->id == id; });
}

void editorLog(const QString &line)
{
    qCInfo(lcApp).noquote() << line;
}

} // namespace

QString typeText(const InstrumentType &type)
{
    return type.id + QStringLiteral(": ") + type.name;
}

QString typesText(const InstrumentTypeList &types)
{
    QStringList items;
    for (const auto &type : types)
        items << typeText(*type);
    // The type list as "[id: name, id: name]" for the log.
    return QStringLiteral("[") + items.join(QStringLiteral(", ")) + QStringLiteral("]");
}

CustomInstrumentsState::CustomInstrumentsState(AppContainer &ref, int index)
    : classIndex(index)
    , _classes(ref.read(instrumentProvider))
    , _types(ref.read(instrumentTypeProvider))
{
    editorLog(QStringLiteral("Initializing Custom Instruments"));
    editorLog(typesText(_types.types));
    // An index out of range gives no edited class, so both selections start empty.
    if (const InstrumentClassRef edited = editedClass(); edited && edited->types) {
        for (const auto &type : *edited->types)
            (type->isCustom ? _selectedCustomInstruments : _selectedDefaultInstruments).push_back(type);
    }
    _pendingNames.reset(_types.types);
    for (const auto &type : _selectedDefaultInstruments)
        _initialDefaultInstruments.push_back(type->copy());
    for (const auto &type : _selectedCustomInstruments)
        _initialCustomInstruments.push_back(type->copy());
}

InstrumentClassRef CustomInstrumentsState::editedClass() const
{
    const InstrumentClassList &classes = *_classes.instruments;
    // An index out of range gives null rather than an element.
    return classIndex >= 0 && classIndex < int(classes.size()) ? classes[size_t(classIndex)] : nullptr;
}

QString CustomInstrumentsState::pendingName(const InstrumentType &type) const
{
    return _pendingNames.nameOf(type);
}

InstrumentTypeList &CustomInstrumentsState::selection(InstrumentsTab tab)
{
    return tab == InstrumentsTab::custom ? _selectedCustomInstruments : _selectedDefaultInstruments;
}

const InstrumentTypeList &CustomInstrumentsState::selection(InstrumentsTab tab) const
{
    return tab == InstrumentsTab::custom ? _selectedCustomInstruments : _selectedDefaultInstruments;
}

InstrumentTypeRef CustomInstrumentsState::globalType(const QString &id) const
{
    const auto it = std::find_if(_types.types.begin(), _types.types.end(), [&](const InstrumentTypeRef &t) { return t->id == id; });
    return it == _types.types.end() ? nullptr : *it;
}

QString CustomInstrumentsState::tabLabel(InstrumentsTab tab) const
{
    const QString name = tab == InstrumentsTab::custom ? QStringLiteral("Custom") : QStringLiteral("Default");
    const auto count = selection(tab).size();
    // For example, three selected custom types give "Custom (3)"; an empty selection gives just
    // "Custom".
    return count == 0 ? name : name + QStringLiteral(" (") + QString::number(count) + QStringLiteral(")");
}

void CustomInstrumentsState::setSearch(InstrumentsTab tab, const QString &text)
{
    (tab == InstrumentsTab::custom ? _customSearchQuery : _defaultSearchQuery) = text.toLower();
    notifyListeners();
}

InstrumentTypeList CustomInstrumentsState::rows(InstrumentsTab tab) const
{
    // The selected rows come first, in their order, then the unselected catalogue types of the
    // tab; the custom tab leaves out deleted ids.
    InstrumentTypeList listed = selection(tab);
    if (tab == InstrumentsTab::defaults) {
        for (const auto &type : _types.types) {
            if (!type->isCustom && !holdsId(_selectedDefaultInstruments, type->id))
                listed.push_back(type);
        }
    } else {
        for (const auto &type : _types.types) {
            if (type->isCustom && !holdsId(listed, type->id) && !_deletedCustomInstrumentIds.contains(type->id))
                listed.push_back(type);
        }
        // Added here and then unticked: still offered until Save.
        for (const QString &id : _newCustomInstrumentIds) {
            if (!holdsId(listed, id)) {
                // A new id without a pending name is shown with the next free number, as "Custom
                // 4".
                const QString name = _pendingNames.of(id).value_or(QStringLiteral("Custom ") + QString::number(getNextCustomNumber()));
                listed.push_back(InstrumentType::custom(id, name));
            }
        }
    }
    const QString query = tab == InstrumentsTab::custom ? _customSearchQuery : _defaultSearchQuery;
    InstrumentTypeList shown;
    for (const auto &type : listed) {
        // An empty query keeps every row; the default tab also matches the id.
        const bool kept = pendingName(*type).toLower().contains(query)
                          || (tab == InstrumentsTab::defaults && type->id.toLower().contains(query));
        if (kept)
            shown.push_back(type);
    }
    return shown;
}

bool CustomInstrumentsState::isSelected(InstrumentsTab tab, const InstrumentType &type) const
{
    return holdsId(selection(tab), type.id);
}

bool CustomInstrumentsState::isDraggable(InstrumentsTab tab, const InstrumentType &type) const
{
    const QString &query = tab == InstrumentsTab::custom ? _customSearchQuery : _defaultSearchQuery;
    // Rows can be dragged only when selected and with no search, as onReorder maps positions
    // against the full shown list.
    return isSelected(tab, type) && query.isEmpty();
}

void CustomInstrumentsState::toggleInstrumentType(const InstrumentTypeRef &type, bool selected)
{
    // The selected copy carries the pending name; the list is chosen by the type's isCustom rather
    // than by the tab, and selecting a type already there changes nothing.
    InstrumentTypeRef copy = type->copy();
    copy->name = pendingName(*type);
    InstrumentTypeList &list = type->isCustom ? _selectedCustomInstruments : _selectedDefaultInstruments;
    if (!selected)
        std::erase_if(list, [&](const InstrumentTypeRef &t) { return t->id == type->id; });
    else if (!holdsId(list, type->id))
        list.push_back(copy);
    notifyListeners();
}

// `from` and `to` are positions in the shown rows; `to` is counted among the shown rows still
// selected plus the moved one. For example, with selected [a, b, c] and shown [a, b, c, x], from 2
// to 0 takes c out, finds a at still[0], and gives [c, a, b]. A target that is the moved row
// itself, or out of range, puts the row at the end.
void CustomInstrumentsState::onReorder(int from, int to, InstrumentsTab tab, const InstrumentTypeList &shown)
{
    InstrumentTypeList &selected = selection(tab);
    if (from < 0 || from >= int(shown.size()))
        return;
    const QString movedId = shown[size_t(from)]->id;
    const auto found = std::find_if(selected.begin(), selected.end(), [&](const InstrumentTypeRef &t) { return t->id == movedId; });
    if (found == selected.end())
        return;
    const InstrumentTypeRef moved = *found;
    selected.erase(found);

    InstrumentTypeList still;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (int(i) == from || holdsId(selected, shown[i]->id))
            still.push_back(shown[i]);
    }
    size_t at = selected.size();
    if (to >= 0 && to < int(still.size())) {
        const QString targetId = still[size_t(to)]->id;
        const auto target = std::find_if(selected.begin(), selected.end(), [&](const InstrumentTypeRef &t) { return t->id == targetId; });
        if (target != selected.end())
            at = size_t(target - selected.begin());
    }
    selected.insert(selected.begin() + std::ptrdiff_t(std::min(at, selected.size())), moved);
    notifyListeners();
}

void CustomInstrumentsState::addNewCustomInstrument()
{
    // The id is a new UUID; the type is selected at once, recorded as new and given focus so its
    // name can be edited.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString name = QStringLiteral("Custom ") + QString::number(getNextCustomNumber());
    _selectedCustomInstruments.push_back(InstrumentType::custom(id, name));
    _newCustomInstrumentIds << id;
    _pendingNames.set(id, name);
    _focusInstrumentId = id;
    notifyListeners();
}

int CustomInstrumentsState::getNextCustomNumber() const
{
    return _pendingNames.nextCustomNumber(_types.types, _newCustomInstrumentIds);
}

bool CustomInstrumentsState::isNameDuplicate(const QString &name, const QString &id) const
{
    return _pendingNames.isDuplicate(name, id, _types.types, _newCustomInstrumentIds);
}

QCoro::Task<bool> CustomInstrumentsState::onInstrumentNameChanged(InstrumentTypeRef type, QString name)
{
    editorLog(QStringLiteral("Instrument name changed: ") + pendingName(*type) + QStringLiteral(" ") + name);
    // A duplicate stores nothing; listeners are told afterwards so the field shows the pending
    // name again.
    if (isNameDuplicate(name, type->id)) {
        editorLog(QStringLiteral("Duplicate name detected: ") + name + QStringLiteral(" for instrument ") + type->id);
        QPointer<CustomInstrumentsState> self(this);
        if (showDuplicate)
            co_await showDuplicate(name);
        // The message may outlive this state while it is awaited, so the pointer is checked.
        if (self)
            self->notifyListeners();
        co_return false;
    }
    _pendingNames.set(type->id, name);
    // An accepted name ends the focus on a freshly added instrument.
    if (_focusInstrumentId == type->id)
        _focusInstrumentId.reset();
    notifyListeners();
    co_return true;
}

void CustomInstrumentsState::deleteCustomInstrument(const InstrumentTypeRef &type)
{
    const QString id = type->id;
    std::erase_if(_selectedCustomInstruments, [&](const InstrumentTypeRef &t) { return t->id == id; });
    _newCustomInstrumentIds.removeAll(id);
    // The id is kept as deleted so rows() hides it and applyToCatalogue removes it; a new
    // instrument never in the catalogue has nothing there to remove.
    _deletedCustomInstrumentIds << id;
    _pendingNames.erase(id);
    if (_focusInstrumentId == id)
        _focusInstrumentId.reset();
    notifyListeners();
}

void CustomInstrumentsState::cancel()
{
    // Search queries and focus are left as they are; only the selections, pending names and new
    // and deleted ids go back.
    _selectedDefaultInstruments.clear();
    _selectedCustomInstruments.clear();
    for (const auto &type : _initialDefaultInstruments)
        _selectedDefaultInstruments.push_back(type->copy());
    for (const auto &type : _initialCustomInstruments)
        _selectedCustomInstruments.push_back(type->copy());
    _pendingNames.reset(_types.types);
    _newCustomInstrumentIds.clear();
    _deletedCustomInstrumentIds.clear();
    notifyListeners();
}

QCoro::Task<> CustomInstrumentsState::confirmDelete(InstrumentTypeRef type)
{
    QPointer<CustomInstrumentsState> self(this);
    // Without askToDelete the answer is no and nothing is deleted.
    const bool yes = askToDelete ? co_await askToDelete(pendingName(*type)) : false;
    if (self && yes)
        self->deleteCustomInstrument(type);
}

QCoro::Task<bool> CustomInstrumentsState::submitAndSave(InstrumentTypeRef editing, QString name)
{
    // _saving ignores a second submit while one runs; a rejected duplicate name stops the save
    // before anything is written.
    if (_saving)
        co_return false;
    _saving = true;
    QPointer<CustomInstrumentsState> self(this);
    if (editing) {
        const bool accepted = co_await onInstrumentNameChanged(std::move(editing), std::move(name));
        if (!self)
            co_return false;
        if (!accepted) {
            _saving = false;
            co_return false;
        }
    }
    const bool saved = co_await save();
    if (!self)
        co_return false;
    _saving = false;
    co_return saved;
}

QCoro::Task<bool> CustomInstrumentsState::save()
{
    QPointer<CustomInstrumentsState> self(this);
    InstrumentTypeList selected = _selectedDefaultInstruments;
    // Conflicts are checked over the default and custom selections together.
    selected.insert(selected.end(), _selectedCustomInstruments.begin(), _selectedCustomInstruments.end());
    editorLog(QStringLiteral("Selected instruments: ") + typesText(selected));

    const TypeConflicts conflicts = findTypeConflicts(*_classes.instruments, classIndex, selected);
    if (conflicts.empty()) {
        editorLog(QStringLiteral("No instruments are selected in other categories"));
    } else {
        editorLog(QStringLiteral("Instruments that are already selected in other categories: ") + conflictsText(conflicts));
        const InstrumentClassRef edited = editedClass();
        const MoveQuestion question = moveQuestion(conflicts, selected, edited ? edited->getName() : QString());
        // Declining, or an unset askToMove, returns false with nothing written to the categories
        // or the catalogue.
        const bool yes = askToMove ? co_await askToMove(question) : false;
        if (!self || !yes)
            co_return false;
        takeOutOfOtherCategories(*_classes.instruments, classIndex, conflicts);
        _classes.notifyListeners();
    }
    // The catalogue is updated first so that classTypes finds the new custom types there and uses
    // the catalogue's instances.
    applyToCatalogue();
    _classes.setTypes(classIndex, classTypes());
    co_return true;
}

void CustomInstrumentsState::applyToCatalogue()
{
    // Renames first, then deletions, then additions; new ids not yet in the catalogue are skipped
    // by the rename loop and handled below.
    const PendingTypeNames::Entries pendingNames = _pendingNames.entries();
    for (const auto &[id, name] : pendingNames) {
        if (const InstrumentTypeRef type = globalType(id); type && type->name != name)
            _types.updateInstrumentTypeName(type, name);
    }
    for (const QString &id : _deletedCustomInstrumentIds) {
        if (const InstrumentTypeRef type = globalType(id))
            _types.removeInstrumentType(type);
    }
    for (const QString &id : _newCustomInstrumentIds) {
        // A new id with no pending name is added as "Custom"; one already in the catalogue is only
        // renamed when the name differs.
        const QString name = _pendingNames.of(id).value_or(QStringLiteral("Custom"));
        editorLog(QStringLiteral("Processing newly added custom instrument: ") + id + QStringLiteral(" with name: ") + name);
        if (const InstrumentTypeRef type = globalType(id)) {
            if (type->name != name) {
                _types.updateInstrumentTypeName(type, name);
                editorLog(QStringLiteral("Updated existing custom instrument name: ") + id + QStringLiteral(" to ") + name);
            }
        } else {
            _types.addInstrumentType(std::make_shared<InstrumentType>(id, name, true));
            editorLog(QStringLiteral("Added new custom instrument type: ") + id + QStringLiteral(" - ") + name);
        }
    }
    editorLog(QStringLiteral("Global types count after operations: ") + QString::number(_types.types.size()));
    InstrumentTypeList customGlobals;
    for (const auto &type : _types.types) {
        if (type->isCustom)
            customGlobals.push_back(type);
    }
    editorLog(QStringLiteral("Custom global types: ") + typesText(customGlobals));
    editorLog(QStringLiteral("Local selected custom instruments: ") + typesText(_selectedCustomInstruments));
}

std::shared_ptr<InstrumentTypeList> CustomInstrumentsState::classTypes() const
{
    auto types = std::make_shared<InstrumentTypeList>();
    for (const auto &type : _selectedDefaultInstruments) {
        // A default type missing from the catalogue is dropped from the category.
        if (const InstrumentTypeRef global = globalType(type->id))
            types->push_back(global);
    }
    for (const auto &type : _selectedCustomInstruments) {
        if (const InstrumentTypeRef global = globalType(type->id)) {
            types->push_back(global);
            editorLog(QStringLiteral("Added global equivalent for ") + typeText(*global));
        } else {
            // A custom type missing from the catalogue is built from its id and pending name.
            types->push_back(std::make_shared<InstrumentType>(type->id, pendingName(*type), type->isCustom));
            editorLog(QStringLiteral("Added local type directly for ") + typeText(*types->back()));
        }
    }
    editorLog(QStringLiteral("local custom instruments: ") + typesText(_selectedCustomInstruments));
    QStringList combined;
    for (const auto &type : *types)
        combined << typeText(*type) + QStringLiteral(" (custom: ") + (type->isCustom ? QStringLiteral("true") : QStringLiteral("false"))
                        + QStringLiteral(")");
    editorLog(QStringLiteral("Final combined instruments: [") + combined.join(QStringLiteral(", ")) + QStringLiteral("]"));
    return types;
}

} // namespace cadro
