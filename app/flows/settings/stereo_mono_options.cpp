/*
 * Edits, resets and stores the stereo-to-mono rows, a JSON array of row objects held by the
 * instrument notifier. The edit functions change the rows in place. stereoMonoStoredText
 * serialises the rows with a fixed key order, and saveStereoMono writes that text under
 * "stereoMono" through the unreadable-texts store.
 */
#include "flows/settings/stereo_mono_options.h"

#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"

#include <initializer_list>

namespace cadro {

namespace {

/** The object with `order`'s keys first, then any others as they stood. */
Json ordered(const Json &map, std::initializer_list<const char *> order)
{
    // Anything that is not an object, such as a row stored as a string, passes through unchanged.
    if (!map.is_object())
        return map;
    Json out = Json::object();
    for (const char *key : order) {
        if (const auto it = map.find(key); it != map.end())
            out[key] = *it;
    }
    // Keys copied in the first loop are skipped, so the listed keys keep their place and the rest
    // follow them.
    for (const auto &[key, value] : map.items()) {
        if (!out.contains(key))
            out[key] = value;
    }
    return out;
}

} // namespace

void chooseStereoMonoOption(Json &rows, int row, const QString &value)
{
    rows.at(size_t(row))["value"] = toStd(value);
}

void restoreStereoMonoDefaults(Json &rows)
{
    for (Json &row : rows)
        row["value"] = "1";
}

QString stereoMonoStoredText(const Json &rows)
{
    Json list = Json::array();
    for (const Json &row : rows) {
        Json out = ordered(row, {"title", "value", "options"});
        // Options are reordered only when they are present as an array; any other shape stays as
        // ordered() left it.
        if (out.is_object() && out.contains("options") && out["options"].is_array()) {
            for (Json &option : out["options"])
                option = ordered(option, {"value", "label"});
        }
        list.push_back(std::move(out));
    }
    return fromStd(list.dump(2));
}

QCoro::Task<> saveStereoMono(AppContainer &container)
{
    container.read(unreadableTextsProvider)
        .write(platform().preferences(),
               {{QStringLiteral("stereoMono"), stereoMonoStoredText(container.read(instrumentNotifierProvider).stereoMono)}});
    // The write happens before the only suspension point, so the task finishes as soon as it runs.
    co_return;
}

} // namespace cadro
