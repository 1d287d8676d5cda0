#pragma once

#include "core/json.h"

#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace cadro {

enum class AudioFormat { aiff, wav };
enum class Method { online, offline, autoMethod };
enum class MP3Quality { low, medium, high };
enum class Normalize { on, overload, off };
enum class FileFormat { interleaved, multipleMono, mono };
enum class Channel { mono, stereo };
enum class TrackType { routingFolder, aux, audio };
enum class AudioOperation { addAudio, copyAudio, convertAudio };
enum class RenameOption { noRename, renameClip, renameClipAndFile };

/** Per enumeration: its name, its values' names in declaration order, and the value read when a name is unknown. */
template<typename E>
struct EnumInfo;

template<>
struct EnumInfo<AudioFormat>
{
    static constexpr std::string_view type = "AudioFormat";
    static constexpr std::array<std::string_view, 2> names{"aiff", "wav"};
    static constexpr AudioFormat fallback = AudioFormat::wav;
};
template<>
struct EnumInfo<Method>
{
    static constexpr std::string_view type = "Method";
    // `auto` is a C++ keyword, so the value is spelt autoMethod in code and "auto" everywhere else.
    static constexpr std::array<std::string_view, 3> names{"online", "offline", "auto"};
    static constexpr Method fallback = Method::autoMethod;
};
template<>
struct EnumInfo<MP3Quality>
{
    static constexpr std::string_view type = "MP3Quality";
    static constexpr std::array<std::string_view, 3> names{"low", "medium", "high"};
    static constexpr MP3Quality fallback = MP3Quality::high;
};
template<>
struct EnumInfo<Normalize>
{
    static constexpr std::string_view type = "Normalize";
    static constexpr std::array<std::string_view, 3> names{"on", "overload", "off"};
    static constexpr Normalize fallback = Normalize::off;
};
template<>
struct EnumInfo<FileFormat>
{
    static constexpr std::string_view type = "FileFormat";
    static constexpr std::array<std::string_view, 3> names{"interleaved", "multipleMono", "mono"};
    static constexpr FileFormat fallback = FileFormat::interleaved;
};
template<>
struct EnumInfo<Channel>
{
    static constexpr std::string_view type = "Channel";
    static constexpr std::array<std::string_view, 2> names{"mono", "stereo"};
};
template<>
struct EnumInfo<TrackType>
{
    static constexpr std::string_view type = "TrackType";
    static constexpr std::array<std::string_view, 3> names{"routingFolder", "aux", "audio"};
    static constexpr TrackType fallback = TrackType::audio;
};
template<>
struct EnumInfo<AudioOperation>
{
    static constexpr std::string_view type = "AudioOperation";
    static constexpr std::array<std::string_view, 3> names{"addAudio", "copyAudio", "convertAudio"};
};
template<>
struct EnumInfo<RenameOption>
{
    static constexpr std::string_view type = "RenameOption";
    static constexpr std::array<std::string_view, 3> names{"noRename", "renameClip", "renameClipAndFile"};
};

/** The value's name, as JSON holds it ("auto"). */
template<typename E>
QString enumName(E value)
{
    const auto n = EnumInfo<E>::names[static_cast<std::size_t>(value)];
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

/** The text form: the enumeration's name, a point and the value's name ("Method.auto"). */
template<typename E>
QString enumText(E value)
{
    const auto t = EnumInfo<E>::type;
    return QString::fromLatin1(t.data(), static_cast<qsizetype>(t.size())) + QLatin1Char('.') + enumName(value);
}

/** The first value with exactly this name (case-sensitive). */
template<typename E>
std::optional<E> enumByName(std::string_view name)
{
    const auto &names = EnumInfo<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name)
            return static_cast<E>(i);
    }
    return std::nullopt;
}

template<typename E>
std::optional<E> enumByName(const QString &name)
{
    const std::string utf8 = name.toStdString();
    return enumByName<E>(std::string_view(utf8));
}

/** A value stored under `key`: an absent, null, non-text or unknown name gives the enumeration's fallback. */
template<typename E>
E readEnum(const Json &map, const char *key)
{
    const auto it = map.find(key);
    if (it != map.end() && it->is_string()) {
        if (auto v = enumByName<E>(std::string_view(it->template get_ref<const std::string &>())))
            return *v;
    }
    return EnumInfo<E>::fallback;
}

/** The integer code a value of TrackType carries (the companion server's track type numbers). */
int trackTypeCode(TrackType type);
/** The text a value of TrackType carries, as the DAW names it ("TT_Aux"). */
QString trackTypeText(TrackType type);
/** The first type whose code is `code`; audio when none is. */
TrackType trackTypeFromInt(int code);

/** The text "rename_option" holds for the value. */
QString renameOptionText(RenameOption option);

} // namespace cadro
