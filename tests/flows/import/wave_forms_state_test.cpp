/*
 * Tests for the recognition flow of WaveFormsState. Dropped files first become pending tracks.
 * Each file is then sent to the companion's /instrument, or to /instrument_refresh when its name
 * holds a custom type, and the answer names, classes and colours the track. At the end of a batch
 * the tracks are ordered and one import_drag analytics event is captured. Polling of /info for
 * tracks without information is also covered. RecognitionTest sets up three classes, answers
 * /instrument from per-file queues, and waits for the batch's closing log line.
 */
#include "flows/import/wave_forms_state.h"

#include "core/app_container.h"
#include "core/async.h"
#include "daw/services/local_server_repository.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/import_settings.h"
#include "state/providers.h"
#include "support/qt_printers.h"
#include "support/recognition_fixture.h"
#include "support/test_support.h"

#include <QKeySequence>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace cadro;
using namespace cadro::test;

namespace wave_forms_state_test {

// Distinct class colours, so each check tells which class's colour a track took.
constexpr Argb drumsColor = 0xFFAA0000;
constexpr Argb vocalsColor = 0xFF0000AA;
constexpr Argb fxColor = 0xFF555555;

// Builds a companion /instrument answer. info and name are spliced in as raw text, so info must be
// valid JSON and any JSON escapes in name reach the parser as escapes. recognised("kick", "drums",
// "kick") gives {"corrupted": false, "info": {}, "instrument": ["kick"], "category": ["drums"],
// "name": "kick"}.
QByteArray recognised(const char *instrument, const char *category, const char *name, const char *info = "{}")
{
    return QByteArray(R"({"corrupted": false, "info": )") + info + R"(, "instrument": [")" + instrument
           + R"("], "category": [")" + category + R"("], "name": ")" + name + "\"}";
}

// The text after the last '/'; a path with no '/' comes back whole.
QString fileNameOf(const QString &path)
{
    return path.section(QLatin1Char('/'), -1);
}

class RecognitionTest : public RecognitionFixture
{
protected:
    void SetUp() override
    {
        RecognitionFixture::SetUp();

        // Drums has two plain types and Vocals a plain "bkv" and a custom "lead vox". FX has no
        // types at all, which the sort test relies on.
        auto drums = std::make_shared<InstrumentClass>(
            "Drums", drumsColor,
            std::make_shared<InstrumentTypeList>(InstrumentTypeList{std::make_shared<InstrumentType>("kick", "Kick"),
                                                                    std::make_shared<InstrumentType>("snare", "Snare")}));
        auto vocals = std::make_shared<InstrumentClass>(
            "Vocals", vocalsColor,
            std::make_shared<InstrumentTypeList>(InstrumentTypeList{std::make_shared<InstrumentType>("bkv", "Backing Vox"),
                                                                    InstrumentType::custom("lead vox", "Lead Vox")}));
        auto fx = std::make_shared<InstrumentClass>("FX", fxColor, std::make_shared<InstrumentTypeList>());
        *container.read(instrumentProvider).instruments = {drums, vocals, fx};

        // Answers by the file name taken from the filename query. operator[] creates an empty
        // queue for an unknown name, which gets a 404. The front answer is popped only while more
        // follow, so the last one repeats for every later request.
        server.answerWith(QStringLiteral("/instrument"), [this](const CompanionTestServer::Seen &seen) {
            auto &queue = answers[fileNameOf(seen.query(QStringLiteral("filename")))];
            if (queue.empty())
                return CompanionTestServer::Answer{404, "{}"};
            const auto answer = queue.front();
            if (queue.size() > 1)
                queue.erase(queue.begin());
            return answer;
        });
        // Built after the classes and the handler are in place, so the first request already finds
        // them.
        state = std::make_unique<WaveFormsState>(container);
    }

    void TearDown() override
    {
        // The state goes first, while the container and server it uses still exist.
        state.reset();
        ScreenFixture::TearDown();
    }

    /** The companion answers these, one after the other, the last one for good. */
    void givenAnswers(const QString &fileName, std::vector<CompanionTestServer::Answer> queue) { answers[fileName] = std::move(queue); }
    void givenAnswer(const QString &fileName, const QByteArray &body) { givenAnswers(fileName, {{200, body}}); }

