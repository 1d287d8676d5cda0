#pragma once

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

namespace cadro {

/**
 * The log sink: every console line comes here (through the message handler that
 * installConsoleHandler() puts in place), is stamped and buffered, and every 21 lines make a
 * batch for the analytics event with the property "log". One upload is under way at a time:
 * batches completed meanwhile leave together in the next one, and the batches of an upload
 * that failed go with it too. Up to 20 lines wait in memory; nothing is sent at exit.
 */
class LogInterceptor
{
public:
    static void log(const QString &line);
    /**
     * Sends one upload: the error-log event when it holds "Error" or "Exception", else the log
     * event. Answers whether the service took it; never throws.
     */
    static QCoro::Task<bool> sendToPostHog(QString text);

    /** The lines waiting for the next batch. */
    static const QStringList &buffer();
    /** The lines of whole batches that wait for an upload (not those of the upload under way). */
    static const QStringList &waiting();
    /** Forgets every line not sent yet; an upload under way no longer counts. */
    static void clearBuffer();

    /** Lines per batch. */
    static constexpr int batchSize = 21;
    /** Batches one upload carries at most. */
    static constexpr int batchesPerUpload = 50;
    /** Batches kept for later uploads at most, while the service is slow or away; the oldest go first. */
    static constexpr int batchesKept = 500;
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
