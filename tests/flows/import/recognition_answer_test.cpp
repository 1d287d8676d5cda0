// Reading the companion's recognition answer and the naming styles.

#include "flows/import/recognition_answer.h"

#include "state/import_settings.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;

// The instrument and category are the first array element, lower-cased. A null instrument gives
// "others" for both and falls back to the file's name. corrupted true is read on its own and
// leaves the three strings empty.
TEST(RecognitionAnswer, Read_WhatEachAnswerGives)
{
    const FileRef file = makeFile(QStringLiteral("/stems/Song_Kick.wav"));
    const struct
    {
        const char *what;
        const char *answer;
        bool corrupted;
        QString instrument, category, name;
    } cases[] = {
        {"recognised, lower-cased", R"({"info": {}, "instrument": ["Kick"], "category": ["Drums"], "name": "kick in"})", false,
         "kick", "drums", "kick in"},
        {"no instrument: others under the file's name", R"({"info": {}, "instrument": [null]})", false, "others", "others",
         "Song_Kick.wav"},
        {"corrupted needs nothing else", R"({"corrupted": true})", true, "", "", ""},
    };
    for (const auto &c : cases) {
        // The file is passed alongside the answer because its name is the fallback name, for
        // example "Song_Kick.wav" in the second case.
        const RecognisedFile read = readRecognition(parseJson(QByteArray(c.answer)), file);
        EXPECT_EQ(read.corrupted, c.corrupted) << c.what;
        EXPECT_EQ(read.instrument, c.instrument) << c.what;
        EXPECT_EQ(read.category, c.category) << c.what;
        EXPECT_EQ(read.name, c.name) << c.what;
    }
}

// Each answer breaks one rule: a missing info key, an empty instrument array, an empty category
// array, a name that is not a string, or an instrument element that is not a string. Each of them
// throws std::runtime_error rather than giving a partial result.
TEST(RecognitionAnswer, Read_AnAnswerItCannotReadThrows)
{
    const FileRef file = makeFile(QStringLiteral("/stems/Song_Kick.wav"));
    for (const char *answer : {R"({"instrument": ["kick"], "category": ["drums"], "name": "kick"})",
                               R"({"info": {}, "instrument": []})",
                               R"({"info": {}, "instrument": ["kick"], "category": [], "name": "kick"})",
                               R"({"info": {}, "instrument": ["kick"], "category": ["drums"], "name": 3})",
                               R"({"info": {}, "instrument": [7], "category": ["drums"], "name": "kick"})"})
        EXPECT_THROW(readRecognition(parseJson(QByteArray(answer)), file), std::runtime_error) << answer;
}

// The input is "lead vox DOUBLE". Style 1 capitalises each word, 2 upper-cases all, 3 capitalises
// only the first letter and keeps the rest, and 4 lower-cases all. The text "9" leaves the input
// as it is. An empty name stays empty.
TEST(RecognitionAnswer, NamingStyles)
{
    const struct
    {
        const char *style;
        QString cased;
    } cases[] = {{"1", "Lead Vox Double"}, {"2", "LEAD VOX DOUBLE"}, {"3", "Lead vox DOUBLE"}, {"4", "lead vox double"},
                 {"9", "lead vox DOUBLE"}};
    for (const auto &c : cases) {
        const auto style = StoredChoice<NamingStyle>::fromText(QString::fromLatin1(c.style));
        EXPECT_EQ(casedByNamingStyle(QStringLiteral("lead vox DOUBLE"), style), c.cased) << c.style;
    }
    EXPECT_EQ(casedByNamingStyle(QString(), StoredChoice<NamingStyle>::fromText(QStringLiteral("3"))), QString());
}

// Each type word only has to appear inside some file word, in any order. "leadvox" holds both
// "lead" and "vox". "gtr" gives no home to "vox", so the last case fails.
TEST(RecognitionAnswer, CustomTypeFits_EveryWordOfTheTypeInSomeWordOfTheFile)
{
    const InstrumentTypeRef leadVox = InstrumentType::custom(QStringLiteral("lead vox"), QStringLiteral("Lead Vox"));
    EXPECT_TRUE(customTypeFits(*leadVox, {"song", "leadvox", "take2"})) << "both inside one word";
    EXPECT_TRUE(customTypeFits(*leadVox, {"vox", "lead"}));
    EXPECT_FALSE(customTypeFits(*leadVox, {"lead", "gtr"}));
}
