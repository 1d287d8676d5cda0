/*
 * Turns exceptions from DAW work into a sentence for the screen. Known exception types are tested
 * one after another, and the first match decides the text. An unknown text is kept, except that an
 * embedded Pro Tools error JSON, found by jsonObjectIn, is spliced out and replaced by its
 * message.
 */
#include "daw/daw_failure_words.h"

#include "core/json.h"
#include "core/logging.h"
#include "daw/services/local_server_repository.h"
#include "link/ptsl_client.h"
#include "platform/apple_script.h"
#include "platform/http_client.h"

namespace cadro {

std::optional<JsonInText> jsonObjectIn(const QString &text)
{
    // Both ends are searched separately, so there is no match when either brace is missing or the
    // last "}" stands before the first "{". In "Import failed: {…}" the span starts at index 15.
    const qsizetype open = text.indexOf(QLatin1Char('{'));
    const qsizetype close = text.lastIndexOf(QLatin1Char('}'));
    if (open < 0 || close < open)
        return std::nullopt;
    // Parsing runs with exceptions off, so text that is not valid JSON comes back as a value that
    // is not an object and gives no result.
    Json json = Json::parse(toStd(text.mid(open, close - open + 1)), nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    return JsonInText{std::move(json), open, close - open + 1};
}

QString withRefusalsInWords(const QString &text)
{
    // Pro Tools' error JSON is one object.
    const std::optional<JsonInText> found = jsonObjectIn(text);
    // Only an object carrying at least one of the two error keys counts as a Pro Tools error; any
    // other JSON leaves the text as it is.
    if (!found || (!found->json.contains("command_error_message") && !found->json.contains("command_error_type")))
        return text;
    // The text before and after the object is kept around the message.
    return text.left(found->from) + ptslRefusalMessage(found->json, text.mid(found->from, found->length))
           + text.mid(found->from + found->length);
}

QString dawFailureInWords(const std::exception &error, Daw daw)
{
    const QString name = dawName(daw);
    // These checks run in order and the first type that matches wins, so the Pro Tools types are
    // tested before the generic companion and HTTP cases.
    if (dynamic_cast<const PtslDeadlineExceeded *>(&error))
        return what(error) + QStringLiteral(". Check that Pro Tools is not waiting on a dialog, then try again.");
    if (dynamic_cast<const PtslTransportError *>(&error))
        return QStringLiteral("Pro Tools is not answering. Check that Pro Tools is open with a session, then try again.");
    if (const auto *refused = dynamic_cast<const PtslRefusal *>(&error))
        return QStringLiteral("Pro Tools refused: %1").arg(refused->refusal());
    if (const auto *script = dynamic_cast<const ScriptTimedOut *>(&error))
        return QStringLiteral("%1 did not answer in %2 s. Check that %1 is not waiting on a dialog, then try again.")
            .arg(name)
            .arg(script->seconds());
    if (companionDidNotAnswer(error))
        return QStringLiteral("The companion server is not answering. Cadro starts it again by itself; try again once it is back.");
    if (const auto *http = dynamic_cast<const HttpError *>(&error); http && http->kind() == HttpError::Kind::ReceiveTimeout)
        return QStringLiteral("The companion server did not answer in time. Check that %1 is not waiting on a dialog, then try again.")
            .arg(name);
    const QString text = what(error).trimmed();
    // AppleScript's "Not authorized to send Apple events": the user has to allow it once.
    if (text.contains(QLatin1String("-1743")))
        return QStringLiteral("Cadro is not allowed to control %1; allow it under System Settings > Privacy & Security > "
                              "Automation, then try again.")
            .arg(name);
    return withRefusalsInWords(text);
}

} // namespace cadro
