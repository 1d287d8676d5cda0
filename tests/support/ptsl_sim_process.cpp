#include "support/ptsl_sim_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <stdexcept>

namespace cadro::test {

PtslSimProcess::PtslSimProcess(const Json &session, const QStringList &arguments)
{
    QFile sessionFile(_folder.file(QStringLiteral("initial_session.json")));
    if (!sessionFile.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the stand-in's session file");
    sessionFile.write(QByteArray::fromStdString(session.dump(2)));
    sessionFile.close();

    // The stand-in takes a port of its own choosing and says which: a port picked here could be
    // taken meanwhile by another test's stand-in.
    QStringList all{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                    QStringLiteral("--session"), sessionFile.fileName(),
                    QStringLiteral("--log"), _folder.file(QStringLiteral("requests.jsonl")),
                    QStringLiteral("--state"), _folder.file(QStringLiteral("state.json"))};
    // Extra options are appended after the fixed ones.
    all += arguments;
    _process.setProcessChannelMode(QProcess::SeparateChannels);
    // The listening announcement is read from standard error.
    _process.setReadChannel(QProcess::StandardError);
    _process.start(QStringLiteral(CADRO_STANDIN_DIR "/ptsl_sim"), all);
    if (!_process.waitForStarted(10000))
        throw std::runtime_error("ptsl_sim did not start");
    static const QRegularExpression listening(QStringLiteral("listening on (127\\.0\\.0\\.1:\\d+)"));
    QByteArray output;
    const QDeadlineTimer deadline(20000);
    // Loops until the announcement is found, the process exits or 20 s pass. Each round waits up
    // to 100 ms for more output and matches against all output so far, so a line split across
    // reads still matches.
    while (_process.state() == QProcess::Running && !deadline.hasExpired()) {
        if (const QRegularExpressionMatch match = listening.match(QString::fromUtf8(output)); match.hasMatch()) {
            _address = match.captured(1);
            return;
        }
        _process.waitForReadyRead(100);
        output += _process.readAllStandardError();
    }
    // A constructor that throws runs no destructor body, so the child is killed here, with a
    // bounded wait.
    _process.kill();
    _process.waitForFinished(5000);
    throw std::runtime_error("ptsl_sim did not come up");
}

PtslSimProcess::~PtslSimProcess()
{
    stop();
}

void PtslSimProcess::stop()
{
    // Does nothing once the process has ended, so the destructor can call it after an explicit
    // stop.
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
        const QByteArray line = log.readLine();
        // The stand-in may be writing the last line right now: only whole lines count.
        if (!line.endsWith('\n'))
            break;
        if (!line.trimmed().isEmpty())
            lines.push_back(parseJson(line.trimmed()));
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
        // The body arrives as a JSON string that is parsed again; a body that is not a string
        // counts as an empty object.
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
