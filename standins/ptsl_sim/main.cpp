// A stand-in for Pro Tools' scripting service: serves the one PTSL method over plaintext
// gRPC from an in-memory session, logs every request and can be told to fail or stall.
#include "sim_session.h"

#include "ptsl.grpc.pb.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

#include <sys/prctl.h>

using namespace ptsl_sim;

namespace {

// Rules from the command line, each keyed by command number. A once-queue is used front first, one
// entry per matching call, and goes before its every-call map; an empty path turns its file off,
// with the log then going to standard output.
struct Options
{
    std::map<int, std::deque<std::string>> failOnce;
    std::map<int, std::string> failAlways;
    std::map<int, int> delayMs;
    std::map<int, std::deque<int>> delayOnceMs;
    std::map<int, std::string> replies;
    QString logPath;
    QString statePath;
    QString openPath;
};

// Serves every request from one SimSession behind a single mutex, so calls from gRPC's worker
// threads run one at a time; only the injected delay is spent unlocked.
class Service final : public ptsl::PTSL::Service
{
public:
    Service(Options options, const Json &initial)
        : _options(std::move(options))
        , _session(initial)
    {
        // Saving here makes the state file hold the initial session before any request arrives.
        writeState();
    }

    // Always returns gRPC OK: a command's failure travels in the reply header's status and its
    // error JSON, not as a transport error. Each call is logged and its delay chosen under the
    // lock, then it sleeps unlocked, relocks, takes any pending open request, and injects a
    // failure or runs the command.
    grpc::Status SendGrpcRequest(grpc::ServerContext *, const ptsl::Request *request, ptsl::Response *response) override
    {
        const int command = request->header().command();
        // Absent header or body fields stay nullopt, so the log shows null and the session sees a
        // missing id rather than an empty one.
        std::optional<std::string> sessionId;
        if (request->header().has_sessionid())
            sessionId = request->header().sessionid();
        std::optional<std::string> body;
        if (request->has_requestbodyjson())
            body = request->requestbodyjson();

        int delay = 0;
        {
            std::lock_guard lock(_mutex);
            log(Json{{"command", command},
                     {"command_name", commandName(command)},
                     {"version", request->header().version()},
                     {"session_id", sessionId ? Json(*sessionId) : Json(nullptr)},
                     {"body", body ? Json(*body) : Json(nullptr)}});
            // A --delay-once queue goes before --delay, which applies once the queue is empty:
            // with --delay-once 3=500 and --delay 3=100, the first GetTrackList waits 500 ms and
            // each later one 100 ms.
            if (auto once = _options.delayOnceMs.find(command); once != _options.delayOnceMs.end() && !once->second.empty()) {
                delay = once->second.front();
                once->second.pop_front();
            } else if (auto it = _options.delayMs.find(command); it != _options.delayMs.end()) {
                delay = it->second;
            }
        }
        if (delay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));

        std::lock_guard lock(_mutex);
        // Done before failure injection and the command, so even a call made to fail consumes the
        // request, and the command runs on the newly opened session.
        takeOpenRequest();
        response->mutable_header()->set_command(request->header().command());
        response->mutable_header()->set_version(request->header().version());
        std::optional<std::string> injected;
        // A --fail-once queue goes before --fail. With --fail-once 3= and --fail-once 3=E, the
        // first GetTrackList passes, the second fails with E, and later ones fail only under a
        // --fail rule.
        if (auto it = _options.failOnce.find(command); it != _options.failOnce.end() && !it->second.empty()) {
            // An empty rule lets its call through, so later rules reach later calls.
            if (!it->second.front().empty())
                injected = it->second.front();
            it->second.pop_front();
        } else if (auto always = _options.failAlways.find(command); always != _options.failAlways.end()) {
            injected = always->second;
        }
        auto replaced = _options.replies.find(command);
        if (injected) {
            // A --reply rule gives the failed reply a body too, for clients that must ignore it.
            response->mutable_header()->set_status(ptsl::Failed);
            response->set_responseerrorjson(*injected);
            if (replaced != _options.replies.end())
                response->set_responsebodyjson(replaced->second);
            // Returns before writeState and without touching the session, so an injected failure
            // leaves the session and the state file unchanged.
            return grpc::Status::OK;
        }

