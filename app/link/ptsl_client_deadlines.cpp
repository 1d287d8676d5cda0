// What a call of the PtslClient may wait for Pro Tools, and the failures it reads as a producer would.
#include "link/ptsl_client.h"

#include "core/async.h"
#include "link/ptsl_channel.h"

#include <algorithm>

namespace cadro {

using namespace std::chrono_literals;

namespace {

// The deadlines before the limit scale; see deadlineOf.
constexpr std::chrono::milliseconds kQuickDeadline = 30s;
constexpr std::chrono::milliseconds kSessionDeadline = 3min;
constexpr std::chrono::milliseconds kImportDeadline = 60s;
constexpr std::chrono::milliseconds kImportDeadlinePerFile = 20s;
constexpr std::chrono::milliseconds kBounceMargin = 2min;
constexpr std::chrono::milliseconds kBounceOfUnknownLength = 3h;
// This is the lowest session rate. Dividing a sample count by it gives the longest play time that
// count can mean.
constexpr qint64 kLowestSessionRate = 44100;

std::string didNotAnswer(std::chrono::milliseconds deadline)
{
    return QStringLiteral("Pro Tools did not answer in %1 s").arg(wholeSeconds(deadline)).toStdString();
}

} // namespace

// The protected constructor takes the message as the whole what() text, so no "gRPC error" prefix
// is added.
PtslDeadlineExceeded::PtslDeadlineExceeded(std::chrono::milliseconds deadline)
    : PtslTransportError(grpcDeadlineExceeded, didNotAnswer(deadline))
    , _deadline(deadline)
{
}

// what() keeps the caller's text unchanged, while refusal() is parsed separately from errorJson.
PtslRefusal::PtslRefusal(const QString &text, const QString &errorJson)
    : std::runtime_error(text.toStdString())
    , _refusal(ptslRefusalMessage(errorJson))
{
}

QString ptslRefusalMessage(const QString &errorJson)
{
    // The parse is done without exceptions, so malformed text yields a discarded value that is not
    // an object. In that case the trimmed text itself is returned.
    return ptslRefusalMessage(Json::parse(errorJson.toStdString(), nullptr, false), errorJson);
}

QString ptslRefusalMessage(const Json &error, const QString &errorJson)
{
    if (error.is_object()) {
        // The message key is checked before the type key, and a key that is missing, not a string,
        // or blank once trimmed is skipped. For example, {"command_error_message":"
        // ","command_error_type":"X"} gives "X".
        for (const char *key : {"command_error_message", "command_error_type"}) {
            const auto it = error.find(key);
            if (it != error.end() && it->is_string() && !QString::fromStdString(it->get<std::string>()).trimmed().isEmpty())
                return QString::fromStdString(it->get<std::string>()).trimmed();
        }
    }
    return errorJson.trimmed();
}

std::chrono::milliseconds PtslClient::deadlineOf(Command command, const Json *body)
{
    switch (command) {
    case OpenSession:
    case CloseSession:
        // Loading plug-ins, or saving a large session, takes its time.
        return kSessionDeadline;
    case Import: {
        // Copying or converting each file.
        qint64 files = 0;
        // A missing or ill-shaped body, audio_data or file_list counts as zero files, which leaves
        // only the 60 s base.
        if (body && body->is_object()) {
            const Json data = body->value("audio_data", Json::object());
            const Json list = data.is_object() ? data.value("file_list", Json::array()) : Json::array();
            files = list.is_array() ? qint64(list.size()) : 0;
        }
        // For example, three files give 60 s + 3 × 20 s = 120 s.
        return kImportDeadline + kImportDeadlinePerFile * files;
    }
    case ExportMix:
        // No length is read from the body, so this is always the three-hour unknown-length limit.
        // A caller that wants a tighter limit passes its own deadline to _send.
        return bounceDeadline(std::nullopt);
    default:
        return kQuickDeadline;
    }
}

std::chrono::milliseconds PtslClient::bounceDeadline(std::optional<std::chrono::milliseconds> length)
{
    if (!length)
        return kBounceOfUnknownLength;
    // A negative length counts as zero, so the shortest result is the two-minute margin. For
    // example, 60 s played gives 60 + 30 + 120 = 210 s.
    const std::chrono::milliseconds played = std::max(*length, 0ms);
    return played + played / 2 + kBounceMargin;
}

std::optional<std::chrono::milliseconds> PtslClient::selectionLength(const Json &selection)
{
    if (!selection.is_object())
        return std::nullopt;
    const auto samples = [&selection](const char *key) -> std::optional<qint64> {
        const auto it = selection.find(key);
        if (it == selection.end())
            return std::nullopt;
        // Integers are taken as they are, and strings are trimmed and parsed as whole numbers. Any
        // other type, such as a float or a boolean, makes the selection unreadable.
        if (it->is_number_integer())
            return it->get<qint64>();
        if (!it->is_string())
            return std::nullopt;
        bool number = false;
        const qint64 value = QString::fromStdString(it->get<std::string>()).trimmed().toLongLong(&number);
        return number ? std::optional<qint64>(value) : std::nullopt;
    };
    const std::optional<qint64> in = samples("in_time");
    const std::optional<qint64> out = samples("out_time");
    if (!in || !out)
        return std::nullopt;
    // A reversed selection clamps to zero frames. For example, in 0 and out 441000 give 441000 ×
    // 1000 / 44100 + 1 = 10001 ms; the + 1 makes up for the truncating division and keeps the
    // result above zero.
    const qint64 frames = std::max<qint64>(0, *out - *in);
    return std::chrono::milliseconds(frames * 1000 / kLowestSessionRate + 1);
}

} // namespace cadro
