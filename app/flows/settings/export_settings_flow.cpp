/*
 * Keeps an editing copy of the export categories apart from the committed ones. open() refills the
 * copy from the committed list, and reorder(), addCategory() and removeCategory() touch only the
 * copy. confirm() builds a new committed list from the copy and then stores it locally. Preset
 * reads and writes catch their exceptions and leave the text in presetError. tryConfirm() runs
 * confirm() through confirmOnce with a shared flag, and keeps any failure in a shared optional, so
 * a confirm that outlives the flow still has somewhere to write.
 */
#include "flows/settings/export_settings_flow.h"

#include "core/async.h"
#include "core/logging.h"
#include "platform/file_replacement.h"
#include "state/export_settings_storage.h"
#include "state/providers.h"

#include <QUuid>

namespace cadro {

namespace {

std::shared_ptr<CategoryList> freshCopies(const CategoryList &from)
{
    // A new list object, so the editing copy and the committed data never hold the same list; each
    // entry is whatever fromExportCategory makes of the source category.
    auto list = std::make_shared<CategoryList>();
    for (const CategoryRef &category : from)
        list->push_back(ExportCategory::fromExportCategory(*category));
    return list;
}

/**
 * A press of Confirm: its failure is kept for the panel, in words, and the stored categories
 * are the ones before. Touches no flow: it may outlive the panel.
 */
QCoro::Task<bool> confirmKeepingFailure(QCoro::Task<bool> step, std::shared_ptr<std::optional<QString>> error)
{
    try {
        // A true result clears the failure of an earlier press; a false one leaves it as it was.
        const bool stored = co_await std::move(step);
        if (stored)
            error->reset();
        co_return stored;
    } catch (const FileWriteError &failure) {
        *error = QStringLiteral("The export categories could not be written to %1 (%2). The ones saved before are kept.")
                     .arg(failure.path(), failure.reason());
    } catch (const std::exception &failure) {
        *error = QStringLiteral("The export categories could not be saved: ") + QString::fromUtf8(failure.what());
    }
    // Reached only from the two catch branches, so the optional holds text here.
    qCWarning(lcApp).noquote() << **error;
    co_return false;
}

} // namespace

ExportSettingsFlow::ExportSettingsFlow(AppContainer &container)
    : _ref(container)
{
}

ExportLocalData &ExportSettingsFlow::editingCopy() const
{
    return _ref.read(tempExportCategoriesProvider);
}

ExportLocalData &ExportSettingsFlow::committed() const
{
    return _ref.read(exportCategoriesProvider);
}

void ExportSettingsFlow::open()
{
    editingCopy().setAllCategories(freshCopies(*committed().categories));
}

void ExportSettingsFlow::reorder(int from, int to)
{
    CategoryList &list = *editingCopy().categories;
    // `from` must name an existing row, but `to` may equal the size, which means after the last
    // row; any other value is a silent no-op.
    if (from < 0 || from >= int(list.size()) || to < 0 || to > int(list.size()))
        return;
    CategoryRef moved = list[size_t(from)];
    list.erase(list.begin() + from);
    // `to` was counted with the row still in place, so a move downwards loses one slot: with 3
    // rows, from 0 to 3 erases row 0 and inserts at 2, the end; from 2 to 0 inserts at 0.
    const int at = from < to ? to - 1 : to;
    list.insert(list.begin() + at, std::move(moved));
    // Erasing and inserting on the vector tells no one, so listeners are told once the move is
    // done.
    editingCopy().notifyListeners();
}

CategoryRef ExportSettingsFlow::addCategory()
{
    // A random UUID without braces serves as the id, so repeated "Custom" names still get distinct
    // ids.
    auto category = std::make_shared<ExportCategory>(QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("Custom"));
    editingCopy().addCategory(category);
    return category;
}

void ExportSettingsFlow::removeCategory(const CategoryRef &category)
{
    editingCopy().removeCategory(category);
}

QCoro::Task<> ExportSettingsFlow::openFile()
{
    qCInfo(lcApp).noquote() << QStringLiteral("Open file clicked");
    CategoryList categories;
    try {
        // Read whole before anything is taken over: a preset that fails changes nothing.
        categories = co_await getExportSettingsTemplate(_ref);
        presetError.reset();
    } catch (const std::exception &error) {
        presetError = QStringLiteral("The preset could not be opened: ") + QString::fromUtf8(error.what());
        qCWarning(lcApp).noquote() << *presetError;
        co_return;
    }
    // An empty preset list leaves the copy as it was.
    if (categories.empty())
        co_return;
    // Taken as the copy's list as it is: the panel redraws it, nobody else is told.
    editingCopy().categories = std::make_shared<CategoryList>(std::move(categories));
}

QCoro::Task<> ExportSettingsFlow::savePreset(bool as)
{
    try {
        co_await saveExportSettingsTemplate(_ref);
        presetError.reset();
    } catch (const std::exception &error) {
        presetError = QStringLiteral("The preset could not be saved: ") + QString::fromUtf8(error.what());
        qCWarning(lcApp).noquote() << *presetError;
        co_return;
    }
    // `as` only selects this log line; the write is the same for both buttons.
    if (as)
        qCInfo(lcApp).noquote() << QStringLiteral("Save preset clicked");
}

QCoro::Task<> ExportSettingsFlow::confirm()
{
    // The committed list is replaced before the store runs, so a store that throws leaves the new
    // categories in memory.
    committed().setAllCategories(freshCopies(*editingCopy().categories));
    co_await saveExportSettingsLocal(_ref);
}

QCoro::Task<bool> ExportSettingsFlow::tryConfirm()
{
    // The flag and the error travel as shared pointers, so a confirm still running after this flow
    // is gone keeps them alive.
    return confirmKeepingFailure(confirmOnce(_confirming, [this] { return confirm(); }), _confirmError);
}

} // namespace cadro
