#include "support/ptsl_sim_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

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

QStringList PtslSimProcess::steps() const
{
    auto names = [](const Json &list) {
        QStringList out;
        for (const Json &name : list)
            out.append(QFileInfo(QString::fromStdString(name.get<std::string>())).fileName());
        return out.join(QStringLiteral(", "));
    };
    auto text = [](const Json &body, const char *key) { return QString::fromStdString(body.value(key, std::string())); };
    QStringList out;
    for (const Json &request : requests()) {
        const QString command = QString::fromStdString(request["command_name"].get<std::string>());
        if (command == QLatin1String("RegisterConnection") || command == QLatin1String("GetTrackList"))
            continue;
        const Json body = request["body"].is_string() ? Json::parse(request["body"].get<std::string>()) : Json::object();
        if (command == QLatin1String("SelectTracksByName"))
            out.append(QStringLiteral("Select ") + names(body.value("track_names", Json::array())));
        else if (command == QLatin1String("Import"))
            out.append(QStringLiteral("Import ") + names(body["audio_data"].value("file_list", Json::array())));
        else if (command == QLatin1String("RenameTargetTrack"))
            out.append(QStringLiteral("RenameTrack %1 -> %2").arg(text(body, "current_name"), text(body, "new_name")));
        else if (command == QLatin1String("RenameTargetClip"))
            out.append(QStringLiteral("RenameClip %1 -> %2%3")
                           .arg(text(body, "clip_name"), text(body, "new_name"),
                                body.value("rename_file", false) ? QStringLiteral(" and file") : QString()));
        else
            out.append(command);
    }
    return out;
}

Json PtslSimProcess::state() const
{
    QFile file(_folder.file(QStringLiteral("state.json")));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("ptsl_sim wrote no state");
    return parseJson(file.readAll());
}

} // namespace cadro::test
