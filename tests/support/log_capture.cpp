/*
 * Captures every Qt log message into a process-wide list while a LogCapture is alive. The
 * constructor clears the list, installs handle() in place of the previous handler and turns on
 * debug output for the cadro.* categories. handle() stores each message under the mutex and passes
 * it on to the previous handler, except cadro debug lines. The destructor turns those debug lines
 * off again and puts back the previous handler. The list, the mutex and the forwarding target are
 * globals shared by every instance.
 */
#include "support/log_capture.h"

#include <QLoggingCategory>
#include <QMutex>

#include <algorithm>
#include <cstring>

namespace cadro::test {

namespace {

QMutex mutex;
QStringList captured;
QtMessageHandler forwardTo = nullptr;

void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&mutex);
        captured.append(message);
    }
    // Our debug lines are on only for the capture; they would clutter failure output.
    const bool ownDebug = type == QtDebugMsg && context.category && std::strncmp(context.category, "cadro.", 6) == 0;
    if (forwardTo && !ownDebug)
        forwardTo(type, context, message);
}

} // namespace

LogCapture::LogCapture()
{
    QMutexLocker lock(&mutex);
    captured.clear();
    _previous = qInstallMessageHandler(handle);
    forwardTo = _previous;
    QLoggingCategory::setFilterRules(QStringLiteral("cadro.*.debug=true"));
}

LogCapture::~LogCapture()
{
    QLoggingCategory::setFilterRules(QStringLiteral("cadro.*.debug=false"));
    qInstallMessageHandler(_previous);
    QMutexLocker lock(&mutex);
    // Cleared only after the old handler is back in place, so a message logged in between is still
    // forwarded.
    forwardTo = nullptr;
}

void LogCapture::clear()
{
    QMutexLocker lock(&mutex);
    captured.clear();
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&mutex);
    // Returns a copy made under the lock, so callers can search it while other threads go on
    // logging.
    return captured;
}

bool LogCapture::has(const QString &line) const
{
    return lines().contains(line);
}

bool LogCapture::hasPrefix(const QString &prefix) const
{
    const QStringList all = lines();
    return std::any_of(all.begin(), all.end(), [&](const QString &line) { return line.startsWith(prefix); });
}

std::string LogCapture::dump() const
{
    return lines().join(QLatin1Char('\n')).toStdString();
}

} // namespace cadro::test
