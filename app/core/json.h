#pragma once

#include "core/json_fwd.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cadro {

/** A present JSON value of the wrong type. */
class JsonTypeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

inline std::string toStd(const QString &text) { return text.toStdString(); }
inline QString fromStd(const std::string &text) { return QString::fromStdString(text); }

/** An optional text as JSON: the text, or null. */
Json optionalText(const std::optional<QString> &text);

/** JSON as compact text, for logs. */
QString jsonText(const Json &value);

/** Parses JSON text; malformed text throws. */
Json parseJson(const QString &text);
Json parseJson(const QByteArray &text);

// Readers of a map's key. An absent or null key gives the default; a present value of
// another type throws JsonTypeError naming the key and both types.
QString readString(const Json &map, const char *key, const QString &fallback = {});
std::optional<QString> readOptionalString(const Json &map, const char *key);
bool readBool(const Json &map, const char *key, bool fallback = false);
std::int64_t readInt(const Json &map, const char *key, std::int64_t fallback = 0);
double readDouble(const Json &map, const char *key, double fallback = 0.0);
Argb readColor(const Json &map, const char *key, Argb fallback);
/** An object value, or an empty object. */
Json readObject(const Json &map, const char *key);
/** A list of numbers, integers taken as reals. */
std::vector<double> readDoubleList(const Json &map, const char *key);
/** A list value that must be there. */
const Json &requireArray(const Json &map, const char *key);
/** Throws unless `value` is a JSON object; `what` names it in the message. */
void requireObject(const Json &value, const char *what);

/**
 * The list under `key`, each element read by `read`, in order. An absent or null key gives
 * an empty list; any other non-list throws JsonTypeError.
 */
template<typename Read>
auto readList(const Json &map, const char *key, Read read)
{
    std::vector<decltype(read(map))> out;
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return out;
    if (!it->is_array())
        throw JsonTypeError(std::string("JSON key \"") + key + "\": expected list, found " + it->type_name());
    for (const auto &item : *it)
        out.push_back(read(item));
    return out;
}

} // namespace cadro
