// What nearly every file of a Qt Core target parses: the standard library, Qt Core, QCoro
// and nlohmann. Compiled once per family of targets (see precompiled_headers.cmake).
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

// The JSON operations most files use, instantiated once here rather than in every file.
namespace cadro_pch {
// Defined inline in the header, so precompiling the header instantiates every ordered_json
// operation written here. Each result is discarded with (void).
inline void warmJson()
{
    using Json = nlohmann::ordered_json;
    Json object = Json::object();
    Json list = Json::array();
    object["text"] = std::string();
    object["flag"] = true;
    object["count"] = 1;
    object["wide"] = std::int64_t{1};
    object["real"] = 1.0;
    object["none"] = nullptr;
    object["list"] = list;
    object["strings"] = std::vector<std::string>{};
    // Every element is a pair that starts with a string, so the braces build an object, not an
    // array.
    Json literal = {{"key", "value"}, {"n", 1}};
    Json fromText = std::string();
    Json fromChars = "text";
    list.push_back(object);
    list.push_back(std::string());
    list.emplace_back(1);
    (void)object.contains("text");
    (void)object.find("text");
    (void)object.at("text");
    (void)object.value("text", std::string());
    (void)object.value("flag", false);
    (void)object.size();
    (void)object.empty();
    (void)object.erase("text");
    (void)object.dump();
    (void)object.get<std::string>();
    (void)object.get<bool>();
    (void)object.get<int>();
    (void)object.get<std::int64_t>();
    (void)object.get<double>();
    (void)(object == list);
    (void)object.is_object();
    (void)object.is_string();
    (void)object.is_null();
    // items() gives key and value pairs; key() is instantiated for objects.
    for (const auto &item : object.items())
        (void)item.key();
    for (const auto &element : list)
        (void)element.is_array();
    (void)Json::parse(std::string());
    (void)Json::parse(std::string(), nullptr, false);
}
} // namespace cadro_pch