    /** Drops the files and waits for the end of the batch. */
    void recognise(const QStringList &names)
    {
        FileList added;
        for (const QString &name : names)
            added.push_back(makeFile(QStringLiteral("/stems/") + name));
        files().addFiles(added);
        state->recognition().classifyNew();
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.has("*** All instruments have been processed ***") || log.hasPrefix("Error:"); }, 20000))
            << log.dump();
        QCoreApplication::processEvents();
    }

    // Looks a track up by its original file name, which renaming leaves alone; nullptr if none
    // matches.
    InstrumentRef track(const QString &oldName)
    {
        for (const auto &t : *instruments().tracks) {
            if (t->oldName == oldName)
                return t;
        }
        return nullptr;
    }

    QStringList names()
    {
        QStringList out;
        for (const auto &t : *instruments().tracks)
            out << t->name;
        return out;
    }

    std::vector<CompanionTestServer::Seen> requestsTo(const QString &path) const
    {
        std::vector<CompanionTestServer::Seen> out;
        for (const auto &seen : server.requests) {
            if (seen.path == path)
                out.push_back(seen);
        }
        return out;
    }

    // The first captured analytics call with that name, or nullptr.
    const RecordingAnalytics::Call *event(const QString &name) const
    {
        for (const auto &call : analytics->calls) {
            if (call.kind == QLatin1String("capture") && call.name == name)
                return &call;
        }
        return nullptr;
    }

    std::map<QString, std::vector<CompanionTestServer::Answer>> answers;
    std::unique_ptr<WaveFormsState> state;
};

