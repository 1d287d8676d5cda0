/*
 * Tests MultipleAudioFormatModel, one set of audio format options with its own route, and
 * AudioFormatList, which holds such sets. A set reads and writes thirteen keys in a fixed order,
 * and ExportDataModel reads its own format options from the same keys. Each toggle flips one
 * option and notifies. The list appends sets and removes them by index, but it keeps at least one
 * set.
 */
#include "core/export/audio_format_list.h"
#include "core/export/export_data_model.h"
#include "core/export/multiple_audio_format_model.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;
using cadro::test::notificationsOf;

namespace {

// Every value away from its default, in the written key order.
constexpr const char *storedSet
    = R"({"audioFormat":"aiff","includeMp3":true,"includeAudioTail":false,"addToProject":true,)"
      R"("includeAutomations":true,"bypassEffects":true,"normalize":"overload","fileFormat":"multipleMono",)"
      R"("mp3Quality":"low","bitDepth":32,"sampleRate":96000,"routeOutput":{"name":"Bus 3-4","type":"bus"},)"
      R"("bounceSecondCyclePass":true})";

} // namespace

TEST(MultipleAudioFormatModel, RoundTrip_KeepsAllThirteenValuesByteExact)
{
    const auto set = MultipleAudioFormatModel::fromJson(Json::parse(storedSet));
    EXPECT_EQ(set->audioFormat, AudioFormat::aiff);
    EXPECT_EQ(set->normalize, Normalize::overload);
    EXPECT_EQ(set->fileFormat, FileFormat::multipleMono);
    EXPECT_EQ(set->mp3Quality, MP3Quality::low);
    EXPECT_EQ(set->bitDepth, 32);
    EXPECT_EQ(set->sampleRate, 96000);
    ASSERT_NE(set->routeOutput, nullptr);
    EXPECT_EQ(set->routeOutput->name, "Bus 3-4");
    // All thirteen keys hold non-default values, and routeOutput is written as a nested object.
    EXPECT_EQ(set->toJson().dump(), storedSet);
}

TEST(MultipleAudioFormatModel, TheExportModelsOwnOptions_ReadFromTheSameKeysAsASet)
{
    // The export model stores its own options under the same keys, in its own order among its other keys.
    const Json stored = Json::parse(storedSet);
    const auto set = MultipleAudioFormatModel::fromJson(stored);
    const auto model = ExportDataModel::fromJson(stored);
    // The model keeps these values in formatOptions. It matches the set's options() both when read
    // from the set's text and after the model's own round trip, which shows the model writes them
    // back under the same keys.
    EXPECT_EQ(model->formatOptions, set->options());
    EXPECT_EQ(ExportDataModel::fromJson(model->toJson())->formatOptions, set->options());
}

TEST(MultipleAudioFormatModel, FromJson_EmptyOrNullKeysGiveTheSetAddAudioFormatAppends)
{
    AudioFormatList list;
    // addAudioFormat appends a set with default values. That set's output is the reference for
    // what fromJson gives when no key is usable.
    list.addAudioFormat();
    const std::string fresh = list.audioFormats.at(0)->toJson().dump();
    EXPECT_EQ(fresh, R"({"audioFormat":"wav","includeMp3":false,"includeAudioTail":true,"addToProject":false,)"
                     R"("includeAutomations":false,"bypassEffects":false,"normalize":"off","fileFormat":"interleaved",)"
                     R"("mp3Quality":"high","bitDepth":24,"sampleRate":44100,"routeOutput":null,)"
                     R"("bounceSecondCyclePass":false})");

    Json nulls = Json::parse(storedSet);
    // Every key set to null must act like an absent key.
    for (auto &[key, value] : nulls.items())
        value = nullptr;
    for (const Json &map : {Json::object(), nulls})
        EXPECT_EQ(MultipleAudioFormatModel::fromJson(map)->toJson().dump(), fresh) << map.dump();
}

TEST(MultipleAudioFormatModel, FromJson_UnknownOrOtherCaseNamesGiveDefaults)
{
    // The integer 3 is not a name, so it falls back like an unknown name. Low differs from low
    // only in case and still misses.
    const auto set = MultipleAudioFormatModel::fromJson(
        Json::parse(R"({"audioFormat":"AIFF","normalize":"ON","fileFormat":3,"mp3Quality":"Low"})"));
    EXPECT_EQ(set->audioFormat, AudioFormat::wav);
    EXPECT_EQ(set->normalize, Normalize::off);
    EXPECT_EQ(set->fileFormat, FileFormat::interleaved);
    EXPECT_EQ(set->mp3Quality, MP3Quality::high);
}

