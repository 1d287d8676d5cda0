// The bounce through the running program while Pro Tools refuses one format or Samply stops taking
// the sign-in: the page names every file that landed and every one that did not, what landed goes
// up, and printing the same again bounces and uploads only what is missing.
#include "walk.h"

#include "support/standins.h"

#include <QJsonArray>
#include <QMap>

#include <gtest/gtest.h>

#include <functional>

namespace cadro::e2e {
namespace export_faults {
namespace {

constexpr auto patient = 180s;
const QString bouncePage = QStringLiteral("ExportedPrints");

int uploadRequests(const World &world)
{
    int count = 0;
    for (const QJsonObject &request : world.samplyRequests())
        count += request.value(QStringLiteral("route")).toString() == QLatin1String("upload") ? 1 : 0;
    return count;
}

/** Waits for the run's status, opens the session's card and reads a line per file of its one print. */
QStringList runEnds(HookClient &hook, const QString &status)
{
    hook.waitFor(with(byName(QStringLiteral("bounceStatus")), QStringLiteral("text"), status), patient);
    hook.waitFor(with(byText(QStringLiteral("Start new")), QStringLiteral("enabled"), true), 60s);
    hook.click(byName(QStringLiteral("sessionCard0")));
    const QJsonObject lines = inside(byName(QStringLiteral("fileLine")), QStringLiteral("printRow0_0"));
    hook.waitFor(lines);
    QStringList texts;
    for (const QJsonValue &line : hook.find(lines))
        texts << line.toObject().value(QStringLiteral("text")).toString();
    return texts;
}

void backToThePrintSettings(HookClient &hook)
{
    hook.click(inside(byText(QStringLiteral("Back")), bouncePage));
    hook.waitGone(byName(bouncePage));
    hook.waitFor(inside(byText(QStringLiteral("Print settings")), QStringLiteral("printSettingsDialog")));
}

/** Adds the print settings' audio format `tab` and sets it. */
void addFormat(HookClient &hook, int tab, const QString &type, const QString &bitDepth, const QString &sampleRate)
{
    const QJsonObject tabButton = byName(QStringLiteral("audioFormatTab%1").arg(tab));
    hook.click(byName(QStringLiteral("addAudioFormat")));
    hook.waitFor(tabButton);
    hook.click(tabButton);
    hook.waitGone(byName(QStringLiteral("Add suffix format")));
    for (const auto &[row, value] : {std::pair{QStringLiteral("Type"), type}, {QStringLiteral("Bit Depth"), bitDepth},
                                     {QStringLiteral("Sample Rate"), sampleRate}}) {
        hook.choose(byName(row), value);
        hook.waitFor(with(byName(row), QStringLiteral("text"), value));
    }
}

struct FaultCase
{
    const char *what;
    QStringList ptslOptions;
    QStringList samplyOptions;
    /** More audio formats than the walk's print has, set in the print settings before the run. */
    std::function<void(HookClient &)> moreFormats;
    /** Checks the first run; `lines` are the page's lines of the print's files. */
    std::function<void(World &, const QStringList &lines)> first;
    /** Between the runs: what the user does in the print settings. */
    std::function<void(Walk &)> mend;
    /** Checks the second run; `exported` are the files Pro Tools was asked for in it. */
    std::function<void(World &, const QStringList &lines, const QStringList &exported)> again;
};

const QString refused = QStringLiteral(R"(ExportMix={"command_error_type":"PT_UnknownError","command_error_message":"Bounce refused"})");
const QStringList sixFiles{"Walk mix.wav", "Walk mix_44-1k@16.aiff", "Walk mix_96k@24.wav", "Walk mix_88-2k@32.wav",
                           "Walk mix_48k@16.wav", "Walk mix_192k@24.aiff"};

TEST(ExportFaults, PartOfAPrintFails_ThePageNamesEveryFile_PrintingAgainDoesOnlyWhatIsMissing)
{
    const FaultCase cases[] = {
        {"one of six formats refused",
         // Two files go through, the third is refused for each source type the bounce tries.
         {QStringLiteral("--fail-once"), QStringLiteral("ExportMix="), QStringLiteral("--fail-once"), QStringLiteral("ExportMix="),
          QStringLiteral("--fail-once"), refused, QStringLiteral("--fail-once"), refused, QStringLiteral("--fail-once"), refused},
         {},
         [](HookClient &hook) {
             addFormat(hook, 3, QStringLiteral("WAV"), QStringLiteral("24 Bit"), QStringLiteral("96 kHz"));
             addFormat(hook, 4, QStringLiteral("WAV"), QStringLiteral("32 Bit"), QStringLiteral("88.2 kHz"));
             addFormat(hook, 5, QStringLiteral("WAV"), QStringLiteral("16 Bit"), QStringLiteral("48 kHz"));
             addFormat(hook, 6, QStringLiteral("AIF"), QStringLiteral("24 Bit"), QStringLiteral("192 kHz"));
         },
         [](World &world, const QStringList &lines) {
             // Formats 4 to 6 were still asked for after the third was refused.
             EXPECT_EQ(exportNames(world), (QStringList{"Walk mix", "Walk mix_44-1k@16", "Walk mix_96k@24", "Walk mix_96k@24",
                                                        "Walk mix_96k@24", "Walk mix_88-2k@32", "Walk mix_48k@16", "Walk mix_192k@24"}));
             QStringList landed = sixFiles;
             landed.removeAt(2);
             QStringList sorted = landed;
             sorted.sort();
             EXPECT_EQ(bouncedFiles(world), sorted);
             QMap<QString, int> once;
             for (const QString &file : landed)
                 once.insert(file, 1);
             EXPECT_EQ(test::samplyFilesTaken(world.samplyLog()), once) << "every file that landed went up";
             ASSERT_EQ(lines.size(), 6) << lines.join('\n').toStdString();
             for (int i = 0; i < 6; ++i) {
                 if (i == 2)
                     EXPECT_TRUE(lines[i].startsWith("Walk mix_96k@24.wav: not bounced. Pro Tools did not bounce Walk mix_96k@24: "))
                         << lines[i].toStdString();
                 else
                     EXPECT_EQ(lines[i], sixFiles[i] + ": bounced, uploaded to Samply");
             }
         },
         {},
         [](World &world, const QStringList &lines, const QStringList &exported) {
             EXPECT_EQ(exported, QStringList{"Walk mix_96k@24"});
             QStringList sorted = sixFiles;
             sorted.sort();
             EXPECT_EQ(bouncedFiles(world), sorted) << "no second copy of any format";
             QMap<QString, int> once;
             for (const QString &file : sixFiles)
                 once.insert(file, 1);
             EXPECT_EQ(test::samplyFilesTaken(world.samplyLog()), once);
             ASSERT_EQ(lines.size(), 6);
             EXPECT_EQ(lines[0], "Walk mix.wav: bounced before, uploaded to Samply before");
             EXPECT_EQ(lines[2], "Walk mix_96k@24.wav: bounced, uploaded to Samply");
         }},
        {"Samply takes one file, then no longer takes the sign-in",
         {},
         {QStringLiteral("--revoke-token-after"), QStringLiteral("1")},
         {},
         [](World &world, const QStringList &lines) {
             EXPECT_EQ(exportNames(world), (QStringList{"Walk mix", "Walk mix_44-1k@16"}));
             EXPECT_EQ(uploadRequests(world), 2);
             EXPECT_EQ(test::samplyFilesTaken(world.samplyLog()), (QMap<QString, int>{{"Walk mix.wav", 1}}));
             ASSERT_EQ(lines.size(), 2);
             EXPECT_EQ(lines[0], "Walk mix.wav: bounced, uploaded to Samply");
             EXPECT_EQ(lines[1], "Walk mix_44-1k@16.aiff: bounced, not uploaded. Samply no longer accepts your sign-in. Sign in to "
                                 "Samply again in the print settings, then print again.");
             // The status went to the log, not to the screen.
             EXPECT_TRUE(world.cadroLog().contains("Samply refused the upload of Walk mix_44-1k@16.aiff: HTTP 401"));
         },
         // The user signs in to Samply again from the print settings' Samply row.
         [](Walk &walk) { walk.chooseSamplyProject(); },
         [](World &world, const QStringList &lines, const QStringList &exported) {
             EXPECT_TRUE(exported.isEmpty()) << exported.join(", ").toStdString();
             EXPECT_EQ(test::samplyFilesTaken(world.samplyLog()), (QMap<QString, int>{{"Walk mix.wav", 1}, {"Walk mix_44-1k@16.aiff", 1}}));
             EXPECT_EQ(lines, (QStringList{"Walk mix.wav: bounced before, uploaded to Samply before",
                                           "Walk mix_44-1k@16.aiff: bounced before, uploaded to Samply"}));
         }},
    };
    int round = 0;
    for (const FaultCase &c : cases) {
        SCOPED_TRACE(c.what);
        inWorld(QStringLiteral("export-%1").arg(++round), {.ptslOptions = c.ptslOptions, .samplyOptions = c.samplyOptions},
                [&](World &world, Walk &walk, HookClient &hook) {
            walk.signIn();
            walk.createPrint();
            if (c.moreFormats)
                c.moreFormats(hook);
            walk.chooseSamplyProject();
            walk.startBounce();
            c.first(world, runEnds(hook, QStringLiteral("Bounce finished: 1 of 1 prints failed")));

            // Back, and "Print" again.
            backToThePrintSettings(hook);
            if (c.mend)
                c.mend(walk);
            const size_t before = world.ptslRequests().size();
            walk.startBounce();
            const QStringList lines = runEnds(hook, QStringLiteral("Bounce completed"));
            c.again(world, lines, exportNames(world, before));
            EXPECT_TRUE(walk.faults().isEmpty()) << walk.faults().join(QLatin1Char('\n')).toStdString();
        });
    }
}

} // namespace
} // namespace export_faults
} // namespace cadro::e2e
