#pragma once

#include <QLatin1String>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace cadro {

/** "Naming style": how the names of recognised tracks are cased. */
enum class NamingStyle { titleCasing, uppercase, capitalize, lowercase };
/** "Rename": a recognised track takes the instrument's name, or keeps its file's. */
enum class TrackRenaming { autoRename, keepFilename };
/** Pro Tools' "Import audio". */
enum class ProToolsImportAudio { copyAndConvert, copy, add };
/** Pro Tools' "Clip renaming". */
enum class ProToolsClipRenaming { none, renameClip, renameClipAndFile };
/** Logic Pro's "Import audio". */
enum class LogicImportAudio { convert, changeProject };
/** Logic Pro's "Clip renaming". */
enum class LogicClipRenaming { none, renameClip };
/** "Color style" for Pro Tools. */
enum class ProToolsColorStyle { colorPalette, defaultColors, none };
/** "Color style" while Logic Pro runs; the companion takes the same texts as its colour option. */
enum class LogicColorStyle { colorPalette, defaultColors, auto96, auto24 };

/** The text each value is stored as, in the order of the enumeration. */
template<typename E>
struct StoredTexts;

template<>
struct StoredTexts<NamingStyle>
{
    static constexpr std::array<std::string_view, 4> texts{"1", "2", "3", "4"};
};
template<>
struct StoredTexts<TrackRenaming>
{
    static constexpr std::array<std::string_view, 2> texts{"1", "2"};
};
template<>
struct StoredTexts<ProToolsImportAudio>
{
    static constexpr std::array<std::string_view, 3> texts{"1", "2", "3"};
};
template<>
struct StoredTexts<ProToolsClipRenaming>
{
    static constexpr std::array<std::string_view, 3> texts{"1", "2", "3"};
};
template<>
struct StoredTexts<LogicImportAudio>
{
    static constexpr std::array<std::string_view, 2> texts{"1", "2"};
};
template<>
struct StoredTexts<LogicClipRenaming>
{
    static constexpr std::array<std::string_view, 2> texts{"1", "2"};
};
template<>
struct StoredTexts<ProToolsColorStyle>
{
    static constexpr std::array<std::string_view, 3> texts{"Color palette", "Default", "None"};
};
template<>
struct StoredTexts<LogicColorStyle>
{
    static constexpr std::array<std::string_view, 4> texts{"Color palette", "Default", "Auto (96)", "Auto (24)"};
};

/**
 * A setting kept as text in the preference store and the presets: one of its values, or a text
 * this version does not know (written by hand, or by another version). Such a text equals no
 * value, so each reader takes its own fallback, and it is written back as it was read.
 */
template<typename E>
class StoredChoice
{
public:
    constexpr StoredChoice(E value)
        : _value(value)
    {
    }

    /** The text as stored; compared exactly, case included. */
    static StoredChoice fromText(const QString &text)
    {
        const auto &texts = StoredTexts<E>::texts;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (text == QLatin1String(texts[i].data(), qsizetype(texts[i].size())))
                return StoredChoice(static_cast<E>(i));
        }
        return StoredChoice(text);
    }

    /** Nothing for a text this version does not know. */
    std::optional<E> value() const { return _value; }

    /** The text to store. */
    QString text() const
    {
        if (!_value)
            return _unknownText;
        const std::string_view stored = StoredTexts<E>::texts[static_cast<std::size_t>(*_value)];
        return QString::fromLatin1(stored.data(), qsizetype(stored.size()));
    }

    friend bool operator==(const StoredChoice &choice, E value) { return choice._value == value; }
    bool operator==(const StoredChoice &) const = default;

private:
    explicit StoredChoice(QString unknownText)
        : _unknownText(std::move(unknownText))
    {
    }

    std::optional<E> _value;
    QString _unknownText;
};

} // namespace cadro
