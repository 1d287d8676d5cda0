#pragma once

// The AppleScript texts that drive Logic Pro's user interface through System Events. Every
// outside text (a track name, a file name, a folder) enters as a string literal.

#include "core/export/export_data_model.h"
#include "core/export/print_model.h"

#include <QString>
#include <QStringList>

namespace cadro {

/** The process and main window every Logic Pro script addresses. */
inline constexpr auto logicTracksWindow = R"(first window whose name contains "- Tracks")";

// Reading the project.

/** Widens the Tracks window, hides the side panes and shows every channel strip in the Mixer. */
QString showMixerAndAllTracksScript();
/** Logs the names of the track headers on one line, with every stack opened for the read. */
QString trackViewNamesScript();
/** Logs every pop-up of the Audio project settings that shows a rate in kHz. */
QString defaultSampleRateScript();
/** Logs one "Track Name: …, Solo: …, Input: …, Output: …" line per channel strip, then clears solos. */
QString mixerReadScript();
/** The dialog shown when two Mixer strips share a name. */
QString duplicateNamesDialogScript();
/** Logs the track-header names on line 1 and their selected flags on line 2. */
QString selectedTracksScript();

// The Mixer and the track list during a bounce.

/** Logs one line per channel strip: "Strip: ", its name, a tab, its solo value, a tab, its mute value. Clicks nothing. */
QString mixerStateScript();
/** The description of a strip's solo button ("solo"), else of its mute button ("mute"). */
QString stripButton(bool solo);
/** Clicks the "solo" (or "mute") button of every strip whose name is one of `names`. */
QString clickStripButtonsScript(const QStringList &names, const QString &button);
/** Clears every solo through the Clear/Recall Solo button, or Option-S when there is none. */
QString unSoloTracksScript();
/** "Deselect All" of the Mixer's Edit menu. */
QString deselectAllScript();
/** Makes exactly the tracks named `names` the selected ones in the track list. */
QString selectTracksScript(const QStringList &names);

// The Bounce dialog.

/** Opens the Bounce dialog with only the PCM destination on and sets mode, cycle, tail, tempo and normalize. */
QString openBouncePcmScript(const ExportDataModel &run);
/** File type, bit depth, rate, interleaved or split, and "Add to Project". */
QString setPcmParamsScript(const ExportDataModel &run, const PrintModel &print);
/** Adds the MP3 destination and its settings. */
QString setMp3ParametersScript(const ExportDataModel &run);
/** Names the file, points the dialog at the destination folder and starts the bounce. */
QString startBounceScript(const ExportDataModel &run, const QString &fileName);
/** The text the end-of-bounce wait logs when it gives up. */
inline constexpr auto bounceWaitGaveUp = "Cadro! stopped waiting for the bounce";
/**
 * Waits 2 s, then until Logic Pro shows no window named like the bounce progress, checking
 * every 0.5 s; after `limitSeconds` it logs bounceWaitGaveUp and ends.
 */
QString checkIfBounceIsDoneScript(qint64 limitSeconds);

// The Export dialog (no master).

QString openExportMultiScript();
QString openExportSingleScript();
/** Fills the Export dialog from the export model and the print, and confirms it. */
QString exportWithoutMasterScript(const ExportDataModel &exportData, const PrintModel &print);

} // namespace cadro
