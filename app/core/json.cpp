/*
 * Typed readers over a parsed JSON object, all built on one lookup. present() checks that the
 * container is an object and treats an absent or null key as no value. Each reader then returns
 * its fallback or checks the found value's kind, and a wrong kind goes through typeError as a
 * JsonTypeError naming the key, the expected kind and the found type. The rest converts between
 * QString and JSON text.
 */
#include "core/json.h"

#include <QByteArray>

namespace cadro {

namespace {

// Never returns; the message reads, for example, JSON key "gain": expected number, found string.
[[noreturn]] void typeError(const char *key, const char *expected, const Json &value)
{
    throw JsonTypeError(std::string("JSON key \"") + key + "\": expected " + expected + ", found "
                        + value.type_name());
}

// An explicit null counts the same as an absent key, so both give nullptr; a container that is not
// an object throws instead.
const Json *present(const Json &map, const char *key)
{
    if (!map.is_object())
        throw JsonTypeError(std::string("expected a JSON object, found ") + map.type_name());
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return nullptr;
    return &*it;
}

} // namespace

Json optionalText(const std::optional<QString> &text)
{
    return text ? Json(text->toStdString()) : Json(nullptr);
}

QString jsonText(const Json &value)
{
    return QString::fromStdString(value.dump());
}

Json parseJson(const QString &text)
{
    return Json::parse(text.toStdString());
}

Json parseJson(const QByteArray &text)
{
    // Parses the raw bytes directly, with no QString round trip; malformed input throws the
    // library's parse error.
    return Json::parse(text.begin(), text.end());
}

QString readString(const Json &map, const char *key, const QString &fallback)
{
    const Json *v = present(map, key);
    if (!v)
        return fallback;
    if (!v->is_string())
        typeError(key, "string", *v);
    return fromStd(v->get_ref<const std::string &>());
}

std::optional<QString> readOptionalString(const Json &map, const char *key)
{
    // Presence is checked first so that absent or null gives nullopt; readString alone would give
    // an empty string, which looks the same as a stored "".
    if (!present(map, key))
        return std::nullopt;
    return readString(map, key);
}

bool readBool(const Json &map, const char *key, bool fallback)
{
    const Json *v = present(map, key);
    if (!v)
        return fallback;
    if (!v->is_boolean())
        typeError(key, "boolean", *v);
    return v->get<bool>();
}

std::int64_t readInt(const Json &map, const char *key, std::int64_t fallback)
{
    const Json *v = present(map, key);
    if (!v)
        return fallback;
    // Only integer JSON numbers pass; a value parsed as a float, such as 2.0 or 2.5, throws and is
    // not truncated.
    if (!v->is_number_integer())
        typeError(key, "integer", *v);
    return v->get<std::int64_t>();
}

double readDouble(const Json &map, const char *key, double fallback)
{
    const Json *v = present(map, key);
    if (!v)
        return fallback;
    // Integer and float JSON numbers both pass, so 3 comes back as 3.0.
    if (!v->is_number())
        typeError(key, "number", *v);
    return v->get<double>();
}

Argb readColor(const Json &map, const char *key, Argb fallback)
{
    const Json *v = present(map, key);
    if (!v)
        return fallback;
    // Any integer passes, negative ones too; for example -16777216 masks to 0xFF000000, and -1 and
    // 4294967295 both give 0xFFFFFFFF.
    if (!v->is_number_integer())
        typeError(key, "integer colour", *v);
    // Signed writers store the top bit as a negative number: keep the low 32 bits either way.
    return static_cast<Argb>(v->get<std::int64_t>() & 0xFFFFFFFF);
}

Json readObject(const Json &map, const char *key)
{
    const Json *v = present(map, key);
    // Absent or null gives an empty object, so callers can read keys from it with no presence
    // check of their own.
    if (!v)
        return Json::object();
    if (!v->is_object())
        typeError(key, "object", *v);
    return *v;
}

std::vector<double> readDoubleList(const Json &map, const char *key)
{
    const Json *v = present(map, key);
    if (!v)
        return {};
    if (!v->is_array())
        typeError(key, "list", *v);
    std::vector<double> out;
    // The first element that is not a number throws, and no partial list is returned.
    out.reserve(v->size());
    for (const auto &item : *v) {
        if (!item.is_number())
            typeError(key, "list of numbers", item);
        out.push_back(item.get<double>());
    }
    return out;
}

const Json &requireArray(const Json &map, const char *key)
{
    const Json *v = present(map, key);
    // Unlike the other readers there is no fallback: absent or null both throw. The returned
    // reference points into `map` and is only valid while `map` lives.
    if (!v)
        throw JsonTypeError(std::string("JSON key \"") + key + "\": required list is missing");
    if (!v->is_array())
        typeError(key, "list", *v);
    return *v;
}

void requireObject(const Json &value, const char *what)
{
    // For example, `what` set to "route" gives: route: expected a JSON object, found array.
    if (!value.is_object())
        throw JsonTypeError(std::string(what) + ": expected a JSON object, found " + value.type_name());
}

} // namespace cadro
