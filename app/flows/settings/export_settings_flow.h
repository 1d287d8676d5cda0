#pragma once

#include "core/export/export_category.h"

#include <QCoro/QCoroTask>

#include <QString>

#include <memory>
#include <optional>

namespace cadro {

class AppContainer;
class ExportLocalData;

/**
 * The export categories settings over an editing copy: the panel's rows change the copy, and
 * only "Confirm" puts it in place of the committed categories and stores them.
 */
class ExportSettingsFlow
{
public:
    explicit ExportSettingsFlow(AppContainer &container);

    ExportLocalData &editingCopy() const;
    ExportLocalData &committed() const;

    /** Refills the editing copy from the committed categories. */
    void open();
    /** A drop from `from` to `to`, `to` counted before the row is taken out. */
    void reorder(int from, int to);
    /** Appends a "Custom" category with a fresh id. */
    CategoryRef addCategory();
    void removeCategory(const CategoryRef &category);
    /**
     * "Open file": a preset's categories become the copy's list; nothing for none. A preset that
     * cannot be opened changes nothing and is kept in `presetError` for the panel to show.
     */
    QCoro::Task<> openFile();
    /**
     * "Save preset" / "Save preset as": always asks for the file; writes the committed categories.
     * A failed write is kept in `presetError` for the panel to show; the next good one clears it.
     */
    QCoro::Task<> savePreset(bool as);
    /** Commits the copy with fresh colours and flags, then stores it. */
    QCoro::Task<> confirm();
    /**
     * "Confirm" pressed: confirm(), while no other runs. True once stored, when the panel closes;
     * false while one runs or when the store failed. A failure is kept in confirmError() for the
     * panel to show and frees the next press; the next stored one clears it.
     */
    QCoro::Task<bool> tryConfirm();

    std::optional<QString> presetError;
    const std::optional<QString> &confirmError() const { return *_confirmError; }

private:
    AppContainer &_ref;
    /** Shared with a running confirm, like the flag below. */
    std::shared_ptr<std::optional<QString>> _confirmError = std::make_shared<std::optional<QString>>();
    /** Shared with a running confirm, which may outlive the panel that started it. */
    std::shared_ptr<bool> _confirming = std::make_shared<bool>(false);
};

} // namespace cadro
