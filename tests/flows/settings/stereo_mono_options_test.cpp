/*
 * Checks how the stereo-mono conversion rows are written to preferences. After a restore of
 * defaults and a save, the stored text must match byte for byte. Rows parsed from stored text keep
 * their own titles and labels, but are written with the keys in title, value, options order and
 * each option as value then label.
 */
#include "flows/settings/stereo_mono_options.h"

#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

TEST(StereoMonoOptionsTest, RestoreThenSaveStoresEveryRowAsNoConversionByteForByte)
{
    ScopedPreferences preferences;
    AppContainer container;
    // restoreStereoMonoDefaults changes these rows in place, and saveStereoMono then reads them
    // from the same container.
    auto &rows = container.read(instrumentNotifierProvider).stereoMono;
    restoreStereoMonoDefaults(rows);
    run(saveStereoMono(container));
    // The two-space indentation and the key order are part of the comparison, so any change in the
    // writer's layout fails this test.
    const char *expected = R"([
  {
    "title": "Stereo file, mono content",
    "value": "1",
    "options": [
      {
        "value": "1",
        "label": "No Conversion"
      },
      {
        "value": "2",
        "label": "Convert to Mono"
      }
    ]
  },
  {
    "title": "Stereo file, hard-panned L",
    "value": "1",
    "options": [
      {
        "value": "1",
        "label": "No Conversion"
      },
      {
        "value": "2",
        "label": "Convert to Mono, Left Channel"
      }
    ]
  },
  {
    "title": "Stereo file, hard-panned R",
    "value": "1",
    "options": [
      {
        "value": "1",
        "label": "No Conversion"
      },
      {
        "value": "2",
        "label": "Convert to Mono, Right Channel"
      }
    ]
  }
])";
    EXPECT_EQ(preferences.store().getString("stereoMono"), QString::fromUtf8(expected));
}

TEST(StereoMonoOptionsTest, StoredRowsKeepTheirTextsAndTakeTheFixedKeyOrder)
{
    // The stored keys come in reverse order and the row's value is "2", so the written text shows
    // both the reordering and the new choice.
    const Json loaded = parseJson(QStringLiteral(
        R"([{"options": [{"label": "Keep", "value": "1"}, {"label": "Fold", "value": "2"}], "value": "2", "title": "Odd"}])"));
    Json rows = loaded;
    // Choosing "1" for row 0 replaces the stored "2" before the text is written.
    chooseStereoMonoOption(rows, 0, "1");
    EXPECT_EQ(stereoMonoStoredText(rows),
              QStringLiteral("[\n  {\n    \"title\": \"Odd\",\n    \"value\": \"1\",\n    \"options\": [\n      {\n"
                             "        \"value\": \"1\",\n        \"label\": \"Keep\"\n      },\n      {\n"
                             "        \"value\": \"2\",\n        \"label\": \"Fold\"\n      }\n    ]\n  }\n]"));
}