// renamingStyle "3" gives "Kick in", "2" all capitals, "1" title case and "4" lower case, with the
// companion's spaces trimmed. trackRename "2" keeps the file's name without its extension. The
// colour is othersTrackColor for "Default". For "None" it is black under Pro Tools, while Logic
// takes the class colour. A silent file is named after its file and goes to others, but keeps its
// recognised instrumentType.
TEST_F(RecognitionTest, PerFileStep_NamesClassesAndColoursEachFile)
{
    const struct
    {
        const char *what;
        QString file;
        QByteArray answer;
        QString renamingStyle = "3";
        QString trackRename = "1";
        QString colorCode = "Color palette";
        RunningDaws runningDaw = RunningDaws::Both;
        QString name;
        QString type;
        Argb color;
        std::optional<QString> instrumentType;
    } cases[] = {
        {"recognised", "Song_Kick.wav", recognised("kick", "drums", " kick in "), "3", "1", "Color palette", RunningDaws::Both,
         "Kick in", "drums", drumsColor, "kick"},
        {"type id replaced by its name", "bv.wav", recognised("BKV", "vocals", "bkv 1"), "3", "1", "Color palette", RunningDaws::Both,
         "Backing vox 1", "vocals", vocalsColor, "bkv"},
        // A file of no class, and a silent one, are named after the file without its extension.
        {"null instrument", "Pad.wav", R"({"info": {}, "instrument": [null], "name": "pad"})", "3", "1", "Color palette",
         RunningDaws::Both, "Pad", "others", othersTrackColor, "others"},
        {"unknown type", "theremin.wav", recognised("theremin", "keys", "theremin"), "3", "1", "Color palette", RunningDaws::Both,
         "Theremin", "others", othersTrackColor, "theremin"},
        {"keep filename", "My Kick_01.wav", recognised("kick", "drums", "kick"), "3", "2", "Color palette", RunningDaws::Both,
         "My kick_01", "drums", drumsColor, "kick"},
        {"upper case", "Song_Kick.wav", recognised("kick", "drums", "kick in"), "2", "1", "Color palette", RunningDaws::Both, "KICK IN",
         "drums", drumsColor, "kick"},
        {"title case", "Song_Kick.wav", recognised("kick", "drums", "kick in"), "1", "1", "Color palette", RunningDaws::Both, "Kick In",
         "drums", drumsColor, "kick"},
        {"lower case", "Song_Kick.wav", recognised("kick", "drums", "Kick In"), "4", "1", "Color palette", RunningDaws::Both, "kick in",
         "drums", drumsColor, "kick"},
        {"Pro Tools style Default", "Song_Kick.wav", recognised("kick", "drums", "kick"), "3", "1", "Default", RunningDaws::Both, "Kick",
         "drums", othersTrackColor, "kick"},
        {"Pro Tools style None", "Song_Kick.wav", recognised("kick", "drums", "kick"), "3", "1", "None", RunningDaws::ProTools, "Kick",
         "drums", 0xFF000000, "kick"},
        {"Logic takes the class colour", "Song_Kick.wav", recognised("kick", "drums", "kick"), "3", "1", "None", RunningDaws::Logic,
         "Kick", "drums", drumsColor, "kick"},
        {"silent", "Song_Kick.wav", recognised("kick", "drums", "kick", R"({"is_silence": "True"})"), "3", "1",
         "Color palette", RunningDaws::Both, "Song_kick", "others", othersTrackColor, "kick"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The same fixture serves every case, so tracks, files and log are cleared each time; the
        // answer queue for the file is replaced by givenAnswer.
        instruments().clearInstruments();
        files().clearFiles();
        log.clear();
        instruments().renamingStyle = StoredChoice<NamingStyle>::fromText(c.renamingStyle);
        instruments().trackRenameSettings = StoredChoice<TrackRenaming>::fromText(c.trackRename);
        instruments().colorCodeSettings = StoredChoice<ProToolsColorStyle>::fromText(c.colorCode);
        container.read(utilityStatesProvider).runningDaw = c.runningDaw;
        givenAnswer(c.file, c.answer);

        recognise({c.file});

        const InstrumentRef t = track(c.file);
        ASSERT_TRUE(t) << log.dump();
        EXPECT_EQ(t->name, c.name);
        EXPECT_EQ(t->type, c.type);
        EXPECT_EQ(t->color, c.color) << std::hex << t->color;
        EXPECT_EQ(t->instrumentType, c.instrumentType);
        EXPECT_TRUE(t->processed);
        // Processing has to be over once the batch ends, whatever the case.
        EXPECT_FALSE(flow().processing);
    }
}

// A track's name made from its file's name, or given by the companion, loses control and
// bidirectional characters: on screen U+202E turns what follows it around, typed into a DAW "\r"
// and a tab press Return and Tab. The file keeps its name.
TEST_F(RecognitionTest, NamesLoseControlAndBidiCharacters_TheFileKeepsItsName)
{
    // Carries a carriage return, a tab and U+202E, all of which names must drop.
    const QString file = QStringLiteral("Take\rone\t\u202E2.wav");
    const struct
    {
        const char *what;
        QByteArray answer;
        QString trackRename;
        QString name;
    } cases[] = {
        {"the file's name, as an others track", R"({"info": {}, "instrument": [null], "name": "pad"})", "1", "Takeone2"},
        {"the file's name kept", recognised("kick", "drums", "kick"), "2", "Takeone2"},
        {"a silent file's name", recognised("kick", "drums", "kick", R"({"is_silence": "True"})"), "1", "Takeone2"},
        {"the companion's name", recognised("kick", "drums", "kick\\r\\tin\\u202e"), "1", "Kickin"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        instruments().clearInstruments();
        files().clearFiles();
        log.clear();
        instruments().renamingStyle = StoredChoice<NamingStyle>::fromText(QStringLiteral("3"));
        instruments().trackRenameSettings = StoredChoice<TrackRenaming>::fromText(c.trackRename);
        givenAnswer(file, c.answer);

        files().addFiles({makeFile(QStringLiteral("/stems/") + file)});
        state->recognition().classifyNew();
        // Pending, the row shows the file's name as the track's.
        ASSERT_EQ(instruments().tracks->size(), 1u);
        // While pending, the name is the cleaned file name with its extension still on.
        EXPECT_EQ(instruments().tracks->front()->name, "Takeone2.wav");
        EXPECT_EQ(instruments().tracks->front()->fieldName(), "Takeone2.wav");
        // Only the closing line ends this wait: an "Error:" line would let it run to the timeout.
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.has("*** All instruments have been processed ***"); }, 20000)) << log.dump();
        QCoreApplication::processEvents();

        const InstrumentRef t = track(file);
        ASSERT_TRUE(t) << log.dump();
        EXPECT_EQ(t->name, c.name);
        EXPECT_EQ(t->fieldName(), c.name);
        // Path and file name keep the raw characters; only the track's name is cleaned.
        EXPECT_EQ(t->file->path, QStringLiteral("/stems/") + file);
        EXPECT_EQ(t->file->name, file);
    }
}

