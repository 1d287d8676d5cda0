#pragma once

#include "core/import/extended_file.h"
#include "core/import/instrument_type.h"
#include "core/json.h"

#include <QString>
#include <QStringList>

namespace cadro {

/** What the companion made of one file. */
struct RecognisedFile
{
    bool corrupted = false;
    Json info = Json::object();
    QString instrument;
    QString category;
    QString name;
};

/** One reading of a "/instrument" answer for `file`; anything it cannot read throws. */
RecognisedFile readRecognition(const Json &answer, const FileRef &file);
/** Every word of the type's name lies inside some word of the file. */
bool customTypeFits(const InstrumentType &type, const QStringList &fileWords);
/** `name` in the naming style ("1" title case, "2" upper, "3" first letter up, "4" lower; else as it is). */
QString casedByNamingStyle(const QString &name, const QString &style);

} // namespace cadro
