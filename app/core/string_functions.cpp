/*
 * Text helpers for display and ordering: truncation from either end, sentence-style lists, title
 * case, removal of control and reordering characters from track names, and natural order. The
 * ordering splits each name into digit and non-digit runs with extractParts, strips leading zeros
 * from digit runs, and compares the two part lists pair by pair through comparePart.
 */
#include "core/string_functions.h"

#include <QStringList>

#include <algorithm>

namespace cadro {

QString shortenString(const QString &text, int n)
{
    // n counts UTF-16 code units; for example "Drum Bus" with n = 4 gives "Drum...", 7 units long.
    if (text.size() > n)
        return text.left(n) + QStringLiteral("...");
    return text;
}

namespace {

bool controlsOrReorders(char16_t c)
{
    // Each check is on a single UTF-16 code unit; every listed character lies in the BMP, so
    // surrogate pairs never match.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F || c == 0x2028
           || c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString cleanTrackName(const QString &name)
{
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : name) {
        if (!controlsOrReorders(c.unicode()))
            clean.append(c);
    }
    return clean;
}

QString shortenStringBackward(const QString &text)
{
    // For example, 40 characters give "..." and the last 38 (41 in all), while 38 characters come
    // back unchanged.
    if (text.size() >= 39)
        return QStringLiteral("...") + text.right(38);
    return text;
}

QString listedInWords(const QStringList &items)
{
    // value(0) gives "" for an empty list and the only item for a one-item list.
    if (items.size() < 2)
        return items.value(0);
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + items.last();
}

QString titleCase(const QString &text)
{
    QStringList words = text.split(u' ');
    for (QString &word : words) {
        // For example "mIX  bus" gives "Mix  Bus"; the empty word between the two spaces survives
        // the join.
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    return words.join(u' ');
}

static bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

std::vector<NamePart> extractParts(const QString &name)
{
    std::vector<NamePart> parts;
    qsizetype i = 0;
    while (i < name.size()) {
        const bool digits = isAsciiDigit(name[i]);
        qsizetype end = i + 1;
        while (end < name.size() && isAsciiDigit(name[end]) == digits)
            ++end;
        QString run = name.mid(i, end - i);
        if (digits) {
            qsizetype zeros = 0;
            // Stops one short of the run's end, so an all-zero run keeps one "0": "007" becomes
            // "7" and "000" becomes "0".
            while (zeros < run.size() - 1 && run[zeros] == u'0')
                ++zeros;
            run.remove(0, zeros);
        }
        parts.push_back({digits, std::move(run)});
        i = end;
    }
    return parts;
}

static int comparePart(const NamePart &a, const NamePart &b)
{
    // At the same position a number part comes before a text part, so "1a" sorts before "a1".
    if (a.isNumber != b.isNumber)
        return a.isNumber ? -1 : 1;
    // With leading zeros stripped, a longer digit run is a larger number, so "10" comes after "9".
    // Runs of equal length fall back to code-unit order, which for ASCII digits matches numeric
    // order.
    if (a.isNumber && a.text.size() != b.text.size())
        return a.text.size() < b.text.size() ? -1 : 1;
    return QString::compare(a.text, b.text, Qt::CaseSensitive);
}

int compareAlphanumeric(const QString &a, const QString &b)
{
    return compareParts(extractParts(a), extractParts(b));
}

int compareParts(const std::vector<NamePart> &partsA, const std::vector<NamePart> &partsB)
{
    const size_t common = std::min(partsA.size(), partsB.size());
    for (size_t i = 0; i < common; ++i) {
        // QString::compare can return any magnitude, so the result is normalised to -1 or 1. When
        // the common parts are all equal, the shorter list comes first, so "a1" sorts before
        // "a1b", and "a01" equals "a1".
        if (const int c = comparePart(partsA[i], partsB[i]); c != 0)
            return c < 0 ? -1 : 1;
    }
    if (partsA.size() == partsB.size())
        return 0;
    return partsA.size() < partsB.size() ? -1 : 1;
}

} // namespace cadro
