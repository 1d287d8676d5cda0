#pragma once

#include "core/import/instrument.h"
#include "core/json_fwd.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

namespace cadro {

class AppContainer;

/**
 * Imports `tracks` into the open Logic Pro project through the companion server: one request per
 * class (in the order of `classNames`, compared ignoring case), route and file folder; then the
 * clean-up, the clip renaming and the strip silence the import settings ask for. Silent files
 * stay out, and so do the tracks an unfinished run of the same tracks landed in this project,
 * unless Logic Pro's track list shows others but not them (the ledger names those kept out). A
 * refused connection or an answer outside 2xx ends the batch there, thrown as ImportIncomplete:
 * what() keeps the companion's text, the report names the tracks that did not land and why. The
 * batch begins a run in the import ledger under the open project's path, and every group that
 * went in is noted there.
 */
QCoro::Task<> addTrackInBatchLogic(QStringList classNames, InstrumentList tracks, AppContainer &container);

/**
 * Logic Pro's number ("2" to "97") for a track colour: its own palette's number, else the one
 * nearest the Pro Tools cell of the colour; "2" for black and for a colour of neither palette.
 */
QString logicColorNumber(Argb color);

/**
 * Asks the companion to strip silence on every track (on the selected ones) with the Logic
 * values of the import settings. On every track a refusal throws like a failed connection; on
 * the selected ones (a link's) the answer is not read: only a failed connection throws.
 */
QCoro::Task<> stripSilenceLogicPro(AppContainer &container);
QCoro::Task<> stripSilenceSelectedTracksLogicPro(AppContainer &container);

// Window preparation. Their exit codes are not read: none of them can fail a caller.

/** Un-minimises and un-collapses Logic Pro's windows. */
QCoro::Task<> reopenLogic();
/** Answers an open new-track sheet with an audio track. */
QCoro::Task<> createNewTrackDialog();
/** Closes Logic Pro's Mixer window when it is open. */
QCoro::Task<> closeMixerLogic();

QString reopenLogicScript();
QString createNewTrackDialogScript();
QString closeMixerLogicScript();

} // namespace cadro
