#include "support/standin_process.h"

#include "support/test_support.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>

#include <stdexcept>

namespace cadro::test {

StandinProcess::StandinProcess(const QString &name, QStringList arguments)
    : _process(std::make_unique<QProcess>())
    , _port(freePort())
{
    _process->setProgram(QStringLiteral(CADRO_STANDIN_DIR) + u'/' + name);
    _process->setArguments(QStringList{QStringLiteral("--port"), QString::number(_port)} + arguments);
    _process->setProcessChannelMode(QProcess::SeparateChannels);
    _process->start();
    if (!_process->waitForStarted(10000))
        throw std::runtime_error("cannot start " + name.toStdString());
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, _port);
        if (probe.waitForConnected(200))
            return;
        if (_process->state() == QProcess::NotRunning)
            break;
        QTest::qWait(20);
    }
    const QString output = QString::fromUtf8(_process->readAllStandardError());
    _process->kill();
    _process->waitForFinished(5000);
    throw std::runtime_error(name.toStdString() + " did not come up: " + output.toStdString());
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
