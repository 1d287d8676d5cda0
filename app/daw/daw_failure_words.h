#pragma once

#include "core/daw.h"
#include "core/json.h"

#include <QString>

#include <exception>
#include <optional>

namespace cadro {

/**
 * A failure of work on a DAW as the screen shows it: in a producer's words, naming the program
 * that did not answer or refused and what to do. A text nothing here knows stays as it is, with
 * an error JSON of Pro Tools inside it replaced by its message. The raw text is for the log.
 */
QString dawFailureInWords(const std::exception &error, Daw daw);

/** `text` with each error JSON of Pro Tools inside it replaced by its message; else unchanged. */
QString withRefusalsInWords(const QString &text);

/** A JSON object inside a text, and where it stands in it. */
struct JsonInText
{
    Json json;
    qsizetype from = 0;
    qsizetype length = 0;
};

/**
 * The JSON object from the first "{" of `text` to its last "}": an error JSON may stand after a
 * text of the caller's ("Import failed: {...}"). None when that span is missing or no object.
 */
std::optional<JsonInText> jsonObjectIn(const QString &text);

} // namespace cadro
