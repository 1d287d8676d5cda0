#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace cadro::test {

/** Collects every line the app logs while it lives, its debug lines too; the lines still reach the
 *  previous handler, all but our own debug lines. */
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
    /** Forgets the lines so far. */
    void clear();
    /** Some line is exactly `line`. */
    bool has(const QString &line) const;
    /** Some line starts with `prefix`. */
    bool hasPrefix(const QString &prefix) const;
    /** All lines, for failure messages. */
    std::string dump() const;

private:
    QtMessageHandler _previous;
};

} // namespace cadro::test
