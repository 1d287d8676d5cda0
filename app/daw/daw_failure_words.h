#pragma once

#include "core/daw.h"

#include <QString>

#include <exception>

namespace cadro {

/**
 * A failure of work on a DAW as the screen shows it: in a producer's words, naming the program
 * that did not answer or refused and what to do. A text nothing here knows stays as it is, with
 * an error JSON of Pro Tools inside it replaced by its message. The raw text is for the log.
 */
QString dawFailureInWords(const std::exception &error, Daw daw);

/** `text` with each error JSON of Pro Tools inside it replaced by its message; else unchanged. */
QString withRefusalsInWords(const QString &text);

} // namespace cadro