TEST_F(RecognitionTest, PerFileStep_EachNewFileIsPendingFirstAndAskedOnce)
{
    givenAnswer("Song_Kick.wav", recognised("kick", "drums", "kick"));
    givenAnswer("Song_Snare.wav", recognised("snare", "drums", "snare"));
    files().addFiles({makeFile("/stems/Song_Kick.wav"), makeFile("/stems/Song_Snare.wav")});

    state->recognition().classifyNew();
    // Both pending tracks are listed, in file order, before any answer.
    ASSERT_EQ(instruments().tracks->size(), 2u);
    // Pending tracks have the "pending" type and colour, listed in the order the files were added.
    EXPECT_EQ((*instruments().tracks)[0]->type, "pending");
    EXPECT_EQ((*instruments().tracks)[0]->color, pendingTrackColor);
    EXPECT_EQ((*instruments().tracks)[1]->oldName, "Song_Snare.wav");
    EXPECT_TRUE(flow().processing);
    // Song_Kick.wav and Song_Snare.wav give the repetition value "song", which is logged and sent
    // with each request.
    EXPECT_TRUE(log.has("repetition song"));
    // A repeated start finds no new file.
    state->recognition().classifyNew();
    EXPECT_EQ(instruments().tracks->size(), 2u);

    ASSERT_TRUE(QTest::qWaitFor([&] { return log.has("*** All instruments have been processed ***"); }, 20000)) << log.dump();
    EXPECT_EQ(names(), QStringList({"Kick", "Snare"}));
    EXPECT_EQ(requestsTo("/instrument").size(), 2u);
    EXPECT_EQ(requestsTo("/instrument")[0].query("repetition"), "song");
}

TEST_F(RecognitionTest, PerFileStep_QueryValuesArriveWhole)
{
    // '&', '#', '+' and '?' in file names would break a query that was not encoded.
    givenAnswer("Song A&B #1+?_Kick.wav", recognised("kick", "drums", "kick"));
    givenAnswer("Song A&B #1+?_Snare.wav", recognised("snare", "drums", "snare"));

    recognise({"Song A&B #1+?_Kick.wav", "Song A&B #1+?_Snare.wav"});

    const auto seen = requestsTo("/instrument");
    ASSERT_EQ(seen.size(), 2u);
    // The two requests may come in either order, so they are sorted before comparing.
    QStringList asked{seen[0].query("filename"), seen[1].query("filename")};
    asked.sort();
    EXPECT_EQ(asked, QStringList({"/stems/Song A&B #1+?_Kick.wav", "/stems/Song A&B #1+?_Snare.wav"}));
    // The repetition value keeps the special characters too, lowercased as "song a&b #1+?".
    EXPECT_EQ(seen[0].query("repetition"), "song a&b #1+?");
    EXPECT_EQ(seen[1].query("repetition"), "song a&b #1+?");
    EXPECT_TRUE(track("Song A&B #1+?_Kick.wav")->processed);
}

TEST_F(RecognitionTest, PerFileStep_RecognitionFailingIsAskedAgainUntilItAnswers)
{
    // A 500, a body that is not JSON and an empty instrument list each count as a failure and are
    // asked again. Only the fourth answer is used, so four requests are sent in all.
    givenAnswers("Song_Kick.wav", {{500, "{}"}, {200, "not json"}, {200, R"({"info": {}, "instrument": []})"},
                                   {200, recognised("kick", "drums", "kick")}});

    recognise({"Song_Kick.wav"});

    EXPECT_EQ(requestsTo("/instrument").size(), 4u);
    EXPECT_EQ(track("Song_Kick.wav")->type, "drums");
}

