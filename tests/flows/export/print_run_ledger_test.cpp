// What the bounce walk keeps of an unfinished print run, and what makes a print "the same" again.
#include "flows/export/print_run_ledger.h"

#include "daw/export_queue_packing.h"

#include "support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace cadro;

namespace {

// Checks PrintRunLedger on its own. keyOf identifies a print run by everything that shapes its
// files, and the ledger records, per key, the files that landed and the projects they were
// uploaded to, so an unfinished run can resume. session() builds a ProTools session with one
// stereo print "Verse" of one track, a custom output folder, a route and two formats, the second
// set to 44100. The key must match for a deepCopyForQueue copy and change with each listed
// setting.
CadroSession session(const QString &path = QStringLiteral("/Songs/A/A.ptx"))
{
    auto data = std::make_shared<ExportDataModel>();
    data->location = std::make_shared<LocationModel>(false, QStringLiteral("/Songs/A/out"));
    data->routeOutput = std::make_shared<RouteOutput>("Out 1-2", "out");
    auto set = std::make_shared<MultipleAudioFormatModel>();
    set->setSampleRate(44100);
    data->multipleAudioFormats = {std::make_shared<MultipleAudioFormatModel>(), set};
    auto print = std::make_shared<PrintModel>(0, "Verse", std::make_shared<FormatModel>(Channel::stereo, false),
                                              TrackList{std::make_shared<TrackModel>("k", "Kick", TrackType::audio, "", "", "", 0xFF000000, true)},
                                              true);
    data->prints = {print};
    return CadroSession("A", path, Daw::ProTools, data);
}

// The key of the session's first print at index 0.
QString keyOf(const CadroSession &s)
{
    return PrintRunLedger::keyOf(s, 0, *s.exportData, *s.exportData->prints[0]);
}

// A failed ASSERT inside this void helper returns only from the helper, and the calling test
// carries on.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

TEST(PrintRunLedger, KeyOf_SameForAFreshCopyOfTheSameSettings_NewForAnyChangeThatShapesTheFiles)
{
    const CadroSession original = session();
    // What "Print" queues again from unchanged settings, after a bounce wrote its paths.
    original.exportData->prints[0]->paths = {"/Songs/A/out/Verse.wav"};
    // The copy drops the written paths and gains an extra session track, yet its key matches, so
    // neither of those enters the key.
    CadroSession copy("A", original.path, Daw::ProTools, deepCopyForQueue(*original.exportData));
    copy.exportData->prints[0]->paths.clear();
    copy.exportData->sessionTracks->push_back(std::make_shared<TrackModel>("v", "Vox", TrackType::audio, "", "", "", 0xFF000000, true));
    EXPECT_EQ(keyOf(copy), keyOf(original));

    struct Change
    {
        const char *what;
        std::function<void(CadroSession &)> apply;
    };
    // Each change is applied on its own, and any one of them must produce a new key.
    const Change changes[] = {
        {"another session", [](CadroSession &s) { s.path = "/Songs/B/B.ptx"; }},
        {"another DAW", [](CadroSession &s) { s.daw = Daw::Logic; }},
        {"the print renamed", [](CadroSession &s) { s.exportData->prints[0]->name = "Chorus"; }},
        {"a track left out", [](CadroSession &s) { s.exportData->prints[0]->tracks[0]->selected = false; }},
        {"individual files", [](CadroSession &s) { s.exportData->prints[0]->format->individualTracks = true; }},
        {"muted instead of soloed", [](CadroSession &s) { s.exportData->prints[0]->isSetSoloExport = false; }},
        {"another base name", [](CadroSession &s) { s.exportData->baseFileName = "Take_"; }},
        {"another folder", [](CadroSession &s) { s.exportData->location->customDirectory = "/Elsewhere"; }},
        {"another route", [](CadroSession &s) { s.exportData->routeOutput = std::make_shared<RouteOutput>("Bus A", "bus"); }},
        {"another format", [](CadroSession &s) { s.exportData->multipleAudioFormats[1]->setBitDepth(32); }},
        {"a format more", [](CadroSession &s) { s.exportData->multipleAudioFormats.push_back(std::make_shared<MultipleAudioFormatModel>()); }},
        {"the suffix switch", [](CadroSession &s) { s.exportData->usePrefixSampleRate = !s.exportData->usePrefixSampleRate; }},
    };
    for (const Change &change : changes) {
        // A new copy for each change, so the changes never add up.
        CadroSession changed("A", original.path, Daw::ProTools, deepCopyForQueue(*original.exportData));
        change.apply(changed);
        EXPECT_NE(keyOf(changed), keyOf(original)) << change.what;
    }
}

// Three files land under one key, and two of them are marked as uploaded to p-101. Then one is
// rewritten and another is deleted. resume keeps only the untouched file, uploads are counted per
// project, and the rewritten file loses its upload mark.
TEST(PrintRunLedger, Resume_KeepsOnlyFilesStillAsTheyLanded_UploadsCountPerProject)
{
    test::TempFolder out;
    PrintRunLedger ledger;
    const QString key = QStringLiteral("run");
    const QString kept = out.file("Verse.wav");
    const QString rewritten = out.file("Verse_44-1k@16.wav");
    const QString removed = out.file("Verse_96k@24.wav");
    for (const QString &path : {kept, rewritten, removed})
        writeFile(path, "RIFF");
    ledger.landed(key, "Verse.wav", kept);
    ledger.landed(key, "Verse_44-1k@16.wav", rewritten);
    ledger.landed(key, "Verse_96k@24.wav", removed);
    ledger.markUploaded(key, kept, "p-101");
    ledger.markUploaded(key, rewritten, "p-101");
    // Same path with different content, so the ledger must no longer treat the file as the one
    // that landed.
    writeFile(rewritten, "RIFF and more");
    QFile::remove(removed);

    EXPECT_EQ(ledger.resume(key), (std::map<QString, QString>{{"Verse.wav", kept}}));
    EXPECT_TRUE(ledger.uploaded(key, kept, "p-101"));
    EXPECT_FALSE(ledger.uploaded(key, kept, "p-102")) << "another project does not have it";
    EXPECT_FALSE(ledger.uploaded(key, rewritten, "p-101")) << "a file written over is uploaded afresh";
    // An unknown key resumes nothing.
    EXPECT_TRUE(ledger.resume("another run").empty());

    // finished forgets both the landed files and the uploads kept under the key.
    ledger.finished(key);
    EXPECT_TRUE(ledger.resume(key).empty());
    EXPECT_FALSE(ledger.uploaded(key, kept, "p-101"));
}
