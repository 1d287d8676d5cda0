// Reading the companion's recognition of a file, and the naming rules applied to it.

#include "flows/import/recognition_answer.h"

#include "core/import/naming_repetition.h"
#include "core/string_functions.h"
#include "platform/http_client.h"

#include <algorithm>
#include <stdexcept>

namespace cadro {

namespace {

// The key must hold a list whose first element is text. An empty list, or a first element that is
// not text, throws with the key named.
QString firstTextOfList(const Json &answer, const char *key)
{
    const Json &list = requireArray(answer, key);
    if (list.empty())
        throw std::runtime_error(std::string("\"") + key + "\" is empty");
    if (!list[0].is_string())
        throw std::runtime_error(std::string("\"") + key + "\" does not start with a text");
    return fromStd(list[0].get<std::string>());
}

} // namespace

std::optional<QString> refusedBecause(const std::exception &error)
{
    // Only an HttpError of kind BadResponse with a status from 400 to 499 counts as a refusal. Any
    // other exception, or a 5xx, gives nothing, so the file is asked about again.
    const auto *http = dynamic_cast<const HttpError *>(&error);
    if (!http || http->kind() != HttpError::Kind::BadResponse || http->status() < 400 || http->status() > 499)
        return std::nullopt;
    // 415 or 422 gives "not an audio file"; another 4xx, such as 404, gives "cannot be read".
    if (http->status() == 415 || http->status() == 422)
        return QString::fromLatin1(notAnAudioFile);
    return QString::fromLatin1(cannotBeRead);
}

RecognisedFile readRecognition(const Json &answer, const FileRef &file)
{
    RecognisedFile out;
    // A corrupted answer returns at once, without reading info, instrument or name.
    if (readBool(answer, "corrupted")) {
        out.corrupted = true;
        return out;
    }
    const auto info = answer.find("info");
    if (info == answer.end() || !info->is_object())
        throw std::runtime_error("\"info\" is not an object");
    out.info = *info;
    const Json &instruments = requireArray(answer, "instrument");
    if (instruments.empty())
        throw std::runtime_error("\"instrument\" is empty");
    // A null first instrument means nothing was recognised: the track keeps the file's name, and
    // both the instrument and the category are "others".
    if (instruments[0].is_null()) {
        out.name = file->name;
        out.instrument = out.category = QStringLiteral("others");
        return out;
    }
    // These are lowered because the recognition compares them with lowered type ids and class
    // names.
    out.instrument = firstTextOfList(answer, "instrument").toLower();
    out.category = firstTextOfList(answer, "category").toLower();
    const auto name = answer.find("name");
    if (name == answer.end() || !name->is_string())
        throw std::runtime_error("\"name\" is not a text");
    out.name = fromStd(name->get<std::string>());
    return out;
}

bool customTypeFits(const InstrumentType &type, const QStringList &fileWords)
{
    // For example, type "Bass Synth" fits file words "deep bassline synth1", since "bassline"
    // contains "bass" and "synth1" contains "synth". A type name that splits into no words fits
    // every file.
    const QStringList words = splitWords(type.name.toLower());
    return std::all_of(words.begin(), words.end(), [&](const QString &word) {
        return std::any_of(fileWords.begin(), fileWords.end(), [&](const QString &f) { return f.contains(word); });
    });
}

QString casedByNamingStyle(const QString &name, const StoredChoice<NamingStyle> &style)
{
    // With no stored choice, the name is left as it is.
    if (!style.value())
        return name;
    switch (*style.value()) {
    case NamingStyle::titleCasing:
        return titleCase(name);
    case NamingStyle::uppercase:
        return name.toUpper();
    case NamingStyle::capitalize:
        // Only the first letter goes up: "kick DRUM" becomes "kick DRUM" with a capital K, that is
        // "Kick DRUM". An empty name is returned as is.
        return name.isEmpty() ? name : name.left(1).toUpper() + name.mid(1);
    case NamingStyle::lowercase:
        return name.toLower();
    }
    // Reached only for a style value outside the cases above.
    return name;
}

} // namespace cadro