TEST_F(RecognitionTest, DeadCompanion_TheBarSaysSoWithTheWayOutUntilItAnswersAgain)
{
    givenAnswers("Song_Kick.wav", {{500, "{}"}, {200, recognised("kick", "drums", "kick")}});
    // Nothing listens where the settings point.
    platform().preferences().setInt(QString::fromLatin1(companionServerPortKey), freePort());
    // As the list's screen hands it in.
    const QString restartKey = QKeySequence(Qt::ControlModifier | Qt::MetaModifier | Qt::Key_F).toString(QKeySequence::NativeText);
    // The presenter carries the restart key text into the bar's message. This state replaces the
    // one from SetUp.
    WaveFormsPresenter presenter;
    presenter.restartKey = restartKey;
    state = std::make_unique<WaveFormsState>(container, presenter);
    files().addFiles({makeFile(QStringLiteral("/stems/Song_Kick.wav"))});
    state->recognition().classifyNew();

    // Once the companion is marked as not answering, the bar shows the message with the key and
    // keeps its spinner on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !flow().companionAnswering; }, 10000)) << log.dump();
    const QString said = state->bottomBar().progress.text;
    EXPECT_EQ(said, companionNotAnsweringText(restartKey));
    EXPECT_TRUE(said.contains(restartKey));
    EXPECT_TRUE(state->bottomBar().progress.spinner);

    // Back on its port: a refusal is an answer too, so the line goes back to the count.
    platform().preferences().setInt(QString::fromLatin1(companionServerPortKey), server.port());
    // The first answer on the right port is the queued 500, which still counts as answering. The
    // second answer then classes the file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !requestsTo("/instrument").empty(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return flow().companionAnswering; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.has("*** All instruments have been processed ***"); }, 10000)) << log.dump();
    EXPECT_EQ(track("Song_Kick.wav")->type, "drums");
    EXPECT_NE(state->bottomBar().progress.text, companionNotAnsweringText(restartKey));
}

TEST_F(RecognitionTest, PerFileStep_CustomKeywordGoesToTheRefreshRequest)
{
    // Every /instrument_refresh request gets this answer.
    server.answer(QStringLiteral("/instrument_refresh"),
                  {200, R"({"name": "lead vox & co", "info": {"channels": 2}})"});

    // "LeadVox" in the file name matches the custom type "Lead Vox", so the file goes to refresh
    // with that type's name instead of to /instrument.
    recognise({"MySong_LeadVox_01.wav"});

    EXPECT_TRUE(log.has("Found custom instrument: Lead Vox"));
    EXPECT_TRUE(requestsTo("/instrument").empty());
    const auto seen = requestsTo("/instrument_refresh");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].query("filename"), "/stems/MySong_LeadVox_01.wav");
    EXPECT_EQ(seen[0].query("instrument_name"), "Lead Vox");
    // Encoded once: the raw query carries the path's slashes as %2F, not %252F.
    EXPECT_TRUE(seen[0].rawQuery.contains("filename=%2Fstems%2FMySong_LeadVox_01.wav")) << seen[0].rawQuery.toStdString();

    const InstrumentRef t = track("MySong_LeadVox_01.wav");
    // The answer's name goes through style "3". Type and colour come from the class that holds the
    // custom type, instrumentType is the custom type's key, and the answer's info becomes the
    // track's info.
    EXPECT_EQ(t->name, "Lead vox & co");
    EXPECT_EQ(t->type, "vocals");
    EXPECT_EQ(t->color, vocalsColor);
    EXPECT_EQ(t->instrumentType, "lead vox");
    EXPECT_EQ(t->info->value("channels", 0), 2);
}

TEST_F(RecognitionTest, PerFileStep_CustomRefreshFailingFallsBackToRecognition)
{
    // Refresh always fails: after five tries the flow falls back to one /instrument request and
    // classes the file from that.
    server.answer(QStringLiteral("/instrument_refresh"), {500, "{}"});
    givenAnswer("MySong_LeadVox_01.wav", recognised("kick", "drums", "kick"));

    recognise({"MySong_LeadVox_01.wav"});

    EXPECT_EQ(requestsTo("/instrument_refresh").size(), 5u);
    EXPECT_EQ(requestsTo("/instrument").size(), 1u);
    EXPECT_EQ(track("MySong_LeadVox_01.wav")->type, "drums");
}

TEST_F(RecognitionTest, PerFileStep_FirstCustomTypeInClassOrderWins)
{
    (*container.read(instrumentProvider).instruments)[0]->types->push_back(InstrumentType::custom("song", "Song"));
    server.answer(QStringLiteral("/instrument_refresh"), {200, R"({"name": "x", "info": {}})"});

    recognise({"MySong_LeadVox_01.wav"});

    EXPECT_TRUE(log.has("Found custom instrument: Song"));
    EXPECT_EQ(requestsTo("/instrument_refresh")[0].query("instrument_name"), "Song");
    EXPECT_EQ(track("MySong_LeadVox_01.wav")->type, "drums");
}

