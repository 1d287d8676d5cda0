/*
 * Checks the enumeration helpers: the Type.value text form and the bare name, lookup by name with
 * or without a fallback, reading enumerations from a JSON map, and the integer codes of track
 * types.
 */
#include "core/enumerations.h"

#include "core/daw.h"

#include <gtest/gtest.h>

using namespace cadro;

TEST(Enumerations, TextForm_IsTypeDotValueName)
{
    EXPECT_EQ(enumText(Method::autoMethod), "Method.auto");
    EXPECT_EQ(enumText(FileFormat::multipleMono), "FileFormat.multipleMono");
    EXPECT_EQ(enumName(AudioOperation::convertAudio), "convertAudio");
    EXPECT_EQ(enumText(Daw::ProTools), "Daw.ProTools");
    // The stored name can differ from the C++ enumerator: Daw::Logic is written and looked up as
    // LogicPro, just as Method::autoMethod is written as auto.
    EXPECT_EQ(enumText(Daw::Logic), "Daw.LogicPro");
    EXPECT_EQ(enumByName<Daw>(QString("LogicPro")), Daw::Logic);
}

TEST(Enumerations, ReadEnum_ExactNamesOrTheFallback)
{
    // Only exact, case-sensitive names are taken, such as online, low and aiff. A miss falls back
    // to the type's default: Auto gives autoMethod, ON gives off, the integer 3 gives interleaved,
    // null gives high and the absent key gives wav.
    const Json map = Json::parse(R"({"method":"Auto","normalize":"ON","mp3Quality":"low","audioFormat":"aiff",
                                    "fileFormat":3,"online":"online"})");
    EXPECT_EQ(readEnum<Method>(map, "method"), Method::autoMethod);
    EXPECT_EQ(readEnum<Method>(map, "online"), Method::online);
    EXPECT_EQ(readEnum<Normalize>(map, "normalize"), Normalize::off);
    EXPECT_EQ(readEnum<MP3Quality>(map, "mp3Quality"), MP3Quality::low);
    EXPECT_EQ(readEnum<AudioFormat>(map, "audioFormat"), AudioFormat::aiff);
    EXPECT_EQ(readEnum<AudioFormat>(map, "missing"), AudioFormat::wav);
    EXPECT_EQ(readEnum<FileFormat>(map, "fileFormat"), FileFormat::interleaved);
    EXPECT_EQ(readEnum<MP3Quality>(Json::parse(R"({"q":null})"), "q"), MP3Quality::high);
}

TEST(Enumerations, ChannelHasNoFallback)
{
    EXPECT_EQ(enumByName<Channel>(QString("stereo")), Channel::stereo);
    // Channel lookup has no fallback, so a case mismatch gives an empty optional.
    EXPECT_FALSE(enumByName<Channel>(QString("Stereo")).has_value());
}

TEST(Enumerations, TrackTypeCodes_AreDistinctAndUnknownCodesGiveAudio)
{
    for (TrackType t : {TrackType::routingFolder, TrackType::aux, TrackType::audio})
        EXPECT_EQ(trackTypeFromInt(trackTypeCode(t)), t);
    // Any code outside the known ones, negative ones too, maps to audio.
    EXPECT_EQ(trackTypeFromInt(99), TrackType::audio);
    EXPECT_EQ(trackTypeFromInt(-1), TrackType::audio);
    EXPECT_EQ(trackTypeText(TrackType::routingFolder), "TT_RoutingFolder");
}
