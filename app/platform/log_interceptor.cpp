#include "platform/log_interceptor.h"

#include "core/async.h"
#include "platform/analytics_client.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <algorithm>
#include <exception>

namespace cadro {

namespace {

QStringList g_buffer;
// Lines of whole batches that no upload has taken yet, oldest first.
QStringList g_waiting;
bool g_uploading = false;
// clearBuffer() starts a new round: an upload of an older one touches nothing when it ends.
quint64 g_round = 0;
quint64 g_batches = 0;
QtMessageHandler g_printer = nullptr;

void consoleHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        LogInterceptor::log(message);
    else if (app)
        QMetaObject::invokeMethod(app, [message] { LogInterceptor::log(message); }, Qt::QueuedConnection);
    if (g_printer)
        g_printer(type, context, message);
}

void dropOldestBatches()
{
    const qsizetype kept = qsizetype(LogInterceptor::batchesKept) * LogInterceptor::batchSize;
    if (g_waiting.size() > kept)
        g_waiting.remove(0, g_waiting.size() - kept);
}

// Uploads until nothing waits. A failed upload's lines go back in front; they are tried again
// with the next batch, so a service that is away is not asked in a loop.
QCoro::Task<> uploadWaiting()
{
    const quint64 round = g_round;
    while (!g_waiting.isEmpty()) {
        const qsizetype count
            = std::min(g_waiting.size(), qsizetype(LogInterceptor::batchesPerUpload) * LogInterceptor::batchSize);
        const QStringList lines = g_waiting.first(count);
        g_waiting.remove(0, count);
        const quint64 batchesBefore = g_batches;
        const bool delivered = co_await LogInterceptor::sendToPostHog(lines.join(u'\n'));
        if (round != g_round)
            co_return;
        if (!delivered) {
            g_waiting = lines + g_waiting;
            dropOldestBatches();
            if (g_batches == batchesBefore)
                break;
        }
    }
    g_uploading = false;
}

} // namespace

QString stampedLine(const QString &line)
{
    return u'[' + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("] ")
           + line;
}

void LogInterceptor::log(const QString &line)
{
    g_buffer.append(stampedLine(line));
    if (g_buffer.size() < batchSize)
        return;
    // Emptied before sending: sending may write console lines of its own, which start the next batch.
    g_waiting.append(g_buffer);
    g_buffer.clear();
    ++g_batches;
    dropOldestBatches();
    if (g_uploading)
        return;
    g_uploading = true;
    detach(uploadWaiting());
}

QCoro::Task<bool> LogInterceptor::sendToPostHog(QString text)
{
    const bool error = text.contains(QStringLiteral("Error")) || text.contains(QStringLiteral("Exception"));
    AnalyticsClient *analytics = nullptr;
    try {
        analytics = &platform().analytics();
    } catch (const std::exception &) {
        co_return false;
    }
    co_return co_await analytics->deliver(QString::fromLatin1(error ? errorLogEventName : logEventName),
                                          Json{{"log", text.toStdString()}});
}

const QStringList &LogInterceptor::buffer()
{
    return g_buffer;
}

const QStringList &LogInterceptor::waiting()
{
    return g_waiting;
}

void LogInterceptor::clearBuffer()
{
    g_buffer.clear();
    g_waiting.clear();
    g_uploading = false;
    ++g_round;
}

void installConsoleHandler()
{
    QtMessageHandler previous = qInstallMessageHandler(consoleHandler);
    if (previous != consoleHandler)
        g_printer = previous;
}

} // namespace cadro