        // handle sets exactly one of body and error, so *reply.body is present on the success
        // branch.
        const SimReply reply = _session.handle(command, sessionId, body);
        if (reply.error) {
            response->mutable_header()->set_status(ptsl::Failed);
            response->set_responseerrorjson(*reply.error);
        } else {
            response->mutable_header()->set_status(ptsl::Completed);
            response->set_responsebodyjson(replaced != _options.replies.end() ? replaced->second : *reply.body);
        }
        // Saved after every handled command, failed ones too, since a command may change the
        // session before it fails.
        writeState();
        return grpc::Status::OK;
    }

private:
    // The log file is opened in append mode and closed again on every call, so each line is
    // written out before the reply is sent; if it cannot be opened, the line is dropped.
    void log(const Json &line)
    {
        const std::string text = line.dump() + "\n";
        if (_options.logPath.isEmpty()) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fflush(stdout);
            return;
        }
        QFile file(_options.logPath);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(text.data(), static_cast<qint64>(text.size()));
    }

    // A session file someone asked Pro Tools to open (the `open` stand-in writes its path here).
    void takeOpenRequest()
    {
        // The file is removed once read, so each written path is opened only once; an empty or
        // blank file is just consumed.
        if (_options.openPath.isEmpty())
            return;
        QFile file(_options.openPath);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QString path = QString::fromUtf8(file.readAll()).trimmed();
        file.close();
        file.remove();
        // A path that cannot be opened is only reported on standard error; the request goes on
        // against the current session.
        if (!path.isEmpty() && !_session.openFile(path.toStdString()))
            std::cerr << "ptsl_sim: cannot open " << path.toStdString() << "\n";
    }

    // QSaveFile writes to a temporary file and renames it on commit, so a reader never sees a
    // half-written state file.
    void writeState()
    {
        if (_options.statePath.isEmpty())
            return;
        QSaveFile file(_options.statePath);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray::fromStdString(_session.state().dump(2)));
            file.commit();
        }
    }

    std::mutex _mutex;
    Options _options;
    SimSession _session;
};

/** "COMMAND=VALUE" with COMMAND a number or a name. */
bool splitRule(const QString &rule, int *command, QString *value)
{
    // eq <= 0 rejects a rule with no '=' (-1) or an empty command (0); the value may be empty, as
    // --fail-once uses. "GetTrackList=500" gives command 3 and value "500"; "Nope=1" and "-1=x"
    // fail because the command is below zero.
    const int eq = rule.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    *command = commandNumber(rule.left(eq));
    *value = rule.mid(eq + 1);
    return *command >= 0;
}

