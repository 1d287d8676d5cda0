#pragma once

#include "core/import/instrument.h"
#include "core/json_fwd.h"
#include "daw/import_report.h"
#include "state/import_settings.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

namespace cadro {

class AppContainer;

/**
 * Imports the import track list of the container into the open Pro Tools session, one request
 * per class, route and instrument type, and gives the tracks the names the session gave them.
 * Silent files stay out, and so do the tracks that an unfinished run of the same tracks landed
 * in this session and that are still there (they take the name they have there, and the ledger
 * names them as kept out). What is not as asked is answered in the report: a group Pro Tools
 * refused (the rest go on), a track left with another name, a track of no class imported. A
 * failure to open the routing folders or to read their inputs ends the batch before the first
 * import, thrown as ImportIncomplete. The batch begins a run in the import ledger under the open
 * session's path, and every track that went in is noted there.
 */
QCoro::Task<ImportReport> createCommandBatch(AppContainer &container);

/**
 * The batch over `classNames` in that order (a track's class compares ignoring case), with the
 * import and clip-rename settings.
 */
QCoro::Task<ImportReport> addTrackInBatch(AppContainer &container, QStringList classNames,
                                          StoredChoice<ProToolsImportAudio> importSetting,
                                          StoredChoice<ProToolsClipRenaming> clipRenameSetting);

/** The tracks of the list that the ledger holds as landed in the open session (silent ones never). */
InstrumentList landedTracks(AppContainer &container);
/** The names of the audible tracks of the list that have not landed in the open session. */
QStringList tracksNotLanded(AppContainer &container);

/** The name of the first instrument type with that id among the live classes; "Unknown" when none. */
QString getInstrumentTypeNamebyId(AppContainer &container, const QString &id);

/**
 * The palette name a track of that colour is imported with under the colour style (default
 * colours, none, or any other): "None" for black, else a cell "row_column".
 */
QString proToolsColorName(Argb color, const StoredChoice<ProToolsColorStyle> &colorCodeSettings);

} // namespace cadro
