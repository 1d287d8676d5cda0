#include "support/ptsl_sim_process.h"

#include <QDeadlineTimer>
#include <QFile>

#include <stdexcept>

namespace cadro::test {

PtslSimProcess::PtslSimProcess(const Json &session, const QStringList &arguments)
{
    QFile sessionFile(_folder.file(QStringLiteral("initial_session.json")));
    if (!sessionFile.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the stand-in's session file");
    sessionFile.write(QByteArray::fromStdString(session.dump(2)));
    sessionFile.close();

    // A port can be taken between the probe and the listen: try a few.
    for (int attempt = 0; attempt < 3; ++attempt) {
        _address = QStringLiteral("127.0.0.1:%1").arg(freePort());
        QStringList all{QStringLiteral("--listen"), _address,
                        QStringLiteral("--session"), sessionFile.fileName(),
                        QStringLiteral("--log"), _folder.file(QStringLiteral("requests.jsonl")),
                        QStringLiteral("--state"), _folder.file(QStringLiteral("state.json"))};
        all += arguments;
        _process.setProcessChannelMode(QProcess::SeparateChannels);
        _process.setReadChannel(QProcess::StandardError);
        _process.start(QStringLiteral(CADRO_STANDIN_DIR "/ptsl_sim"), all);
        if (!_process.waitForStarted(10000))
            throw std::runtime_error("ptsl_sim did not start");
        QByteArray output;
        const QDeadlineTimer deadline(10000);
        while (!output.contains("listening") && _process.state() == QProcess::Running && !deadline.hasExpired()) {
            _process.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
            output += _process.readAllStandardError();
        }
        if (output.contains("listening"))
            return;
        _process.kill();
        _process.waitForFinished(5000);
    }
    throw std::runtime_error("ptsl_sim did not come up");
}

PtslSimProcess::~PtslSimProcess()
{
    stop();
}

void PtslSimProcess::stop()
{
    if (_process.state() != QProcess::NotRunning) {
        _process.kill();
        _process.waitForFinished(5000);
    }
}

std::vector<Json> PtslSimProcess::requests() const
{
    std::vector<Json> lines;
    QFile log(_folder.file(QStringLiteral("requests.jsonl")));
    if (!log.open(QIODevice::ReadOnly))
        return lines;
    while (!log.atEnd()) {
        const QByteArray line = log.readLine().trimmed();
        if (!line.isEmpty())
            lines.push_back(parseJson(line));
    }
    return lines;
}

Json PtslSimProcess::state() const
{
    QFile file(_folder.file(QStringLiteral("state.json")));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("ptsl_sim wrote no state");
    return parseJson(file.readAll());
}

} // namespace cadro::test