TEST_F(RecognitionTest, Corrupted_DropsTrackAndFileAndStillEndsTheBatchWhenAnsweredLast)
{
    givenAnswer("Song_Kick.wav", recognised("kick", "drums", "kick"));
    // Answered last: refused once first.
    givenAnswers("Song_Broken.wav", {{500, "{}"}, {200, R"({"corrupted": true, "info": {}, "instrument": [null]})"}});

    recognise({"Song_Kick.wav", "Song_Broken.wav"});

    // The corrupted file loses both its track and its file entry, yet the end of batch still runs
    // and still reports.
    EXPECT_EQ(names(), QStringList({"Kick"}));
    ASSERT_EQ(files().files->size(), 1u);
    EXPECT_EQ(files().files->front()->name, "Song_Kick.wav");
    EXPECT_FALSE(flow().processing);
    ASSERT_TRUE(event("import_drag"));
}

TEST_F(RecognitionTest, Sort_TrackMovedToAClassWithoutTypesStays)
{
    givenAnswer("Song_Kick.wav", recognised("kick", "drums", "kick"));
    recognise({"Song_Kick.wav"});
    // The user moves it to "FX", a class without types.
    const InstrumentRef moved = track("Song_Kick.wav");
    // A move by hand changes the type and colour only; instrumentType stays "kick".
    moved->type = "fx";
    moved->color = fxColor;
    log.clear();

    givenAnswer("Song_Snare.wav", recognised("snare", "drums", "snare"));
    recognise({"Song_Snare.wav"});

    // The end of the batch orders by recognised type, which the move left as it was.
    EXPECT_EQ(names(), QStringList({"Kick", "Snare"}));
    EXPECT_EQ(moved->type, "fx");
    EXPECT_EQ(moved->color, fxColor);
    EXPECT_EQ(requestsTo("/instrument").size(), 2u) << "the moved file is not recognised anew";
}

TEST_F(RecognitionTest, EndOfBatch_ReportsTheAudibleTracksOnce)
{
    givenAnswer("Song_Kick.wav", recognised("kick", "drums", "kick"));
    givenAnswer("Song_Quiet.wav", recognised("snare", "drums", "snare", R"({"is_silence": "True"})"));
    // Routing and the DAW feed the report's "routing" and "daw" fields.
    container.read(routeOutputProvider).routing = true;
    container.read(utilityStatesProvider).runningDaw = RunningDaws::ProTools;

    recognise({"Song_Kick.wav", "Song_Quiet.wav"});

    ASSERT_TRUE(event("import_drag")) << log.dump();
    const Json &properties = event("import_drag")->properties;
    // Seven fields. "tracks" lists only audible tracks, so the silent Song_Quiet.wav is left out,
    // and "serial" comes from the fixture's machine lookup.
    EXPECT_EQ(properties.size(), 7u);
    EXPECT_EQ(properties["serial"], "C02SERIAL");
    ASSERT_EQ(properties["tracks"].size(), 1u);
    EXPECT_EQ(properties["tracks"][0]["oldName"], "Song_Kick.wav");
    EXPECT_EQ(properties["stereo2mono"], false);
    EXPECT_EQ(properties["strip_silence"], true);
    EXPECT_EQ(properties["routing"], true);
    EXPECT_EQ(properties["move_tracks"], false);
    EXPECT_EQ(properties["daw"], "protools");
    // Counts every call of that name, not only the first, to prove the batch reports exactly once.
    int captures = 0;
    for (const auto &call : analytics->calls)
        captures += call.name == QLatin1String("import_drag");
    EXPECT_EQ(captures, 1);
    // The silent file stays listed, as an empty file.
    EXPECT_EQ(instruments().tracks->size(), 2u);
    EXPECT_EQ(files().files->size(), 2u);
    EXPECT_EQ(track("Song_Quiet.wav")->type, "others");
}

