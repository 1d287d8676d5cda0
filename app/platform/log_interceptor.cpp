#include "platform/log_interceptor.h"

#include "platform/analytics_client.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

namespace cadro {

namespace {

QStringList g_buffer;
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
    // Emptied before sending: sending writes console lines of its own, which start the next batch.
    const QString text = g_buffer.join(u'\n');
    g_buffer.clear();
    sendToPostHog(text);
}

void LogInterceptor::sendToPostHog(const QString &text)
{
    const bool error = text.contains(QStringLiteral("Error")) || text.contains(QStringLiteral("Exception"));
    platform().analytics().capture(QString::fromLatin1(error ? errorLogEventName : logEventName),
                                   Json{{"log", text.toStdString()}});
}

const QStringList &LogInterceptor::buffer()
{
    return g_buffer;
}

void LogInterceptor::clearBuffer()
{
    g_buffer.clear();
}

void installConsoleHandler()
{
    QtMessageHandler previous = qInstallMessageHandler(consoleHandler);
    if (previous != consoleHandler)
        g_printer = previous;
}

} // namespace cadro
