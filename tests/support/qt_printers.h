#pragma once

#include <QString>

#include <ostream>

// Readable failure messages for texts and lists of texts: gtest finds this through QString's
// namespace (the global one) and prints lists item by item with it.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
