#pragma once

#include "hook_client.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <memory>
#include <vector>

namespace cadro::test {
class StandinProcess;
class PtslSimProcess;
} // namespace cadro::test

namespace cadro::e2e {

/**
 * Everything Cadro talks to, on free loopback ports, laid out in one folder: the back-end,
 * analytics and Samply stand-ins, the Pro Tools scripting stand-in with a small open session
 * ("Demo Song"), the command-line stand-ins first on PATH, an application bundle and a home
 * whose companion folder holds the companion server and the CManager stand-in (Cadro starts
 * both), a preference file pointing at all of it, and a folder of generated stems. Cadro itself
 * starts with startCadro(). All of it ends with the object.
 */
class World
{
public:
    /**
     * Lays the world out in `folder` (made anew) and starts the stand-ins; throws when one does not
     * start. `ptslOptions` go to the Pro Tools stand-in as well, `samplyOptions` to the Samply
     * one (faults to inject).
     */
    explicit World(const QString &folder, double timeScale = 0.1, const QStringList &ptslOptions = {},
                   const QStringList &samplyOptions = {});
    ~World();
    World(const World &) = delete;
    World &operator=(const World &) = delete;

    /**
     * Starts Cadro signed out (the demo user's e-mail filled in) and connects to its hook. After
     * an earlier Cadro of the world has ended, it starts again over what that one left.
     */
    void startCadro();
    HookClient &hook() { return *_hook; }
    /** The running Cadro's process id, or 0. */
    qint64 cadroPid() const { return _cadro ? _cadro->processId() : 0; }
    /**
     * Hands a cadro:// link to the running Cadro the way the desktop does: a second start with
     * the link, which passes it on and ends. Throws when it does not end in time.
     */
    void openLink(const QString &link);
    /**
     * Quits Cadro as the user does, answering "Quit" when it asks first, and waits until it has
     * ended; its exit code, or -1 when it crashed or did not end in time.
     */
    int quitCadro();
    /** Waits until Cadro has ended (a quit asked for already); as quitCadro. */
    int waitForCadroEnd();
    /** Sends Cadro the signal and waits until it has ended; as quitCadro (-1 when the signal ended it). */
    int signalCadro(int signal);
    /** "CADRO_WORLD=<id>": the environment entry of every process the world started. */
    QByteArray mark() const { return _mark; }
    /** Ends every process (but this one) whose environment holds `mark`. */
    static void endMarked(const QByteArray &mark);
    /** The program names of the processes that carry the mark and still run, this one left out. */
    QStringList programsMarked() const;
    /** Milliseconds since startCadro(). */
    qint64 elapsed() const { return _clock.elapsed(); }

    QString folder() const { return _folder.path(); }
    QString path(const QString &name) const { return _folder.filePath(name); }
    /** The generated stems: Kick, Bass (a held note), Keys (the same on both sides), Guitar (left only), Silence. */
    QStringList stems() const;
    /** The open session's file and its folder ("Demo Song"). */
    QString sessionFile() const;

    static constexpr const char *email = "demo@cadro.app";
    static constexpr const char *password = "demo-password";

    /** ptsl_sim's session now, and its requests in order. */
    QJsonObject ptslState() const;
    std::vector<QJsonObject> ptslRequests() const;
    /**
     * From now on every osascript run whose script contains `fragment` is logged and then held
     * (no answer for ten minutes), as a Pro Tools that does not finish the script.
     */
    void holdScripts(const QString &fragment);
    /**
     * From now on every osascript run whose script contains `fragment` fails with `error` on its
     * standard error (exit code 1), as Pro Tools or macOS refusing it; until stopRefusingScripts().
     */
    void refuseScripts(const QString &fragment, const QString &error);
    void stopRefusingScripts(const QString &fragment);
    /** Ends holdScripts(`fragment`) for the runs that start from now on. */
    void stopHoldingScripts(const QString &fragment);
    /**
     * Stops the companion server Cadro started (SIGSTOP): its requests are taken by the system
     * and never answered, as a companion that hangs. It goes on again when the world ends.
     * Throws when it does not run.
     */
    void holdCompanion();
    /** The companion server held by holdCompanion() goes on (SIGCONT) and answers what waited. */
    void releaseCompanion();
    quint16 companionPort() const { return _companionPort; }
    /** Every script osascript was given, in order. */
    QStringList osascriptScripts() const;
    /** Samply's requests in order (method, path, query, body). */
    std::vector<QJsonObject> samplyRequests() const;
    /** Where the Samply stand-in logs those requests, one JSON object a line. */
    QString samplyLog() const { return path(QStringLiteral("samply-requests.jsonl")); }
    /**
     * The analytics events ("event", "properties"...) in the order Cadro sent them, by their
     * own timestamps: each goes out on a request of its own, so two sent close together may
     * arrive the other way round.
     */
    std::vector<QJsonObject> analyticsEvents() const;
    /** Each event's name in that order; a screen view as "screen <its name>". */
    QStringList analyticsEventLabels() const;
    /** Cadro's output (standard output and error) so far. */
    QString cadroLog() const;
    /**
     * The text of every log the world keeps, Cadro's included, for the search for secrets.
     * Samply's request log leaves out the Authorization header it was sent: that is where the
     * token belongs.
     */
    QString allLogs() const;

private:
    void layOut();
    QJsonArray scriptRules() const;
    void writeScriptRules(const QJsonArray &rules);
    void endCadro();

    QDir _folder;
    double _timeScale;
    QStringList _ptslOptions;
    QStringList _samplyOptions;
    std::unique_ptr<test::StandinProcess> _backend;
    std::unique_ptr<test::StandinProcess> _analytics;
    std::unique_ptr<test::StandinProcess> _samply;
    std::unique_ptr<test::PtslSimProcess> _ptsl;
    quint16 _companionPort = 0;
    quint16 _managerPort = 0;
    QProcessEnvironment _environment;
    std::unique_ptr<QProcess> _cadro;
    std::unique_ptr<HookClient> _hook;
    QElapsedTimer _clock;
    QByteArray _mark;
    /** The test's own world, back once this one has ended. */
    QByteArray _outerWorld;
};

} // namespace cadro::e2e
