#pragma once

#include "core/import/instrument_class.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace cadro {

class AppContainer;

/** One item of a settings box: the stored code and the text shown for it. */
struct SettingOption
{
    QString code;
    QString text;
};
using SettingOptions = std::vector<SettingOption>;

/** The text of `code` among `options`; "" when none has it. */
QString textOfCode(const SettingOptions &options, const QString &code);

const SettingOptions &namingStyleOptions();

/** The boxes of the module tab; the track height's codes are its whole numbers as text. */
enum class ModuleSetting { trackRename, importAudio, clipRenaming, trackHeight, importAudioLogic, clipRenamingLogic };
const SettingOptions &moduleOptions(ModuleSetting setting);

/** A step of the dialog that failed (Confirm or a preset): the title of the alert that says so and the reason. */
struct SettingsFailure
{
    QString title;
    QString message;
};

/**
 * Runs a store of settings (Confirm's, or an options dialog's Save); a failure is logged and
 * comes back in words for the alert, the settings stored before being kept.
 */
QCoro::Task<std::optional<SettingsFailure>> settingsStoreFailure(QCoro::Task<> store);

/** What a press of Confirm came to. */
struct ConfirmOutcome
{
    /** Stored: the dialog closes. */
    bool stored = false;
    /** Why nothing was stored; none while an earlier press still runs. */
    std::optional<SettingsFailure> failure;
};

/**
 * What the import settings dialog does to the shared state. The dialog keeps no copy: every
 * edit lands in the live objects at once, and only confirm() stores them.
 */
class ImportSettingsFlow
{
public:
    explicit ImportSettingsFlow(AppContainer &container);

    /**
     * Moves a category as the table reports the drag: `newIndex` counts the moved row still in
     * place, so a move down lands one lower. The track list follows the new category order.
     */
    void reorderCategories(int oldIndex, int newIndex);
    /** Appends a "Custom" category, numbered when there are Custom ones already. */
    void addCategory();

    void setStripSilence(bool value);
    void setStereoMono(bool value);
    /** Sets the naming style and re-cases every track by it. */
    void pickNamingStyle(const QString &code);

    /** The colour style box follows the DAW that runs: Logic Pro alone gives its own styles. */
    bool colorStyleIsLogic() const;
    SettingOptions colorStyleOptions() const;
    QString colorStyle() const;
    void pickColorStyle(const QString &value);

    QString moduleValue(ModuleSetting setting) const;
    /** Written as is, without notifying: nothing but the dialog redraws for it. */
    void setModuleValue(ModuleSetting setting, const QString &code);

    /** The colour a category's swatch shows under the colour style of the running DAW. */
    Argb swatchColor(const InstrumentClass &instrumentClass) const;

    /**
     * Every edit of a category's name field: the id follows the text, without notifying. A name
     * another category has already, in any case, is refused: the category keeps its name and the
     * message to show comes back ("" when the name was taken).
     */
    QString renameCategory(int index, const QString &text);
    /** Opens or closes the category's colour picker; opening one closes every other. */
    void toggleExpanded(int index);
    /** The picker under a row follows the chosen DAW, not the running one. */
    bool pickerIsLogic() const;
    /** A palette pick: colour, collapse, notify and recolour the tracks of every class. */
    void pickPaletteColor(int index, Argb color);
    /** "None" and "Default": colour and collapse only; Confirm recolours the tracks. */
    void setCategoryColor(int index, Argb color);
    /**
     * Removes the category without notifying. Its types stay out of the type catalogue, which
     * holds every type already.
     */
    void deleteCategory(int index);

    /** Puts the defaults back in memory (the Logic Pro modes, stereoMono and the tracks stay); stores nothing. */
    void restoreDefaults();

    /**
     * Reports the classes to the back-end without waiting, stores the classes and settings,
     * recolours the track list and orders it by the categories' instrument types.
     */
    QCoro::Task<> confirm();
    /**
     * Confirm pressed: confirm(), while no other runs. A store that fails comes back to be shown
     * and frees the next press; what was stored before stays, the edits stay in memory.
     */
    QCoro::Task<ConfirmOutcome> tryConfirm();

    /** "Open file": a preset's settings replace the ones in memory; a failure comes back to be shown. */
    QCoro::Task<std::optional<SettingsFailure>> openPreset();
    /**
     * "Save preset" (`as` false: the file dialog proposes the preset's name) and "Save preset
     * as"; a failure comes back to be shown.
     */
    QCoro::Task<std::optional<SettingsFailure>> savePreset(bool as);

private:
    AppContainer &_ref;
    /** Shared with a running confirm, which may outlive the dialog that started it. */
    std::shared_ptr<bool> _confirming = std::make_shared<bool>(false);
};

} // namespace cadro
