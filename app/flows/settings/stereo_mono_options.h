#pragma once

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace cadro {

class AppContainer;

/** Sets the row's "value"; the live rows change, nothing is stored and nobody is notified. */
void chooseStereoMonoOption(Json &rows, int row, const QString &value);
/** Every row to "1", no conversion. */
void restoreStereoMonoDefaults(Json &rows);
/**
 * The rows as stored under "stereoMono": indented by two, each row's keys "title", "value",
 * "options" and each option's "value", "label" first, whatever order they were loaded in.
 */
QString stereoMonoStoredText(const Json &rows);
/** Stores the live rows under "stereoMono". */
QCoro::Task<> saveStereoMono(AppContainer &container);

} // namespace cadro
