#pragma once

#include "core/import/extended_file.h"
#include "core/import/instrument_type.h"
#include "core/json.h"
#include "state/import_settings.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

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

/** Why a file could not be read, as the list names it. */
inline constexpr auto notAnAudioFile = "not an audio file";
inline constexpr auto cannotBeRead = "cannot be read";

/**
 * Why the companion's failure is its last word on the file: a refusal (4xx) of a file it cannot
 * open or decode is "not an audio file" (415, 422) or "cannot be read" (any other). Nothing for a
 * failure worth asking again: no answer, or a fault on the companion's side.
 */
std::optional<QString> refusedBecause(const std::exception &error);

/** One reading of a "/instrument" answer for `file`; anything it cannot read throws. */
RecognisedFile readRecognition(const Json &answer, const FileRef &file);
/** Every word of the type's name lies inside some word of the file. */
bool customTypeFits(const InstrumentType &type, const QStringList &fileWords);
/**
 * `name` in the naming style (capitalize puts only the first letter up); a style this version
 * does not know leaves it as it is.
 */
QString casedByNamingStyle(const QString &name, const StoredChoice<NamingStyle> &style);

} // namespace cadro
