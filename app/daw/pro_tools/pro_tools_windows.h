#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace cadro {

// Pro Tools' own windows, driven by UI scripting where the scripting link has no command.
// A script that fails (Pro Tools not running, a window or menu item missing) is not reported:
// the operation completes and its caller goes on. Only an osascript that cannot be started
// ends an operation with an error.

/** Chooses Window > "Edit"; Pro Tools is not brought to the front. */
QCoro::Task<> setEditView();
/** Chooses Window > "Mix"; Pro Tools is not brought to the front. */
QCoro::Task<> setMixView();
/** Clicks "Cancel" in every open Scroll To Track dialog. */
QCoro::Task<> closeScrollToView();
/** The steps of closeScrollToView, for scripts already told to the process "Pro Tools". */
QString closeScrollToViewSteps();
/** Clicks the close button of the first window whose title contains `title`, if any. */
QCoro::Task<> closeProToolsWindow(QString title);
/** Whether a Pro Tools window's title contains `title`; false when the script fails. */
QCoro::Task<bool> hasProToolsWindowOpen(QString title);
/** Opens the Color Palette window when it is not open. */
QCoro::Task<> openColorPalette();
/** Closes the Color Palette window when it is open. */
QCoro::Task<> closeProToolsColorPalette();
/** Brings Pro Tools to the front and fits the tracks to the Edit window. */
QCoro::Task<> tracksToWindow();

/**
 * Steps every track to the lowest height (eight steps down), then `count` steps up; a count of
 * 0 or less takes no step up.
 */
QString trackHeightScript(int count);
/** Runs trackHeightScript(count). */
QCoro::Task<> setTrackHeight(int count);

/** Chooses File > "New..."; Pro Tools is not brought to the front. */
QCoro::Task<> newSession();
/**
 * Chooses File > "Close Session", saves at the save prompt, then File > "New...". Without a
 * save prompt the script stops after closing, so "New..." is left to newSession.
 */
QCoro::Task<> closeSession();

} // namespace cadro