[[noreturn]] void usageError(const QString &message)
{
    std::cerr << "ptsl_sim: " << message.toStdString() << "\n";
    std::exit(2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in for the Pro Tools scripting service."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("listen"), QStringLiteral("Address to serve on."), QStringLiteral("host:port"),
         QStringLiteral("127.0.0.1:31416")},
        {QStringLiteral("session"), QStringLiteral("Initial session (JSON file)."), QStringLiteral("file")},
        {QStringLiteral("log"), QStringLiteral("Append one JSON line per request here (default: stdout)."),
         QStringLiteral("file")},
        {QStringLiteral("state"), QStringLiteral("Rewrite the session state here after every request."),
         QStringLiteral("file")},
        {QStringLiteral("fail"), QStringLiteral("Answer every COMMAND with this error JSON."),
         QStringLiteral("command=json")},
        {QStringLiteral("fail-once"), QStringLiteral("Answer the next COMMAND with this error JSON; repeatable, in order; an empty JSON lets that call pass."),
         QStringLiteral("command=json")},
        {QStringLiteral("delay"), QStringLiteral("Hold every reply to COMMAND this many milliseconds."),
         QStringLiteral("command=ms")},
        {QStringLiteral("delay-once"),
         QStringLiteral("Hold the next reply to COMMAND this many milliseconds; repeatable, in order; before --delay."),
         QStringLiteral("command=ms")},
        {QStringLiteral("reply"), QStringLiteral("Answer a successful COMMAND with this body text instead."),
         QStringLiteral("command=text")},
        {QStringLiteral("open-file"),
         QStringLiteral("A session file path written here is opened before the next request, as Pro Tools opens a file it is handed."),
         QStringLiteral("file")},
        {QStringLiteral("process-name"),
         QStringLiteral("Run under this process name, as pgrep sees it (at most 15 bytes), e.g. \"Pro Tools\"."),
         QStringLiteral("name")},
    });
    parser.process(app);

    // Set before the server's threads start, so they carry it too.
    if (parser.isSet(QStringLiteral("process-name"))) {
        // The kernel keeps a task name of at most 16 bytes including its terminating NUL, so the
        // limit is counted in UTF-8 bytes, not characters.
        const QByteArray name = parser.value(QStringLiteral("process-name")).toUtf8();
        if (name.isEmpty() || name.size() > 15)
            usageError(QStringLiteral("--process-name takes 1 to 15 bytes"));
        if (prctl(PR_SET_NAME, name.constData(), 0, 0, 0) != 0)
            usageError(QStringLiteral("cannot set the process name"));
    }

    Options options;
    options.logPath = parser.value(QStringLiteral("log"));
    options.statePath = parser.value(QStringLiteral("state"));
    options.openPath = parser.value(QStringLiteral("open-file"));
    int command = 0;
    QString value;
    for (const QString &rule : parser.values(QStringLiteral("fail"))) {
        if (!splitRule(rule, &command, &value))
            usageError(QStringLiteral("bad --fail rule: ") + rule);
        // A later --fail for the same command replaces an earlier one, while --fail-once below
        // appends in order.
        options.failAlways[command] = value.toStdString();
    }
    for (const QString &rule : parser.values(QStringLiteral("fail-once"))) {
        if (!splitRule(rule, &command, &value))
            usageError(QStringLiteral("bad --fail-once rule: ") + rule);
        options.failOnce[command].push_back(value.toStdString());
    }
    for (const QString &rule : parser.values(QStringLiteral("delay"))) {
        bool ok = false;
        // toInt yields 0 and clears ok on text such as "10ms", so both checks are needed: ok
        // catches non-numbers, the sign check rejects negative delays.
        if (!splitRule(rule, &command, &value) || value.toInt(&ok) < 0 || !ok)
            usageError(QStringLiteral("bad --delay rule: ") + rule);
        options.delayMs[command] = value.toInt();
    }
    for (const QString &rule : parser.values(QStringLiteral("delay-once"))) {
        bool ok = false;
        if (!splitRule(rule, &command, &value) || value.toInt(&ok) < 0 || !ok)
            usageError(QStringLiteral("bad --delay-once rule: ") + rule);
        options.delayOnceMs[command].push_back(value.toInt());
    }
    for (const QString &rule : parser.values(QStringLiteral("reply"))) {
        if (!splitRule(rule, &command, &value))
            usageError(QStringLiteral("bad --reply rule: ") + rule);
        options.replies[command] = value.toStdString();
    }

    // Without --session the empty object makes normalisedSession fill every key with its default.
    Json initial = Json::object();
    if (parser.isSet(QStringLiteral("session"))) {
        QFile file(parser.value(QStringLiteral("session")));
        if (!file.open(QIODevice::ReadOnly))
            usageError(QStringLiteral("cannot read ") + file.fileName());
        // Parsing with exceptions off yields a discarded value on malformed text, which is not an
        // object and so is caught below.
        initial = Json::parse(file.readAll().toStdString(), nullptr, false);
        if (!initial.is_object())
            usageError(file.fileName() + QStringLiteral(" is not a JSON object"));
    }

    // Declared before the server, so it is destroyed after it; the server holds it by pointer.
    Service service(std::move(options), initial);
    const std::string address = parser.value(QStringLiteral("listen")).toStdString();
    grpc::ServerBuilder builder;
    int boundPort = 0;
    // gRPC shares a port with any other server on it by default; a second stand-in must fail instead.
    builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
    // BuildAndStart fills boundPort with the port actually bound, or leaves it 0 when binding
    // fails.
    builder.AddListeningPort(address, grpc::InsecureServerCredentials(), &boundPort);
    builder.RegisterService(&service);
    std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
    if (!server || boundPort == 0) {
        std::cerr << "ptsl_sim: cannot listen on " << address << "\n";
        return 1;
    }
    // Tests wait for this line on standard error before they connect; with port 0 it tells the port taken.
    std::cerr << "ptsl_sim listening on " << address.substr(0, address.rfind(':')) << ':' << boundPort << std::endl;
    server->Wait();
    return 0;
}
