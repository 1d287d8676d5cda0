/*
 * World builds a self-contained test environment in a freshly emptied folder. It starts simulated
 * samply, backend, analytics and PTSL processes, and writes a demo session, an app bundle, a
 * companion launcher, preferences and five stem WAV files. It then assembles the environment Cadro
 * runs under. The constructor puts a per-world CADRO_WORLD mark into this process's environment
 * before anything is started, so the processes started afterwards can be found through /proc and
 * ended by endCadro, which the destructor also runs. startCadro must come before any use of the
 * hook. Tests read outcomes back through log files, the PTSL process's recorded requests and
 * state, and an osascript rules file that can be rewritten between runs to hold or refuse scripts.
 */
#include "world.h"

#include "audio_fixtures.h"
#include "instrument_sounds.h"
#include "support/ptsl_sim_process.h"
#include "support/standin_process.h"
#include "support/standins.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <sys/prctl.h>
#include <stdexcept>

namespace cadro::e2e {

namespace {

// One value serves as the backend's product version, the bundle's CFBundleShortVersionString and
// the companion folder name under the world's home, so the three always agree.
constexpr const char *kVersion = "3.17.0";

// Creates any missing parent folders, then writes the whole content; a failed open or a short
// write throws with the path. Permissions are applied after close and only when a non-empty set is
// passed, so by default the file keeps the mode it was created with.
void writeFile(const QString &path, const QByteArray &content, QFile::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    file.close();
    if (permissions)
        file.setPermissions(permissions);
}

// A file that cannot be opened, such as a log nothing has written yet, reads as an empty string
// instead of throwing, so polling callers just see no lines.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Parses one JSON object per non-empty line; a line that is not a valid object becomes an empty
// QJsonObject rather than being dropped, so the result still has one entry per line.
std::vector<QJsonObject> readJsonLines(const QString &path)
{
    std::vector<QJsonObject> lines;
    for (const QString &line : readText(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines.push_back(QJsonDocument::fromJson(line.toUtf8()).object());
    return lines;
}

// Converts by dumping the Json value to text and parsing that with Qt; a top-level value that is
// not an object comes out as an empty object.
QJsonObject toQt(const Json &json)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(json.dump())).object();
}

// The processes Cadro started itself (the companion server, the manager) carry the world's mark.
QList<qint64> processesMarked(const QByteArray &mark)
{
    QList<qint64> found;
    // Walks every numeric /proc entry and matches the mark against whole NUL-separated environ
    // entries, so "CADRO_WORLD=e2e-1-2" does not match "CADRO_WORLD=e2e-1-23". Entries whose
    // environ cannot be read, for example other users' processes or ones that exit mid-scan, are
    // skipped.
    QDirIterator proc(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (proc.hasNext()) {
        const QString dir = proc.next();
        bool number = false;
        const qint64 pid = QFileInfo(dir).fileName().toLongLong(&number);
        // This driver process is always left out, so endMarked and holdCompanion never signal the
        // test itself.
        if (!number || pid == QCoreApplication::applicationPid())
            continue;
        QFile environ(dir + QStringLiteral("/environ"));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(mark))
            found << pid;
    }
    return found;
}

// The demo's rules (scripts/demo): the permissions granted, Pro Tools' I/O Setup and Edit window
// as the demo session's, the print hot key's name.
const char *kOsascriptRules = R"([
  {"contains": "UI elements enabled", "stdout": "true\n"},
  {"contains": "automationEnabled", "stdout": "true\n"},
  {"contains": "Name your print", "stderr": "Demo print\n"},
  {"contains": ["first window whose title contains \"Edit: \"", "log \"true\""], "stderr": "true\n"},
  {"contains": "table \"Output Setup\" of window \"I/O Setup\"",
   "stderr": "Checked., Active. Out 1-2, Analog 1-2\n"},
  {"contains": "click UI element 3 of window \"I/O Setup\"",
   "stderr": "Checked., Out 1-2, Active. Out 1-2, Out 1-2, Checked., Drums Bus, Active. Drums Bus, No Output, Checked., Vox Bus, Active. Vox Bus, No Output\n"},
  {"contains": "value of pop up button 1 of group", "stderr": "Drums - Aux Track \n@@@Cadro@@@\nDrums Bus\n"},
  {"contains": "value of pop up button 2",
   "stderr": "Kick - Audio Track , Lead Vox - Audio Track , Drums - Aux Track \n@@@Cadro@@@\nAudio Input Path selector\n\"In 1\", Audio Input Path selector\n\"In 2\", Audio Input Path selector\n\"Drums Bus\"\n@@@Cadro@@@\nDrums Bus, Vox Bus, Out 1-2\n"}
])";

} // namespace

