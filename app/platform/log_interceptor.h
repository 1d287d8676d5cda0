#pragma once

#include <QString>
#include <QStringList>

namespace cadro {

/**
 * The log sink: every console line comes here (through the message handler that
 * installConsoleHandler() puts in place), is stamped and buffered, and every 21 lines leave
 * as one analytics event with the property "log". Up to 20 lines wait in memory; nothing is
 * sent at exit.
 */
class LogInterceptor
{
public:
    static void log(const QString &line);
    /** Sends one batch: the error-log event when it holds "Error" or "Exception", else the log event. */
    static void sendToPostHog(const QString &text);

    /** The lines waiting for the next batch. */
    static const QStringList &buffer();
    static void clearBuffer();

    /** Lines per batch. */
    static constexpr int batchSize = 21;
};

inline constexpr auto logEventName = "log";
inline constexpr auto errorLogEventName = "error_log";

/** "[" + local time in ISO-8601 with milliseconds + "] " + line. */
QString stampedLine(const QString &line);

/**
 * Makes every console line pass through LogInterceptor::log before it is printed as
 * usual. Lines of other threads are handed to the main thread first.
 */
void installConsoleHandler();

} // namespace cadro
