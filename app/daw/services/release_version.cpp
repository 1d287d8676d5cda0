/*
 * Compares version strings such as "3.18.0-beta.2" by parsing each one into dotted number parts
 * and optional pre-release identifiers, then walking both lists side by side. Numbers are compared
 * as digit strings after leading zeros are dropped, so long digit runs never overflow an integer.
 * A string that does not fit the pattern makes the result empty.
 */
#include "daw/services/release_version.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace cadro {

namespace {

struct ReleaseVersion
{
    QStringList numbers;
    QStringList preRelease; // empty for a release
};

std::optional<ReleaseVersion> readVersion(const QString &text)
{
    // Accepts digits separated by dots, optionally followed by "-" and dot-separated identifiers
    // made of letters, digits and hyphens. A leading "v", spaces or a "+" suffix make the match
    // fail.
    static const QRegularExpression form(QStringLiteral("^([0-9]+(?:\\.[0-9]+)*)(?:-([0-9A-Za-z-]+(?:\\.[0-9A-Za-z-]+)*))?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return ReleaseVersion{match.captured(1).split(QLatin1Char('.')),
                          match.captured(2).isEmpty() ? QStringList() : match.captured(2).split(QLatin1Char('.'))};
}

bool isNumber(const QString &part)
{
    return !part.isEmpty() && std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Two runs of digits by value, whatever their length.
int compareNumbers(QString a, QString b)
{
    const auto trimmed = [](QString &digits) {
        qsizetype zeros = 0;
        // `zeros + 1` keeps the last digit, so "000" trims to "0" and "007" to "7". A longer run
        // is then larger ("10" against "9" gives 1), and equal lengths of pure digits compare in
        // numeric order.
        while (zeros + 1 < digits.size() && digits[zeros] == u'0')
            ++zeros;
        digits.remove(0, zeros);
    };
    trimmed(a);
    trimmed(b);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

std::optional<int> compareReleaseVersions(const QString &a, const QString &b)
{
    const std::optional<ReleaseVersion> left = readVersion(a);
    const std::optional<ReleaseVersion> right = readVersion(b);
    if (!left || !right)
        return std::nullopt;
    const qsizetype components = std::max(left->numbers.size(), right->numbers.size());
    for (qsizetype i = 0; i < components; ++i) {
        const QString x = i < left->numbers.size() ? left->numbers[i] : QStringLiteral("0");
        const QString y = i < right->numbers.size() ? right->numbers[i] : QStringLiteral("0");
        if (const int order = compareNumbers(x, y); order != 0)
            return sign(order);
    }
    if (left->preRelease.isEmpty() || right->preRelease.isEmpty())
        return int(left->preRelease.isEmpty()) - int(right->preRelease.isEmpty());
    const qsizetype parts = std::min(left->preRelease.size(), right->preRelease.size());
    for (qsizetype i = 0; i < parts; ++i) {
        const QString &x = left->preRelease[i];
        const QString &y = right->preRelease[i];
        int order = 0;
        if (isNumber(x) && isNumber(y))
            order = compareNumbers(x, y);
        else if (isNumber(x) != isNumber(y))
            order = isNumber(x) ? -1 : 1; // a number before a word
        else
            order = x.compare(y);
        if (order != 0)
            return sign(order);
    }
    // All shared identifiers are equal, so the longer list is newer: "1.0-rc.1" comes after
    // "1.0-rc".
    return sign(int(left->preRelease.size() - right->preRelease.size()));
}

} // namespace cadro
