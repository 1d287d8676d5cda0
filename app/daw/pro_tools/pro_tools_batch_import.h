#pragma once

#include "core/json_fwd.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

namespace cadro {

class AppContainer;

/**
 * Imports the import track list of the container into the open Pro Tools session, one request
 * per class, route and instrument type, and gives the tracks the names the session gave them.
 * Silent files stay out. A failed group is logged and the rest go on; a failure to open the
 * routing folders or to read their inputs ends the batch before the first import.
 */
QCoro::Task<> createCommandBatch(AppContainer &container);

/**
 * The batch over `classNames` in that order (a track's class compares ignoring case), with the
 * import and clip-rename setting codes.
 */
QCoro::Task<> addTrackInBatch(AppContainer &container, QStringList classNames, QString importSetting,
                              QString clipRenameSetting);

/** The name of the first instrument type with that id among the live classes; "Unknown" when none. */
QString getInstrumentTypeNamebyId(AppContainer &container, const QString &id);

/**
 * The palette name a track of that colour is imported with under the colour coding setting
 * ("Default", "None" or any other): "None" for black, else a cell "row_column".
 */
QString proToolsColorName(Argb color, const QString &colorCodeSettings);

} // namespace cadro
