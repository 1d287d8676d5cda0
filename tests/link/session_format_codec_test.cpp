// Pro Tools' sample-rate and bit-depth codes, both ways.
#include "link/session_format_codec.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace cadro;

// Every known rate and depth maps to its code and back again. Depth 32 maps to the float code
// "Bit32Float".
TEST(SessionFormatCodec, EveryCode_ReadsAndIsMadeBack)
{
    struct Case
    {
        int value;
        const char *code;
    };
    const std::vector<Case> rates{{44100, "SR_44100"}, {48000, "SR_48000"},   {88200, "SR_88200"},
                                  {96000, "SR_96000"}, {176400, "SR_176400"}, {192000, "SR_192000"}};
    for (const Case &c : rates) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(sampleRateCode(c.value), QString(c.code));
        EXPECT_EQ(sampleRateFromCode(c.code), c.value);
    }
    const std::vector<Case> depths{{16, "Bit16"}, {24, "Bit24"}, {32, "Bit32Float"}};
    for (const Case &c : depths) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(bitDepthCode(c.value), QString(c.code));
        EXPECT_EQ(bitDepthFromCode(c.code), c.value);
    }
}

TEST(SessionFormatCodec, ValuesWithoutACode_AreNotMade)
{
    // Only the listed codes are made, so even 22050, which reads from "SR_22050", has no code.
    for (const int rate : {0, -48000, 22050, 32000, 47999, 384000})
        EXPECT_EQ(sampleRateCode(rate), std::nullopt) << rate;
    for (const int depth : {0, 8, 20, 31, 64})
        EXPECT_EQ(bitDepthCode(depth), std::nullopt) << depth;
}

// Reading requires the exact "SR_" or "Bit" prefix followed only by a positive integer.
TEST(SessionFormatCodec, UnknownCodes_ReadAsNothingUnlessTheyCarryAPositiveNumber)
{
    struct Case
    {
        const char *code;
        std::optional<int> value;
    };
    // A rate Pro Tools reports but is never sent still reads, in the same form.
    const std::vector<Case> rates{{"SR_22050", 22050}, {"SR_None", std::nullopt}, {"48000", std::nullopt},
                                  {"SR_", std::nullopt}, {"SR_0", std::nullopt},  {"SR_-44100", std::nullopt},
                                  {"", std::nullopt},    {"SR_48000x", std::nullopt}};
    for (const Case &c : rates)
        EXPECT_EQ(sampleRateFromCode(c.code), c.value) << c.code;

    const std::vector<Case> depths{{"Bit8", 8},           {"Bit24x", std::nullopt}, {"BitNone", std::nullopt},
                                   {"Bit", std::nullopt}, {"Bit0", std::nullopt},   {"", std::nullopt}};
    for (const Case &c : depths)
        EXPECT_EQ(bitDepthFromCode(c.code), c.value) << c.code;
}
