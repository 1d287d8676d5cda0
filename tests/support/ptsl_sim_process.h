#pragma once

#include "core/json.h"
#include "support/test_support.h"

#include <QProcess>
#include <QStringList>

#include <vector>

namespace cadro::test {

/**
 * The scripting stand-in ptsl_sim as a child process on a free port, with its request log
 * and state file in a temporary folder. The process is killed when the object goes away,
 * also when a test fails.
 */
class PtslSimProcess
{
public:
    /** `session` is the initial session (see the README); `arguments` are further options. */
    explicit PtslSimProcess(const Json &session = Json::object(), const QStringList &arguments = {});
    ~PtslSimProcess();

    PtslSimProcess(const PtslSimProcess &) = delete;
    PtslSimProcess &operator=(const PtslSimProcess &) = delete;

    /** "127.0.0.1:<port>". */
    QString address() const { return _address; }
    /** Every request received so far, one object per request, in order. */
    std::vector<Json> requests() const;
    /**
     * The requests that change the session, one line each, in order: "Select a, b",
     * "Import a.wav, b.wav" (file names), "RenameTrack old -> new", "RenameClip old -> new"
     * (with " and file" when the file is renamed too); other commands by name. Registrations
     * and track reads are left out.
     */
    QStringList steps() const;
    /** The session state after the last request. */
    Json state() const;
    /** Ends the stand-in, as when Pro Tools quits; its logs stay readable. */
    void stop();
    /** The stand-in's process id, while it runs. */
    qint64 processId() const { return _process.processId(); }
    /** A folder that lives as long as the stand-in, for session and audio files. */
    const TempFolder &folder() const { return _folder; }

private:
    TempFolder _folder;
    QProcess _process;
    QString _address;
};

} // namespace cadro::test
