#pragma once

#include "flows/settings/import_settings_flow.h"

#include <QString>

#include <functional>

class QComboBox;
class QObject;
class QLabel;
class QWidget;

namespace cadro {

class CadroTextButton;
class DialogButtonRow;

/** What every page of the settings dialog may ask of the dialog around it. */
struct SettingsActions
{
    /** Rebuilds the whole content from the shared state. */
    std::function<void()> refresh;
    std::function<void()> cancel;
    std::function<void()> confirm;
    /** Opens the "Restore Settings" alert. */
    std::function<void()> restore;
};

/** A drop-down of `options` showing `code`; picking an item calls `onPick` with its code. */
QComboBox *settingsBox(const SettingOptions &options, const QString &code, std::function<void(QString)> onPick,
                       int width = 150);
/** Text in the dialogs' colours; `size` in points. */
QLabel *settingsLabel(const QString &text, int size = 11, double opacity = 0.85);
/** The outlined "Restore to default" button of the tab footer and the option dialogs. */
CadroTextButton *restoreDefaultButton();
/** The settings dialogs' footer and its two buttons, for the dialog to connect. */
struct CancelConfirmRow
{
    DialogButtonRow *row;
    CadroTextButton *cancel;
    CadroTextButton *confirm;
};
/**
 * The footer: "Cancel" and the accent `confirm` ("Save", "Confirm") at the right, `leading`
 * (the "Restore to default" button) at the left.
 */
CancelConfirmRow cancelConfirmRow(const QString &confirm, QWidget *leading = nullptr);
/**
 * The line a settings dialog shows over its content while stored settings it saves could not be
 * read ("storedTextNotice"): wrapped, and selectable, so the place it names can be copied.
 */
QLabel *storedTextNotice(const QString &text);
/** The alert over a settings dialog whose store failed ("settingsNotSaved"); it goes with `dialog`. */
void showSettingsNotSaved(const SettingsFailure &failure, QObject *dialog);

} // namespace cadro