World::World(const QString &folder, double timeScale, const QStringList &ptslOptions, const QStringList &samplyOptions)
    : _folder(folder)
    , _timeScale(timeScale)
    , _ptslOptions(ptslOptions)
    , _samplyOptions(samplyOptions)
{
    // Any earlier run's folder is wiped first, so logs and recorded requests from a previous world
    // cannot leak into this one's checks.
    _folder.removeRecursively();
    if (!_folder.mkpath(QStringLiteral(".")))
        throw std::runtime_error("cannot make " + folder.toStdString());
    _folder.setPath(QFileInfo(folder).absoluteFilePath());
    // Everything the world starts, and all that it starts in turn, carries the mark.
    // The pgrep stand-in looks only at processes with the mark: what Cadro looks for by name is
    // this world's own.
    _mark = QStringLiteral("CADRO_WORLD=e2e-%1-%2").arg(QCoreApplication::applicationPid()).arg(quintptr(this)).toUtf8();
    // The caller's own CADRO_WORLD is kept so endCadro can restore it; only the part after '=' is
    // exported. With pid 1234 and this at address 140000, the mark is
    // "CADRO_WORLD=e2e-1234-140000" and the variable is set to "e2e-1234-140000".
    _outerWorld = qgetenv("CADRO_WORLD");
    qputenv("CADRO_WORLD", _mark.mid(_mark.indexOf('=') + 1));
    // layOut runs after the variable is set, so the processes it starts and the systemEnvironment
    // it copies for Cadro both carry the mark.
    layOut();
}

World::~World()
{
    // Only the running programs are ended here; the owned process members are released afterwards
    // by their own destructors.
    endCadro();
}

