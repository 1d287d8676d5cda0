/*
 * Shortens or recases text for display.
 */
#include "utils/string_functions.h"

#include <QStringList>

namespace cadro {

QString shortenString(const QString &text, int n)
{
    // With n = 3, "abcdef" gives "abc..."; a text of exactly n characters stays as it is.
    if (text.size() > n)
        return text.left(n) + QStringLiteral("...");
    return text;
}

QString shortenStringBackward(const QString &text)
{
    // A 39-character text becomes 41 characters long: "..." followed by its last 38.
    if (text.size() >= 39)
        return QStringLiteral("...") + text.right(38);
    return text;
}

QString titleCase(const QString &text)
{
    QStringList words = text.split(u' ');
    for (QString &word : words) {
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    return words.join(u' ');
}

} // namespace cadro
