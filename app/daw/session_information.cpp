/*
 * Reads the open session's name, path, sample rate and bit depth over a scripting connection and
 * stores them in the session state, and probes with pgrep which DAWs are running.
 * getProToolsSessionInfo does not throw; it answers an empty object on failure.
 * storeProToolsSessionInfo throws on that empty object, and that throw is what drives the retry
 * loop in setSession. The running-DAW probes write their results into UtilityStates, and the
 * overloads without a container use appContainer().
 */
#include "daw/session_information.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/logging.h"
#include "daw/focus_cadro.h"
#include "daw/pro_tools/pro_tools_outputs.h"
#include "link/ptsl_client.h"
#include "link/session_format_codec.h"
#include "platform/platform.h"
#include "platform/process_runner.h"
#include "state/providers.h"

#include <chrono>
#include <optional>
#include <stdexcept>

namespace cadro {

namespace {

using namespace std::chrono_literals;

const QString proToolsProcess = QStringLiteral("Pro Tools");
const QString logicProcess = QStringLiteral("Logic Pro");

int formatValue(const Json &info, const char *key, std::optional<int> (*fromCode)(const QString &))
{
    // A missing key or a non-string value throws in at or get. A code that fromCode cannot map
    // throws too, so getProToolsSessionInfo drops the whole read.
    const QString code = fromStd(info.at(key).get<std::string>());
    const std::optional<int> value = fromCode(code);
    if (!value)
        throw std::runtime_error(("Cannot read a number from \"" + code + "\"").toStdString());
    return *value;
}

int sessionInfoInteger(const Json &info, const char *key)
{
    const auto it = info.find(key);
    if (it == info.end() || !it->is_number_integer())
        throw std::runtime_error(std::string("The session information has no number \"") + key + "\"");
    return it->get<int>();
}

struct SessionValues
{
    QString name;
    QString path;
    int sampleRate = 0;
    int bitDepth = 0;
};

SessionValues sessionValuesOf(const Json &info)
{
    return {sessionInfoText(info, "session_name"), sessionInfoText(info, "session_path"),
            sessionInfoInteger(info, "sample_rate"), sessionInfoInteger(info, "bit_depth")};
}

} // namespace

QString sessionInfoText(const Json &info, const char *key)
{
    const auto it = info.find(key);
    if (it == info.end() || !it->is_string())
        throw std::runtime_error(std::string("The session information has no text \"") + key + "\"");
    return fromStd(it->get<std::string>());
}

void storeProToolsSessionInfo(SessionInfoNotifier &session, const Json &info)
{
    const SessionValues values = sessionValuesOf(info);
    session.setSessionName(values.name);
    session.setSessionPath(values.path);
    session.setSessionSampleRate(values.sampleRate);
    session.setSessionBitDepth(values.bitDepth);
}

QCoro::Task<Json> getProToolsSessionInfo()
{
    PtslClient client;
    Json answer = Json::object();
    try {
        co_await client.connect();
        const Json info = co_await client.getSessionInfo();
        Json read;
        // Name and path are copied as they came, and only rate and depth are translated from
        // codes. Any throw leaves `answer` as the empty object.
        read["session_name"] = info.at("session_name");
        read["session_path"] = info.at("session_path");
        read["sample_rate"] = formatValue(info, "sample_rate", sampleRateFromCode);
        read["bit_depth"] = formatValue(info, "bit_depth", bitDepthFromCode);
        answer = std::move(read);
    } catch (const std::exception &error) {
        qCWarning(lcDaw).noquote() << "Error getting Pro Tools session info:" << what(error);
    }
    // Each read has a connection of its own; none may stay open behind it.
    co_await client.close();
    co_return answer;
}

QCoro::Task<> setSession(ScreenContext context, bool getOuts)
{
    co_await setSession(appContainer(), std::move(context), getOuts);
}

QCoro::Task<> setSession(AppContainer &container, ScreenContext context, bool getOuts)
{
    SessionInfoNotifier &session = container.read(sessionInfoProvider);
    session.setLoading(true);
    for (;;) {
        try {
            storeProToolsSessionInfo(session, co_await getProToolsSessionInfo());
            break;
        } catch (const std::exception &error) {
            qCInfo(lcDaw).noquote() << "Pro Tools session not read, trying again:" << what(error);
        }
        // The wait comes before the mounted check, so a failed read costs 2 s even when the screen
        // is already gone; while the screen stays mounted the loop never gives up.
        co_await delay(2s);
        // Nobody is left to wait for a session once the screen that asked is gone.
        if (!context.mounted()) {
            session.setLoading(false);
            co_return;
        }
    }
    session.setLoading(false);

    if (getOuts) {
        // The outputs and focusCadro are reached only after a successful read; the early return
        // above skips both.
        co_await getOutputs(container, context);
        co_await focusCadro();
    }
}

QCoro::Task<QString> processesNamed(QString name)
{
    const ProcessResult result
        = co_await platform().processRunner().run(commandRequest(QStringLiteral("pgrep"), {std::move(name)}));
    co_return result.standardOutput;
}

QCoro::Task<std::optional<RunningDaws>> getRunningDaw()
{
    co_return co_await getRunningDaw(appContainer());
}

QCoro::Task<std::optional<RunningDaws>> getRunningDaw(AppContainer &container)
{
    bool proTools = false;
    bool logic = false;
    try {
        // The probes run one after the other: if the first throws, the second never runs and
        // nothing is stored.
        proTools = !(co_await processesNamed(proToolsProcess)).isEmpty();
        logic = !(co_await processesNamed(logicProcess)).isEmpty();
    } catch (const std::exception &error) {
        qCWarning(lcDaw).noquote() << "Error checking the running DAW:" << what(error);
        co_return std::nullopt;
    }
    const RunningDaws running = proTools && logic ? RunningDaws::Both
                                : proTools        ? RunningDaws::ProTools
                                : logic           ? RunningDaws::Logic
                                                  : RunningDaws::None;
    // Stored only when both probes ran, RunningDaws::None included, which overwrites any earlier
    // value.
    container.read(utilityStatesProvider).setRunningDaw(running);
    co_return running;
}

QCoro::Task<bool> proToolsRunning()
{
    co_return co_await proToolsRunning(appContainer());
}

QCoro::Task<bool> proToolsRunning(AppContainer &container)
{
    QString output;
    try {
        output = co_await processesNamed(proToolsProcess);
    } catch (const std::exception &error) {
        qCWarning(lcDaw).noquote() << "Error checking Pro Tools process:" << what(error);
        co_return false;
    }
    qCInfo(lcDaw).noquote() << "Pro Tools is running: " + output;
    if (output.isEmpty())
        co_return false;
    container.read(utilityStatesProvider).isProToolsRunning = true;
    co_return true;
}

} // namespace cadro
