#pragma once

#include "core/export/track_model.h"
#include "core/json_fwd.h"

#include <QString>

#include <QCoro/QCoroTask>

namespace cadro {

// The inputs and outputs that the I/O view of Pro Tools' Edit window shows. The scripts log
// their lists on standard error, separated by a line holding "@@@Cadro@@@"; a list's items
// arrive separated by ", ", so a name holding a comma cannot be told apart from two names.

/** The separator line between the lists the I/O view scripts log. */
inline constexpr auto ioViewMarker = "@@@Cadro@@@";

/**
 * Routing-folder name to its input, in the Edit window's order, from the log of the folder
 * inputs script. Folders that share an input are left out: that input names none of them.
 * Throws when the log lacks a list or an input a folder needs.
 */
Json folderInputsFromLog(const QString &log);

/**
 * Sets `input` and `output` of each track whose name the log of the tracks script lists, from
 * the first position that name has (plain field changes, nothing notified). Throws when the
 * log lacks a list or a value a track needs; the tracks set before that keep their values.
 */
void setInputsAndOutputsFromLog(const QString &log, const TrackList &tracks);

/**
 * Shows the I/O view and reads each routing folder's input (folderInputsFromLog). A script
 * that fails ends it with the script's error.
 */
QCoro::Task<Json> getProtoolsFolderInputs();

/**
 * Opens every routing folder, so that the tracks inside show, shows the I/O view and sets the
 * input and output of each given track it finds there. Answers the given list.
 */
QCoro::Task<TrackList> getProtoolsFolderInputsAndOutputsList(TrackList tracks);

/** Opens every routing folder of the session. */
QCoro::Task<> openAllProtoolsRoutingFolders();
/** Closes every routing folder of the session. */
QCoro::Task<> closeAllProtoolsRoutingFolders();

} // namespace cadro