TEST_F(RecognitionTest, EndOfBatch_NoSerialNoReport)
{
    // The serial lookup runs through bash. Exiting 1 leaves no serial, so an error is logged and
    // no report is sent, while processing still ends.
    processes->onProgram(QStringLiteral("bash"), ProcessResult{1, {}, QStringLiteral("ioreg: not found")});
    givenAnswer("Song_Kick.wav", recognised("kick", "drums", "kick"));

    recognise({"Song_Kick.wav"});

    EXPECT_TRUE(log.hasPrefix("Error:")) << log.dump();
    EXPECT_FALSE(event("import_drag"));
    EXPECT_FALSE(flow().processing);
}

TEST_F(RecognitionTest, GetCustomType_FallsBackToTheInstrumentType)
{
    // An instrument is matched whatever its case. Its lowercased name comes back with the type's
    // class, so "KICK" goes to drums.
    const Json byInstrument = state->recognition().customType(
        Json{{"instrument", Json::array({"KICK"})}, {"instrument_type", Json::array({"snare"})}, {"name", "Kick Kick"}});
    EXPECT_EQ(byInstrument, (Json{{"name", "kick kick"}, {"type", "drums"}}));
    // "none" falls through to instrument_type: "bkv" is found in Vocals, and the name becomes that
    // type's name, lowercased.
    const Json byType = state->recognition().customType(Json{{"instrument", Json::array({"none"})}, {"instrument_type", Json::array({"bkv"})}, {"name", "bkv"}});
    EXPECT_EQ(byType, (Json{{"name", "backing vox"}, {"type", "vocals"}}));
    // With no instrument at all, the name is empty and the type is others.
    const Json nothing = state->recognition().customType(Json{{"instrument", Json::array({nullptr})}});
    EXPECT_EQ(nothing, (Json{{"name", ""}, {"type", "others"}}));
}

} // namespace

namespace wave_forms_state_test {

TEST_F(RecognitionTest, Poll_OneCycleAtATimeASlowInfoIsDroppedAtItsLimitAndAskedAgainLater)
{
    // Any /info answer slower than half a second is dropped.
    platform().preferences().setDouble(QString::fromLatin1(audioInfoWaitLimitKey), 0.5);
    // Two processed tracks whose info is empty, so polling asks for both: Slow.wav first, then
    // Quick.wav.
    for (const char *name : {"Slow.wav", "Quick.wav"}) {
        auto track = std::make_shared<Instrument>(name, name, othersTrackColor, Json::object(), QStringLiteral("others"),
                                                  makeFile(QStringLiteral("/stems/") + name));
        track->processed = true;
        instruments().tracks->push_back(track);
    }
    server.answer(QStringLiteral("/info"), {200, R"({"channels": 1})"});
    // Counts the /info requests whose filename ends with the given name.
    const auto asksFor = [this](const char *name) {
        int n = 0;
        for (const auto &seen : requestsTo(QStringLiteral("/info")))
            n += seen.query(QStringLiteral("filename")).endsWith(QLatin1String(name));
        return n;
    };
    // Requests for Slow.wav get no answer until release(), so only the wait limit ends them.
    server.hold(QStringLiteral("/info"), [](const CompanionTestServer::Seen &seen) {
        return seen.query(QStringLiteral("filename")).endsWith(QStringLiteral("Slow.wav"));
    });

    // Ticks every few milliseconds: a hundred of them pass while the first answer is held.
    state->recognition().startPolling();
    // Until the drop, Slow.wav is asked once and Quick.wav not at all: a cycle sends one request
    // at a time and never repeats one already on its way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.has("Audio information of /stems/Slow.wav failed: Receive timeout"); }, 10000))
        << log.dump();
    EXPECT_EQ(asksFor("Slow.wav"), 1) << "not asked again while on its way";
    EXPECT_EQ(asksFor("Quick.wav"), 0) << "one request at a time";

    // The cycle goes on after the drop; a later one asks for the slow file again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return track("Quick.wav")->info && !track("Quick.wav")->info->empty(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return asksFor("Slow.wav") == 2; }, 10000));
    // The held answers go out; Slow.wav finally gets its info, having been asked at most three
    // times.
    server.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return track("Slow.wav")->info && !track("Slow.wav")->info->empty(); }, 10000));
    EXPECT_EQ(asksFor("Quick.wav"), 1);
    EXPECT_LE(asksFor("Slow.wav"), 3);
}

} // namespace
