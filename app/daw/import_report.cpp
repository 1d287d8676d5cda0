/*
 * Collects why parts of an import failed, turns that into one card text, and puts exceptions into
 * words. ImportReport groups track names by reason in three lists, merging entries with the same
 * reason, and keeps failed step sentences once each. sentence joins them and ends with one hint
 * chosen by what failed. ImportIncomplete carries a report and StepRefused a reason; reasonInWords
 * checks the error's type in a fixed order, then falls back to its text.
 */
#include "daw/import_report.h"

#include "core/json.h"
#include "core/logging.h"
#include "daw/daw_failure_words.h"
#include "daw/services/local_server_repository.h"
#include "link/ptsl_client.h"
#include "platform/apple_script.h"
#include "platform/http_client.h"

#include <optional>

namespace cadro {

namespace {

// A card is no log: a long drop names its first tracks and counts the rest.
constexpr qsizetype namesShown = 8;

QString namesOf(const QStringList &tracks)
{
    if (tracks.size() <= namesShown)
        return tracks.join(QStringLiteral(", "));
    // With 10 tracks this shows the first 8 followed by " and 2 more".
    return tracks.mid(0, namesShown).join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(tracks.size() - namesShown);
}

QString asSentence(QString text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return text;
    // "daw timed out" becomes "Daw timed out."; an empty text stays empty and is removed by
    // sentence.
    text[0] = text[0].toUpper();
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

// The message of an error JSON a DAW answered with ("command_error_message", else its type).
std::optional<QString> refusalOf(const QString &text)
{
    const std::optional<JsonInText> found = jsonObjectIn(text);
    if (!found)
        return std::nullopt;
    // Keys are tried in order, and the first non-empty string wins: {"error":"busy","message":"no
    // session"} answers "no session".
    for (const char *key : {"command_error_message", "message", "error", "command_error_type", "error_type"}) {
        const auto it = found->json.find(key);
        if (it != found->json.end() && it->is_string() && !it->get<std::string>().empty())
            return fromStd(it->get<std::string>());
    }
    return std::nullopt;
}

} // namespace

void ImportReport::add(std::vector<Entry> &entries, const QStringList &tracks, const QString &reason)
{
    // An empty list adds no entry, so a reason without tracks never shows.
    if (tracks.isEmpty())
        return;
    for (Entry &entry : entries) {
        // Reasons must match as whole texts; names are appended in order and repeats are kept.
        if (entry.reason == reason) {
            entry.tracks += tracks;
            return;
        }
    }
    entries.push_back({tracks, reason});
}

void ImportReport::notImported(const QStringList &tracks, const QString &reason)
{
    add(_notImported, tracks, reason);
}

void ImportReport::notRenamed(const QString &wanted, const QString &actual, const QString &reason)
{
    // Wanted "Kick" left as "Audio 1" reads Kick (left as "Audio 1"); an empty actual name shows
    // only the wanted one.
    add(_notRenamed, {actual.isEmpty() ? wanted : QStringLiteral("%1 (left as \"%2\")").arg(wanted, actual)}, reason);
}

void ImportReport::notStripped(const QString &track, const QString &reason)
{
    add(_notStripped, {track}, reason);
}

void ImportReport::stepFailed(const QString &sentence)
{
    if (!_steps.contains(sentence))
        _steps.append(sentence);
}

void ImportReport::merge(const ImportReport &other)
{
    // The merge goes through add, so the other report's reasons join matching ones here rather
    // than repeating them.
    for (const Entry &entry : other._notImported)
        add(_notImported, entry.tracks, entry.reason);
    for (const Entry &entry : other._notRenamed)
        add(_notRenamed, entry.tracks, entry.reason);
    for (const Entry &entry : other._notStripped)
        add(_notStripped, entry.tracks, entry.reason);
    for (const QString &step : other._steps)
        stepFailed(step);
}

bool ImportReport::isEmpty() const
{
    return _notImported.empty() && _notRenamed.empty() && _notStripped.empty() && _steps.isEmpty();
}

QStringList ImportReport::tracksNotImported() const
{
    QStringList names;
    for (const Entry &entry : _notImported)
        names += entry.tracks;
    return names;
}

QString ImportReport::sentence() const
{
    QStringList parts;
    for (const Entry &entry : _notImported)
        parts << QStringLiteral("Not imported: %1.").arg(namesOf(entry.tracks)) << asSentence(entry.reason);
    for (const Entry &entry : _notRenamed)
        parts << QStringLiteral("Not renamed: %1.").arg(namesOf(entry.tracks)) << asSentence(entry.reason);
    for (const Entry &entry : _notStripped)
        parts << QStringLiteral("Silence not stripped: %1.").arg(namesOf(entry.tracks)) << asSentence(entry.reason);
    for (const QString &step : _steps)
        parts << asSentence(step);
    // Only one hint is added: missing tracks first, then unstripped silence or failed steps, then
    // renames.
    if (!_notImported.empty())
        parts << QStringLiteral("Import again to add the missing tracks; the ones that landed are not imported twice.");
    else if (!_notStripped.empty() || !_steps.isEmpty())
        parts << QStringLiteral("Import again to try once more; no track is imported twice.");
    else if (!_notRenamed.empty())
        parts << QStringLiteral("Rename them in the session.");
    // Blank reasons give empty parts; removing them keeps double spaces out of the join.
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

ImportIncomplete::ImportIncomplete(ImportReport report, const QString &technical)
    : std::runtime_error(technical.toStdString())
    , _report(std::move(report))
{
}

StepRefused::StepRefused(const QString &technical, QString reason)
    : std::runtime_error(technical.toStdString())
    , _reason(std::move(reason))
{
}

QString reasonInWords(const std::exception &error, const QString &dawName, const QString &step)
{
    // Typed errors are checked before the text, so their own words win over their technical
    // message.
    if (const auto *incomplete = dynamic_cast<const ImportIncomplete *>(&error))
        return incomplete->report().sentence();
    if (const auto *refused = dynamic_cast<const StepRefused *>(&error))
        return QStringLiteral("%1 refused %2: %3").arg(dawName, step, refused->reason());
    // It may still be at work: what it did meanwhile only the session shows.
    if (dynamic_cast<const PtslDeadlineExceeded *>(&error))
        return what(error) + QStringLiteral("; it may still finish, so look at the session before you try again");
    if (dynamic_cast<const PtslTransportError *>(&error))
        return QStringLiteral("%1 did not answer").arg(dawName);
    if (const auto *script = dynamic_cast<const ScriptTimedOut *>(&error))
        return QStringLiteral("%1 did not answer in %2 s").arg(dawName).arg(script->seconds());
    if (companionDidNotAnswer(error))
        return QStringLiteral("the companion server did not answer");
    // A receive timeout reads as slowness only after the companion check has not matched.
    if (const auto *http = dynamic_cast<const HttpError *>(&error); http && http->kind() == HttpError::Kind::ReceiveTimeout)
        return QStringLiteral("the companion server did not answer in time");
    const QString text = what(error).trimmed();
    // AppleScript's "Not authorized to send Apple events": the user has to allow it once.
    if (text.contains(QLatin1String("-1743")))
        return QStringLiteral("Cadro is not allowed to control %1; allow it under System Settings > Privacy & Security > "
                              "Automation")
            .arg(dawName);
    if (const auto *http = dynamic_cast<const HttpError *>(&error); http && http->kind() == HttpError::Kind::BadResponse) {
        // A refusal JSON in the body comes first, then the trimmed body; an empty body with status
        // 500 gives "it answered 500".
        const QString reason = refusalOf(QString::fromUtf8(http->body())).value_or(QString::fromUtf8(http->body()).trimmed());
        return QStringLiteral("%1 refused %2: %3")
            .arg(dawName, step, reason.isEmpty() ? QStringLiteral("it answered %1").arg(http->status()) : reason);
    }
    // A plain error whose text holds an error JSON also reads as a refusal.
    if (const std::optional<QString> refusal = refusalOf(text))
        return QStringLiteral("%1 refused %2: %3").arg(dawName, step, *refusal);
    // The last fallback names the step and the raw text, not the DAW.
    return QStringLiteral("%1 failed: %2").arg(step, text);
}

} // namespace cadro
