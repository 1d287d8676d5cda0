/*
 * Checks the pure helpers behind the Pro Tools bounce: the format suffix built from a rate and bit
 * depth, the formats bounceFormats derives from a run, the JSON export settings
 * bounceExportSettings writes, and the mix sources taken from the route output. Each test feeds
 * models straight in and compares plain values or JSON dumps, with no process runner involved.
 */
#include "daw/pro_tools/print_bounce.h"

#include "core/format_suffix.h"

#include <gtest/gtest.h>

using namespace cadro;

TEST(FormatSuffix, RatesInKilohertz_DecimalsWithADash)
{
    struct Case
    {
        int rate;
        int depth;
        const char *suffix;
    };
    // Kilohertz rates use a dash for the decimal: 44100 gives "44-1k" and 176400 "176-4k", while
    // 500 is written as is with no k; the depth follows "@".
    for (const Case &c : std::vector<Case>{{44100, 24, "44-1k@24"},
                                           {48000, 24, "48k@24"},
                                           {88200, 16, "88-2k@16"},
                                           {176400, 24, "176-4k@24"},
                                           {192000, 32, "192k@32"},
                                           {500, 24, "500@24"}})
        EXPECT_EQ(generateFormatSuffix(c.rate, c.depth), c.suffix) << c.rate;
}

TEST(BounceFormats, FirstSetStandsForTheOwnFormatUnlessPrefixed)
{
    ExportDataModel data(ExportDataOptions{.formatOptions = {.audioFormat = AudioFormat::aiff, .bitDepth = 32, .sampleRate = 96000}});
    auto set = [](AudioFormat format, int depth, int rate) {
        auto s = std::make_shared<MultipleAudioFormatModel>();
        s->audioFormat = format;
        s->bitDepth = depth;
        s->sampleRate = rate;
        return s;
    };

    // With no sets, the only format is the run's own aiff, "32" and 96000 with no suffix; the
    // depth comes back as text.
    auto formats = bounceFormats(data);
    ASSERT_EQ(formats.size(), 1u);
    EXPECT_EQ(formats[0].audioFormat, AudioFormat::aiff);
    EXPECT_EQ(formats[0].bitDepth, "32");
    EXPECT_EQ(formats[0].sampleRate, 96000);
    EXPECT_EQ(formats[0].suffix, "");

    // The first set (wav, 24, 48000) is ignored for format 0, which keeps the run's values; the
    // second set becomes format 1 suffixed "44-1k@16".
    data.multipleAudioFormats = {set(AudioFormat::wav, 24, 48000), set(AudioFormat::wav, 16, 44100)};
    formats = bounceFormats(data);
    ASSERT_EQ(formats.size(), 2u);
    EXPECT_EQ(formats[0].audioFormat, AudioFormat::aiff) << "the set's own values are not used";
    EXPECT_EQ(formats[0].sampleRate, 96000);
    EXPECT_EQ(formats[0].suffix, "");
    EXPECT_EQ(formats[1].bitDepth, "16");
    EXPECT_EQ(formats[1].suffix, "44-1k@16");

    // With the prefix flag on, format 0 takes the first set's own values and the suffix "48k@24".
    data.usePrefixSampleRate = true;
    formats = bounceFormats(data);
    EXPECT_EQ(formats[0].audioFormat, AudioFormat::wav);
    EXPECT_EQ(formats[0].suffix, "48k@24");
}

TEST(BounceExportSettings, NamesOnlyWhatProToolsKnows)
{
    struct Case
    {
        const char *name;
        LocationRef location;
        bool includeMp3;
        BounceFormat format;
        const char *settings;
    };
    // With isSessionFolder true, the directory is not written.
    const auto sessionFolder = std::make_shared<LocationModel>(true, "/ignored");
    // Depths and rates with no mapping, like 20 and 22050, drop their keys; 32 maps to Bit32Float;
    // a "/Volumes/Macintosh HD" prefix is removed and a trailing slash added; import_after_bounce
    // is TB_True only in the case with includeMp3 set.
    const std::vector<Case> cases = {
        {"session folder", sessionFolder, false, {AudioFormat::wav, "24", 48000, ""},
         R"({"file_destination":"EM_FD_SessionFolder","import_after_bounce":"TB_False","bit_depth":"Bit24",)"
         R"("audio_format":"EM_WAV","sample_rate":"SR_48000"})"},
        {"own folder on the startup volume",
         std::make_shared<LocationModel>(false, "/Volumes/Macintosh HD/Users/me/Out"), true,
         {AudioFormat::aiff, "32", 176400, ""},
         R"({"file_destination":"EM_FD_Directory","location_directory":"/Users/me/Out/",)"
         R"("import_after_bounce":"TB_True",)"
         R"("bit_depth":"Bit32Float","audio_format":"EM_AIFF","sample_rate":"SR_176400"})"},
        {"unknown depth and rate", sessionFolder, false, {AudioFormat::wav, "20", 22050, ""},
         R"({"file_destination":"EM_FD_SessionFolder","import_after_bounce":"TB_False","audio_format":"EM_WAV"})"},
        {"16 bits at 44.1 kHz", sessionFolder, false, {AudioFormat::wav, "16", 44100, ""},
         R"({"file_destination":"EM_FD_SessionFolder","import_after_bounce":"TB_False","bit_depth":"Bit16",)"
         R"("audio_format":"EM_WAV","sample_rate":"SR_44100"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExportDataModel data(ExportDataOptions{.formatOptions = {.includeMp3 = c.includeMp3}});
        data.location = c.location;
        EXPECT_EQ(bounceExportSettings(data, c.format).dump(), c.settings);
    }
}

TEST(BounceMixSources, BusOrOutputByDisplayName_AnythingElseNone)
{
    ExportDataModel data;
    // An empty list when no route output is set.
    EXPECT_EQ(bounceMixSources(data).dump(), "[]");
    // A display name's "Active. " prefix is removed; type "bus" gives Bus and "out" gives Output,
    // while any other type, or none, gives an empty list.
    data.routeOutput = std::make_shared<RouteOutput>("Active. Bus A", "bus");
    EXPECT_EQ(bounceMixSources(data).dump(), R"([{"source_type":"Bus","name":"Bus A"}])");
    data.routeOutput = std::make_shared<RouteOutput>("Out 1-2", "out");
    EXPECT_EQ(bounceMixSources(data).dump(), R"([{"source_type":"Output","name":"Out 1-2"}])");
    data.routeOutput = std::make_shared<RouteOutput>("Out 1-2", "aux");
    EXPECT_EQ(bounceMixSources(data).dump(), "[]");
    data.routeOutput = std::make_shared<RouteOutput>("Out 1-2");
    EXPECT_EQ(bounceMixSources(data).dump(), "[]");
}