// Order matters: samply must be running before the backend, whose utils JSON embeds samply's
// address. The backend, analytics and PTSL processes must exist before the preferences and
// environment that name their addresses are written.
void World::layOut()
{
    const QString build = QStringLiteral(CADRO_BUILD_DIR);
    _samply = std::make_unique<test::StandinProcess>(QStringLiteral("samply_sim"),
                                                     QStringList{QStringLiteral("--log"), samplyLog()}
                                                         + _samplyOptions);
    const QString samply = _samply->address();
    _backend = test::startBackendSim(
        path(QStringLiteral("backend.sqlite")), QStringLiteral("demo-anon-key"), QString::fromLatin1(email), QString::fromLatin1(password),
        {QStringLiteral("--versions"),
         QStringLiteral(R"({"product_versions": [{"id": 1, "version": "%1", "download_base_url": ""}]})").arg(QLatin1String(kVersion)),
         QStringLiteral("--utils"),
         QStringLiteral(R"({"samply": {"active": true, "apiUrl": "%1", "loginUrl": "%1/auth/partner/samply"}})").arg(samply)});
    _analytics = std::make_unique<test::StandinProcess>(QStringLiteral("analytics_sim"),
                                                        QStringList{QStringLiteral("--out"), path(QStringLiteral("analytics-events.jsonl"))});

    // The open session, and its file, which a bounce writes its "Bounced Files" beside.
    const QString session = sessionFile();
    const Json sessionJson = {
        {"name", "Demo Song"},
        {"path", session.toStdString()},
        {"sample_rate", "SR_48000"},
        {"bit_depth", "Bit24"},
        {"tracks",
         {{{"name", "Kick"}, {"type", "TT_Audio"}, {"color", "#FF8A2BE2"}},
          {{"name", "Lead Vox"}, {"type", "TT_Audio"}, {"color", "#FF2E8B57"}, {"selected", true}},
          {{"name", "Drums"}, {"type", "TT_Aux"}}}},
        {"outputs", {"Out 1-2"}},
        {"buses", {"Drums Bus", "Vox Bus"}}};
    // The same session JSON is written to disk as the .ptx file and given to the PTSL process as
    // its starting state.
    writeFile(session, QByteArray::fromStdString(sessionJson.dump()));
    // The ptsl-open path is shared with Cadro through CADRO_OPEN_PTSL_FILE below.
    _ptsl = std::make_unique<test::PtslSimProcess>(
        sessionJson, QStringList{QStringLiteral("--process-name"), QStringLiteral("Pro Tools"), QStringLiteral("--open-file"),
                                 path(QStringLiteral("ptsl-open"))}
                         + _ptslOptions);

    // The bundle Cadro reads its version from, and the home whose companion folder holds the
    // server and the manager.
    const QString bundle = path(QStringLiteral("Cadro.app"));
    writeFile(bundle + QStringLiteral("/Contents/Info.plist"),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
                             "<key>CFBundleShortVersionString</key><string>%1</string>\n</dict></plist>\n")
                  .arg(QLatin1String(kVersion))
                  .toUtf8());
    QDir().mkpath(bundle + QStringLiteral("/Contents/Resources"));
    QFile::copy(build + QStringLiteral("/companion/cm"), bundle + QStringLiteral("/Contents/Resources/cm"));
    const QString home = path(QStringLiteral("home"));
    const QString companion = home + QStringLiteral("/.cadro/") + QLatin1String(kVersion);
    QDir().mkpath(home + QStringLiteral("/Documents"));
    // The user-dirs file sits in the folder XDG_CONFIG_HOME points to, so the Documents folder
    // resolves inside the world's home.
    writeFile(path(QStringLiteral("config/user-dirs.dirs")), QStringLiteral("XDG_DOCUMENTS_DIR=\"%1/Documents\"\n").arg(home).toUtf8());
    // The launcher is an owner-executable shell script that execs the built companion with all its
    // arguments. The running server therefore shows "main" as its /proc comm, which holdCompanion
    // and releaseCompanion look for.
    writeFile(companion + QStringLiteral("/main"), QStringLiteral("#!/bin/sh\nexec \"%1/companion/main\" \"$@\"\n").arg(build).toUtf8(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::link(build + QStringLiteral("/standins/CManager.app"), companion + QStringLiteral("/CManager.app"));
    // Signed as a release is: the bundle and the server by one team.
    test::signCode(bundle);
    test::signCode(companion + QStringLiteral("/main"));

    // The rules file is the one scriptRules and the hold and refuse methods later rewrite.
    writeFile(path(QStringLiteral("osascript-rules.json")), kOsascriptRules);
    // Cadro hands these to the servers it starts.
    _companionPort = test::freePort();
    _managerPort = test::freePort();
    const QString categories =
        QStringLiteral(R"({"categories":[{"id":"demo-drums","categoryName":"Drums","routeOutput":{"name":"Drums Bus","type":"bus"},"color":4294919170,"match":false,"selected":true}],"version":"export"})");
    // Each two-argument arg fills the two lowest remaining markers: categories and the bundle take
    // %3 and %4, and the backend and analytics addresses take %6 and %7. Quotes in the categories
    // JSON are escaped as \" because it sits inside a quoted INI value.
    QByteArray ini = QStringLiteral("[General]\nemail=%1\ncompanionServerPort=%2\nexport_categories=\"%3\"\n\n"
                                    "[settings]\nappBundle=%4\nmanagerPort=%5\nbackendUrl=%6\nbackendAnonKey=demo-anon-key\n"
                                    "analyticsHost=%7\nanalyticsKey=demo-project-key\n")
                         .arg(QLatin1String(email))
                         .arg(_companionPort)
                         .arg(QString(categories).replace(QLatin1Char('"'), QStringLiteral("\\\"")), bundle)
                         .arg(_managerPort)
                         .arg(_backend->address(), _analytics->address())
                         .toUtf8();
    writeFile(path(QStringLiteral("preferences.ini")), ini);

    // The stems a producer drops.
    QDir().mkpath(path(QStringLiteral("stems")));
    const int rate = test::kInstrumentRate;
    // Every stem is rate * 2 frames, two seconds at whatever rate kInstrumentRate holds; Kick and
    // Bass are mono, and Keys, Guitar and Silence are stereo.
    const test::AudioSpec stereo{SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 2, std::int64_t(rate * 2)};
    const test::AudioSpec mono{SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 1, std::int64_t(rate * 2)};
    test::writeAudio(path(QStringLiteral("stems/Kick.wav")), mono, test::kickDrum());
    test::writeAudio(path(QStringLiteral("stems/Bass.wav")), mono, test::sine(55, 0.5, rate));
    test::writeAudio(path(QStringLiteral("stems/Keys.wav")), stereo, test::pianoChords());
    test::writeAudio(path(QStringLiteral("stems/Guitar.wav")), stereo, test::leftRight(test::sawLead(), test::silence()));
    // Silence.wav holds no signal at all; dropStems expects it to stay listed under its base name
    // rather than be recognised.
    test::writeAudio(path(QStringLiteral("stems/Silence.wav")), stereo, test::silence());

    // This is copied after the constructor set CADRO_WORLD, so Cadro and everything it starts
    // carry the mark.
    _environment = QProcessEnvironment::systemEnvironment();
    // Prepending build/standins/bin makes programs Cadro looks up by name resolve there before the
    // system's own.
    _environment.insert(QStringLiteral("PATH"), build + QStringLiteral("/standins/bin:") + _environment.value(QStringLiteral("PATH")));
    _environment.insert(QStringLiteral("HOME"), home);
    _environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
    _environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
    _environment.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
    // No session bus: nothing is stored in a keyring, and no desktop notifications pile up.
    _environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    _environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    _environment.insert(QStringLiteral("CADRO_PREFERENCES"), path(QStringLiteral("preferences.ini")));
    _environment.insert(QStringLiteral("CADRO_PTSL_ADDRESS"), _ptsl->address());
    _environment.insert(QStringLiteral("CADRO_CMANAGER_PORT"), QString::number(_managerPort));
    _environment.insert(QStringLiteral("CADRO_CMANAGER_LOG"), path(QStringLiteral("cmanager.log")));
    _environment.insert(QStringLiteral("CADRO_OSASCRIPT_RULES"), path(QStringLiteral("osascript-rules.json")));
    _environment.insert(QStringLiteral("CADRO_OSASCRIPT_LOG"), path(QStringLiteral("osascript.log")));
    _environment.insert(QStringLiteral("CADRO_OPEN_LOG"), path(QStringLiteral("open.log")));
    _environment.insert(QStringLiteral("CADRO_OPEN_PTSL_FILE"), path(QStringLiteral("ptsl-open")));
    // A name of its own, in the world's home: a start never takes another run's Cadro for its own.
    _environment.insert(QStringLiteral("CADRO_INSTANCE"), QStringLiteral("cadro-e2e-instance-%1").arg(QCoreApplication::applicationPid()));
    // The hook name includes this process's pid, so parallel runs never share a socket; startCadro
    // connects to it, and openLink removes it for the second start.
    _environment.insert(QStringLiteral("CADRO_TEST_HOOK"), QStringLiteral("cadro-e2e-hook-%1").arg(QCoreApplication::applicationPid()));
    _environment.insert(QStringLiteral("CADRO_TIME_SCALE"), QString::number(_timeScale));
    _environment.insert(QStringLiteral("CADRO_FONT_DIR"), build + QStringLiteral("/runner/fonts"));
}

void World::startCadro()
{
    _cadro = std::make_unique<QProcess>();
    _cadro->setProgram(QStringLiteral(CADRO_BUILD_DIR) + QStringLiteral("/runner/Cadro"));
    _cadro->setProcessEnvironment(_environment);
    _cadro->setProcessChannelMode(QProcess::MergedChannels);
    // A later start adds to the log of the earlier one.
    _cadro->setStandardOutputFile(path(QStringLiteral("cadro.log")), QIODevice::Append);
    // A driver killed by a time limit takes Cadro with it.
    _cadro->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // The clock starts just before launch, so its elapsed time covers Cadro's whole start-up.
    _clock.start();
    _cadro->start();
    if (!_cadro->waitForStarted(10000))
        throw std::runtime_error("cannot start Cadro");
    // The hook connects only after the process has started; connecting earlier would find nothing
    // listening.
    _hook = std::make_unique<HookClient>(_environment.value(QStringLiteral("CADRO_TEST_HOOK")));
    _hook->connect();
}

void World::openLink(const QString &link)
{
    // The link is the only argument, and the second start must exit with code 0 within 30 seconds.
    // Otherwise it is killed, given 5 seconds to go, and an exception carries its merged output.
    QProcess second;
    second.setProgram(QStringLiteral(CADRO_BUILD_DIR) + QStringLiteral("/runner/Cadro"));
    second.setArguments({link});
    // Should the hand-off fail, the second Cadro must not take the driver's socket.
    QProcessEnvironment environment = _environment;
    environment.remove(QStringLiteral("CADRO_TEST_HOOK"));
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start();
    if (!second.waitForFinished(30000)) {
        second.kill();
        second.waitForFinished(5000);
        throw std::runtime_error("the second start of Cadro with a link did not end: " + second.readAll().toStdString());
    }
    if (second.exitStatus() != QProcess::NormalExit || second.exitCode() != 0)
        throw std::runtime_error("the second start of Cadro with a link failed: " + second.readAll().toStdString());
}

int World::quitCadro()
{
    // The quit command goes over the hook, and the loop below then polls every 200 ms. After 60
    // seconds it returns -1 and leaves Cadro running for endCadro to end.
    _hook->send(QJsonObject{{QStringLiteral("cmd"), QStringLiteral("quit")}});
    // While an import or a bounce runs, Cadro asks first.
    const QJsonObject question{{QStringLiteral("name"), QStringLiteral("quitQuestionQuit")}};
    QElapsedTimer waited;
    waited.start();
    while (!_cadro->waitForFinished(200)) {
        if (waited.elapsed() > 60000)
            return -1;
        try {
            // While Cadro shuts down the hook connection can drop, making find or send throw; that
            // is treated as Cadro being gone, and the next wait settles it.
            if (!_hook->find(question).isEmpty())
                _hook->send(QJsonObject{{QStringLiteral("cmd"), QStringLiteral("click")}, {QStringLiteral("name"), QStringLiteral("quitQuestionQuit")}});
        } catch (const std::exception &) {
            // Cadro went while it was asked.
        }
    }
    // A crash or a kill by a signal returns -1, so callers can tell it from a normal exit code.
    return _cadro->exitStatus() == QProcess::NormalExit ? _cadro->exitCode() : -1;
}

int World::waitForCadroEnd()
{
    // Gives Cadro up to 60 seconds; a timeout returns -1 without ending the process.
    if (!_cadro->waitForFinished(60000))
        return -1;
    return _cadro->exitStatus() == QProcess::NormalExit ? _cadro->exitCode() : -1;
}

int World::signalCadro(int signal)
{
    ::kill(pid_t(_cadro->processId()), signal);
    return waitForCadroEnd();
}

void World::endCadro()
{
    // Nothing is sent to Cadro when it was never started or has already exited. Otherwise it gets
    // terminate, then kill after 5 seconds, with another 5-second wait.
    if (_cadro && _cadro->state() != QProcess::NotRunning) {
        _cadro->terminate();
        if (!_cadro->waitForFinished(5000)) {
            _cadro->kill();
            _cadro->waitForFinished(5000);
        }
    }
    // The companion server and the manager live on after Cadro, as on a Mac; the stand-ins
    // follow them.
    endMarked(_mark);
    // An empty outer value means the variable was unset before the world existed, so it is unset
    // again rather than left empty.
    if (_outerWorld.isEmpty())
        qunsetenv("CADRO_WORLD");
    else
        qputenv("CADRO_WORLD", _outerWorld);
}

void World::endMarked(const QByteArray &mark)
{
    // At most 50 rounds 100 ms apart, about five seconds. Rounds 0 to 19 send SIGTERM and later
    // rounds SIGKILL, so a process that ignores SIGTERM is killed about two seconds in. Anything
    // still alive after the last round is left without an error.
    for (int round = 0; round < 50; ++round) {
        const QList<qint64> left = processesMarked(mark);
        if (left.isEmpty())
            break;
        for (const qint64 pid : left) {
            ::kill(pid_t(pid), round < 20 ? SIGTERM : SIGKILL);
            // A held process takes the end only once it goes on.
            ::kill(pid_t(pid), SIGCONT);
        }
        QThread::msleep(100);
    }
}

void World::holdCompanion()
{
    bool held = false;
    // The kill is written first in the || so every matching process is stopped, even after an
    // earlier one already set held.
    for (const qint64 pid : processesMarked(_mark)) {
        if (readText(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed() == QLatin1String("main"))
            held = ::kill(pid_t(pid), SIGSTOP) == 0 || held;
    }
    // Throws only when no matching process could be stopped, for example before Cadro has started
    // the server.
    if (!held)
        throw std::runtime_error("no companion server to hold");
}

void World::releaseCompanion()
{
    // Continues every marked "main" process; finding none is not an error.
    for (const qint64 pid : processesMarked(_mark)) {
        if (readText(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed() == QLatin1String("main"))
            ::kill(pid_t(pid), SIGCONT);
    }
}

QStringList World::programsMarked() const
{
    QStringList names;
    // Names come from /proc comm, which Linux truncates to 15 characters; a process that exits
    // between the scan and the read gives an empty name.
    for (const qint64 pid : processesMarked(_mark))
        names << readText(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed();
    return names;
}

QStringList World::stems() const
{
    QStringList files;
    // The order is fixed with Silence last; dropStems takes the last entry as the silent file.
    for (const char *name : {"Kick", "Bass", "Keys", "Guitar", "Silence"})
        files << path(QStringLiteral("stems/%1.wav").arg(QLatin1String(name)));
    return files;
}

QString World::sessionFile() const
{
    return path(QStringLiteral("Demo Song/Demo Song.ptx"));
}

QJsonObject World::ptslState() const
{
    // Each call fetches and converts the PTSL process's current state afresh, so it reflects every
    // change made up to the call.
    return toQt(_ptsl->state());
}

std::vector<QJsonObject> World::ptslRequests() const
{
    std::vector<QJsonObject> requests;
    for (const Json &request : _ptsl->requests())
        requests.push_back(toQt(request));
    return requests;
}

QJsonArray World::scriptRules() const
{
    // Rereads the file on every call; a file that is missing or not a JSON array gives an empty
    // array.
    return QJsonDocument::fromJson(readText(path(QStringLiteral("osascript-rules.json"))).toUtf8()).array();
}

void World::writeScriptRules(const QJsonArray &rules)
{
    const QString rulesPath = path(QStringLiteral("osascript-rules.json"));
    QSaveFile file(rulesPath);
    // QSaveFile writes to a temporary file and renames it on commit, so an osascript run reading
    // the rules mid-write sees the whole old or the whole new list.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(rules).toJson()) < 0 || !file.commit())
        throw std::runtime_error("cannot write " + rulesPath.toStdString());
}

void World::holdScripts(const QString &fragment)
{
    // Each run reads the rules afresh; the held rule goes first so it wins over the answers.
    QJsonArray rules = scriptRules();
    // 600000 ms is ten minutes; the rule stays until stopHoldingScripts removes it.
    rules.prepend(QJsonObject{{QStringLiteral("contains"), fragment}, {QStringLiteral("holdMs"), 600000}});
    writeScriptRules(rules);
}

void World::refuseScripts(const QString &fragment, const QString &error)
{
    QJsonArray rules = scriptRules();
    // The refusal is prepended so it wins over the answering rules, with the given text on stderr
    // and exit code 1.
    rules.prepend(QJsonObject{{QStringLiteral("contains"), fragment}, {QStringLiteral("stderr"), error}, {QStringLiteral("exit"), 1}});
    writeScriptRules(rules);
}

void World::stopRefusingScripts(const QString &fragment)
{
    QJsonArray kept;
    for (const QJsonValue &rule : scriptRules()) {
        const QJsonObject object = rule.toObject();
        // Only rules with this exact fragment and exit 1 are dropped, so the base answers stay. A
        // rule whose contains is a list reads as an empty string here and is always kept.
        if (!(object.value(QStringLiteral("contains")).toString() == fragment && object.value(QStringLiteral("exit")).toInt() == 1))
            kept.append(rule);
    }
    writeScriptRules(kept);
}

void World::stopHoldingScripts(const QString &fragment)
{
    QJsonArray kept;
    for (const QJsonValue &rule : scriptRules()) {
        const QJsonObject object = rule.toObject();
        // Drops only the hold rules for this fragment, identified by their holdMs key; refusals
        // for the same fragment stay.
        if (!(object.value(QStringLiteral("contains")).toString() == fragment && object.contains(QStringLiteral("holdMs"))))
            kept.append(rule);
    }
    writeScriptRules(kept);
}

QStringList World::osascriptScripts() const
{
    QStringList scripts;
    // Each log line is a JSON string literal; wrapping it in brackets makes a parseable array
    // whose first element is the script with its escapes decoded. A line that does not parse gives
    // an empty string.
    for (const QString &line : readText(path(QStringLiteral("osascript.log"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        scripts << QJsonDocument::fromJson("[" + line.toUtf8() + "]").array().at(0).toString();
    return scripts;
}

std::vector<QJsonObject> World::samplyRequests() const
{
    return readJsonLines(samplyLog());
}

std::vector<QJsonObject> World::analyticsEvents() const
{
    // The stand-in keeps each request's path and body; the body is the event.
    std::vector<QJsonObject> events;
    for (const QJsonObject &request : readJsonLines(path(QStringLiteral("analytics-events.jsonl"))))
        events.push_back(request.value(QStringLiteral("body")).toObject());
    // ISO 8601 in UTC with milliseconds: the texts sort as the times do.
    std::stable_sort(events.begin(), events.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QStringLiteral("timestamp")).toString() < b.value(QStringLiteral("timestamp")).toString();
    });
    return events;
}

QStringList World::analyticsEventLabels() const
{
    QStringList labels;
    for (const QJsonObject &event : analyticsEvents()) {
        const QString name = event.value(QStringLiteral("event")).toString();
        // Screen events are labelled by their screen name, so a "$screen" event with
        // "$screen_name" "Home" becomes "screen Home"; every other event keeps its name.
        labels << (name == QLatin1String("$screen")
                       ? QStringLiteral("screen ")
                             + event.value(QStringLiteral("properties")).toObject().value(QStringLiteral("$screen_name")).toString()
                       : name);
    }
    return labels;
}

QString World::cadroLog() const
{
    return readText(path(QStringLiteral("cadro.log")));
}

QString World::allLogs() const
{
    QString text;
    for (const char *name : {"cadro.log", "osascript.log", "analytics-events.jsonl", "cmanager.log", "open.log"})
        text += readText(path(QLatin1String(name))) + QLatin1Char('\n');
    for (QJsonObject request : samplyRequests()) {
        // The authorization field is removed from each samply request before it joins the dump.
        request.remove(QStringLiteral("authorization"));
        text += QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
    }
    for (const QJsonObject &request : ptslRequests())
        text += QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
    // The error output of the three simulated servers comes last.
    text += _backend->errors() + _analytics->errors() + _samply->errors();
    return text;
}

} // namespace cadro::e2e
