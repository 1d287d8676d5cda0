#pragma once

#include <QString>

namespace cadro {

/** The first n characters and "..." when the text is longer than n; else the text. */
QString shortenString(const QString &text, int n);

/** "..." and the last 38 characters when the text has 39 or more; else the text. */
QString shortenStringBackward(const QString &text);

/**
 * Each word, split at single spaces, as its first character in upper case and the rest in
 * lower case; runs of spaces keep their empty words.
 */
QString titleCase(const QString &text);

} // namespace cadro
