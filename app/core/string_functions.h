#pragma once

#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

namespace cadro {

/** The first n characters and "..." when the text is longer than n; else the text. */
QString shortenString(const QString &text, int n);

/** "..." and the last 38 characters when the text has 39 or more; else the text. */
QString shortenStringBackward(const QString &text);

/** The items as a sentence lists them: "a", "a and b", "a, b and c"; "" for none. */
QString listedInWords(const QStringList &items);

/**
 * Each word, split at single spaces, as its first character in upper case and the rest in
 * lower case; runs of spaces keep their empty words.
 */
QString titleCase(const QString &text);

/**
 * A track name as a DAW gets it, as it is typed and as it is shown: without control characters
 * (C0, DEL, C1, the line and paragraph separators) and without the marks, embeddings, overrides
 * and isolates that reorder text on screen (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to
 * U+2069). Typed, "\r" and a tab would press Return and Tab; shown, U+202E turns a name around.
 */
QString cleanTrackName(const QString &name);

/**
 * One run of a name: a run of ASCII digits as its number, written without leading zeros
 * (so any length compares by value), or a run of other characters as it stands.
 */
struct NamePart
{
    bool isNumber = false;
    QString text;

    bool operator==(const NamePart &) const = default;
};

/** The maximal runs of ASCII digits and of other characters, in order; none for "". */
std::vector<NamePart> extractParts(const QString &name);

/**
 * Natural order: numbers by value, texts by UTF-16 code units, a number before a text, the
 * shorter part list first. Negative, zero or positive as a is before, equal to or after b.
 */
int compareAlphanumeric(const QString &a, const QString &b);
/** compareAlphanumeric of the names these parts were extracted from. */
int compareParts(const std::vector<NamePart> &a, const std::vector<NamePart> &b);

} // namespace cadro