TEST(MultipleAudioFormatModel, FromJson_WrongTypesThrow)
{
    // 44.1 is a float where an integer is needed, 1 is a number where a bool is needed, and a
    // route object without a name also fails.
    for (const char *text : {R"({"bitDepth":"24"})", R"({"sampleRate":44.1})", R"({"includeMp3":"true"})",
                             R"({"includeAudioTail":1})", R"({"routeOutput":"Bus 1"})", R"({"routeOutput":{}})",
                             R"({"bounceSecondCyclePass":"no"})"}) {
        EXPECT_THROW(MultipleAudioFormatModel::fromJson(Json::parse(text)), JsonTypeError) << text;
    }
    // A top-level array instead of an object fails the same way.
    EXPECT_THROW(MultipleAudioFormatModel::fromJson(Json::array()), JsonTypeError);
}

TEST(MultipleAudioFormatModel, Toggles_TwiceRestoreAndNotifyEachTime)
{
    // Each case pairs a toggle method with the bool member it flips, so one loop checks all five
    // through member pointers.
    struct Case
    {
        const char *name;
        void (MultipleAudioFormatModel::*toggle)();
        bool MultipleAudioFormatModel::*field;
    };
    const Case cases[] = {
        {"tail", &MultipleAudioFormatModel::toggleIncludeTailLogic, &MultipleAudioFormatModel::includeAudioTail},
        {"project", &MultipleAudioFormatModel::toggleAddToProject, &MultipleAudioFormatModel::addToProject},
        {"automations", &MultipleAudioFormatModel::toggleIncludeAutomations,
         &MultipleAudioFormatModel::includeAutomations},
        {"bypass", &MultipleAudioFormatModel::toggleBypassPlugins, &MultipleAudioFormatModel::bypassEffects},
        {"cycle", &MultipleAudioFormatModel::toggleBounceSecondCycleLogic,
         &MultipleAudioFormatModel::bounceSecondCyclePass},
    };
    for (const auto &c : cases) {
        // A fresh set for each case, so every toggle starts from the defaults.
        MultipleAudioFormatModel set;
        const bool before = set.*c.field;
        // The first call flips the option and the second restores it. Each call notifies once,
        // whichever way it flips.
        EXPECT_EQ(notificationsOf(set, [&] { (set.*c.toggle)(); }), 1) << c.name;
        EXPECT_EQ(set.*c.field, !before) << c.name;
        EXPECT_EQ(notificationsOf(set, [&] { (set.*c.toggle)(); }), 1) << c.name;
        EXPECT_EQ(set.*c.field, before) << c.name;
        // A toggle touches its own option only.
        EXPECT_EQ(set.toJson(), MultipleAudioFormatModel().toJson()) << c.name;
    }
}

TEST(AudioFormatList, RemoveAudioFormatAt_NeverEmptiesTheList)
{
    AudioFormatList list;
    list.addAudioFormat();
    const auto only = list.audioFormats.at(0);
    // With a single set, no index removes it: 0 would empty the list, while 1, -1 and 7 lie
    // outside it. None of them throws or notifies, so the one-set guard runs before the range
    // check that throws on a two-set list below.
    for (int index : {0, 1, -1, 7}) {
        EXPECT_EQ(notificationsOf(list, [&] { list.removeAudioFormatAt(index); }), 0) << index;
        ASSERT_EQ(list.audioFormats.size(), 1u) << index;
        EXPECT_EQ(list.audioFormats.at(0), only) << index;
    }
}

TEST(AudioFormatList, RemoveAudioFormatAt_TakesTheSetAtTheIndex)
{
    AudioFormatList list;
    // Each set changes a single option, so the two sets differ by value as well as by pointer.
    auto first = std::make_shared<MultipleAudioFormatModel>(AudioFormatOptions{.sampleRate = 48000});
    auto second = std::make_shared<MultipleAudioFormatModel>(AudioFormatOptions{.bitDepth = 16});
    // addAudioF appends the given set and notifies once.
    EXPECT_EQ(notificationsOf(list, [&] { list.addAudioF(first); }), 1);
    list.addAudioF(second);

    // Index 2 on a two-set list throws std::out_of_range and leaves both sets in place.
    EXPECT_THROW(list.removeAudioFormatAt(2), std::out_of_range);
    EXPECT_EQ(list.audioFormats.size(), 2u);
    EXPECT_EQ(notificationsOf(list, [&] { list.removeAudioFormatAt(0); }), 1);
    ASSERT_EQ(list.audioFormats.size(), 1u);
    // Removing index 0 leaves the second set, the same object, at the front.
    EXPECT_EQ(list.audioFormats.at(0), second);
}
