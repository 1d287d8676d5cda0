#include "support/standin_process.h"

#include "support/test_support.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <stdexcept>

namespace cadro::test {

StandinProcess::StandinProcess(const QString &name, QStringList arguments)
    : _process(std::make_unique<QProcess>())
{
    // The stand-in binds a port of its own choosing and says which: a port picked here and
    // handed over could be taken meanwhile by another test's stand-in, which would then answer
    // for this one.
    _process->setProgram(QStringLiteral(CADRO_STANDIN_DIR) + u'/' + name);
    _process->setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
    _process->setProcessChannelMode(QProcess::SeparateChannels);
    _process->start();
    if (!_process->waitForStarted(10000))
        throw std::runtime_error("cannot start " + name.toStdString());
    static const QRegularExpression listening(QStringLiteral("listening on (\\d+)"));
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    // Output builds up across reads because the line may arrive in pieces. The loop gives up after
    // 20 s, or as soon as the child exits, polling in 100 ms waits.
    while (clock.elapsed() < 20000) {
        output += _process->readAllStandardOutput();
        if (const QRegularExpressionMatch match = listening.match(QString::fromUtf8(output)); match.hasMatch()) {
            // For the output "listening on 45123\n", the capture is "45123".
            _port = match.captured(1).toUShort();
            return;
        }
        if (_process->state() == QProcess::NotRunning)
            break;
        _process->waitForReadyRead(100);
    }
    // On failure, the child's standard error goes into the exception, and the child is killed and
    // reaped first so that it is not left running.
    const QString errors = QString::fromUtf8(_process->readAllStandardError());
    _process->kill();
    _process->waitForFinished(5000);
    throw std::runtime_error(name.toStdString() + " did not come up: " + errors.toStdString());
}

StandinProcess::~StandinProcess()
{
    if (_process->state() != QProcess::NotRunning) {
        _process->kill();
        _process->waitForFinished(5000);
    }
}

QString StandinProcess::address() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(_port);
}

QString StandinProcess::errors()
{
    // Standard error can be read out of the pipe only once, so each call appends the new part to
    // what earlier calls collected.
    _errors += QString::fromUtf8(_process->readAllStandardError());
    return _errors;
}

std::unique_ptr<StandinProcess> startBackendSim(const QString &database, const QString &anonKey, const QString &email,
                                                const QString &password, const QStringList &extra)
{
    return std::make_unique<StandinProcess>(QStringLiteral("backend_sim"),
                                            QStringList{QStringLiteral("--db"), database, QStringLiteral("--anon-key"),
                                                        anonKey, QStringLiteral("--user"), email + u':' + password}
                                                + extra);
}

} // namespace cadro::test
