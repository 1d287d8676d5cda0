// The recognition run on its own, without a list: what it owes its owner when the owner closes
// it midway or the workspace empties, files the companion refuses, a companion that does not
// answer for a while, and the end of a batch whose only file could not be read. The recognition rules
// themselves are shown through the track list's state (wave_forms_state_test.cpp).

#include "flows/import/recognition_run.h"

#include "core/async.h"
#include "core/in_flight_limit.h"
#include "daw/services/local_server_repository.h"
#include "platform/preferences.h"
#include "support/recognition_fixture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace cadro;
using namespace cadro::test;

namespace {

class RecognitionRunTest : public RecognitionFixture
{
protected:
    void SetUp() override
    {
        RecognitionFixture::SetUp();
        run = std::make_unique<RecognitionRun>(container);
    }

    void TearDown() override
    {
        run.reset();
        ScreenFixture::TearDown();
    }

    void drop(const QString &name)
    {
        files().addFiles({makeFile(QStringLiteral("/stems/") + name)});
        run->classifyNew();
    }

    std::unique_ptr<RecognitionRun> run;
};

TEST_F(RecognitionRunTest, Close_MidBatchLowersTheFlagItRaisedAndWritesNothingMore)
{
    // The companion refuses until the test lets it answer.
    bool answering = false;
    server.answerWith(QStringLiteral("/instrument"), [&](const CompanionTestServer::Seen &) {
        if (!answering)
            return CompanionTestServer::Answer{500, "{}"};
        return CompanionTestServer::Answer{
            200, R"({"corrupted": false, "info": {}, "instrument": ["kick"], "category": ["drums"], "name": "kick"})"};
    });
    // The request, and the challenge before it on a first connection, arrive well within the
    // companion's patience: the list says nothing of a companion that does not answer.
    setTimeScale(0.01);
    drop("Song_Kick.wav");
    ASSERT_EQ(instruments().tracks->size(), 1u);
    EXPECT_TRUE(flow().processing);
    ASSERT_TRUE(waitUntil([&] { return !server.requests.empty(); }));

    EXPECT_EQ(notificationsOf(flow(), [&] { run->close(); }), 1);
    EXPECT_FALSE(flow().processing);
    EXPECT_TRUE(run->isClosed());

    // The step stops at its next wait and asks no more: the track stays as it was and no batch ends.
    answering = true;
    const size_t asked = server.requests.size();
    letAppTimePass(std::chrono::seconds(20));
    EXPECT_LE(server.requests.size(), asked + 1) << "at most the request already on its way";
    EXPECT_EQ(instruments().tracks->front()->type, "pending");
    EXPECT_FALSE(flow().processing);
    EXPECT_FALSE(log.has("*** All instruments have been processed ***"));
}

// Every open track list starts a recognition when the track list changes; one that starts
// while the first is still listing its files finds all of them taken.
TEST_F(RecognitionRunTest, ClassifyNew_AnotherRunStartedByTheFirstNewTrack_EachFileOnce)
{
    server.answer(QStringLiteral("/instrument"),
                  {200, R"({"corrupted": false, "info": {}, "instrument": ["kick"], "category": ["drums"], "name": "kick"})"});
    RecognitionRun second(container);
    bool started = false;
    QObject::connect(&instruments(), &ChangeNotifier::changed, &second, [&] {
        if (!std::exchange(started, true))
            second.classifyNew();
    });
    files().addFiles({makeFile(QStringLiteral("/stems/Kick.wav")), makeFile(QStringLiteral("/stems/Violin.wav")),
                      makeFile(QStringLiteral("/stems/Piano.wav"))});
    run->classifyNew();

    ASSERT_TRUE(started);
    QStringList names;
    for (const auto &track : *instruments().tracks)
        names << track->oldName;
    EXPECT_EQ(names, (QStringList{"Kick.wav", "Violin.wav", "Piano.wav"}));
    ASSERT_TRUE(waitUntil([&] { return !flow().processing; })) << log.dump();
    EXPECT_EQ(instruments().tracks->size(), 3u);
    EXPECT_EQ(server.requests.size(), 3u);
}

TEST_F(RecognitionRunTest, UnreadableOnlyFile_TheNamesStayWithTheFileListAfterTheRunClosed)
{
    server.answer(QStringLiteral("/instrument"), {200, R"({"corrupted": true, "info": {}, "instrument": [null]})"});
    // As the list does: an empty file list closes it.
    QObject::connect(&files(), &ChangeNotifier::changed, [this] {
        if (files().files->empty())
            run->close();
    });
    drop("Broken.wav");

    ASSERT_TRUE(waitUntil([&] { return run->isClosed(); })) << log.dump();
    EXPECT_EQ(files().unreadableLine(), "Could not read: Broken.wav (not an audio file)");
    EXPECT_TRUE(instruments().tracks->empty());
    EXPECT_FALSE(flow().processing);
}

TEST_F(RecognitionRunTest, UnreadableAmongOthers_NamedWithWhyAndTheBatchEnds)
{
    server.answerWith(QStringLiteral("/instrument"), [](const CompanionTestServer::Seen &seen) {
        if (seen.query(QStringLiteral("filename")).endsWith(QLatin1String("Broken.wav")))
            return CompanionTestServer::Answer{200, R"({"corrupted": true, "info": {}, "instrument": [null]})"};
        return CompanionTestServer::Answer{
            200, R"({"corrupted": false, "info": {}, "instrument": ["kick"], "category": ["drums"], "name": "kick"})"};
    });
    files().addFiles({makeFile(QStringLiteral("/stems/Kick.wav")), makeFile(QStringLiteral("/stems/Broken.wav"))});
    run->classifyNew();

    ASSERT_TRUE(waitUntil([&] { return log.has("*** All instruments have been processed ***"); })) << log.dump();
    EXPECT_EQ(files().unreadable, QStringList{"Broken.wav (not an audio file)"});
    EXPECT_EQ(instruments().tracks->size(), 1u);
    EXPECT_FALSE(flow().processing);

    // The next batch names its own.
    files().addFiles({makeFile(QStringLiteral("/stems/Snare.wav"))});
    run->classifyNew();
    EXPECT_TRUE(files().unreadable.isEmpty());
}

// A file the companion refuses is answered once and counted as done, whichever way it is asked
// about; the other files of the drop finish.
TEST_F(RecognitionRunTest, Refused_AskedOnceNamedWithWhyAndTheRestFinishes)
{
    struct Case
    {
        CompanionTestServer::Answer answer;
        const char *why;
    };
    const std::vector<Case> cases = {
        {{400, R"({"error": "Not a regular file: /stems/Odd.wav"})"}, "cannot be read"},
        {{403, R"({"error": "The file cannot be read"})"}, "cannot be read"},
        {{404, R"({"error": "No such file"})"}, "cannot be read"},
        {{422, R"({"error": "Cannot decode audio file"})"}, "not an audio file"},
        {{200, R"({"corrupted": true, "info": {}, "instrument": [null]})"}, "not an audio file"},
    };
    // The user's own keyword sends "Lead Odd.wav" to the refresh request, which refuses alike.
    auto lead = std::make_shared<InstrumentClass>(
        "Vocals", 0xFF0000AA, std::make_shared<InstrumentTypeList>(InstrumentTypeList{InstrumentType::custom("lead", "Lead")}));
    *container.read(instrumentProvider).instruments = {lead};
    for (const char *odd : {"Odd.wav", "Lead Odd.wav"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(odd) + " " + std::to_string(c.answer.status) + " " + c.answer.body.toStdString());
            files().resetFiles();
            instruments().tracks = std::make_shared<InstrumentList>();
            server.requests.clear();
            const auto answer = [&](const CompanionTestServer::Seen &seen) {
                if (seen.query(QStringLiteral("filename")).endsWith(QLatin1String("Odd.wav")))
                    return c.answer;
                return CompanionTestServer::Answer{
                    200, R"({"corrupted": false, "info": {}, "instrument": ["kick"], "category": ["drums"], "name": "kick"})"};
            };
            server.answerWith(QStringLiteral("/instrument"), answer);
            server.answerWith(QStringLiteral("/instrument_refresh"), answer);
            const int ended = log.lines().count(QStringLiteral("*** All instruments have been processed ***"));
            files().addFiles({makeFile(QStringLiteral("/stems/Kick.wav")), makeFile(QStringLiteral("/stems/") + odd)});
            run->classifyNew();

            ASSERT_TRUE(waitUntil([&] { return log.lines().count(QStringLiteral("*** All instruments have been processed ***")) > ended; }))
                << log.dump();
            EXPECT_EQ(files().unreadable, QStringList{QString::fromLatin1(odd) + " (" + c.why + ")"});
            EXPECT_EQ(server.requests.size(), 2u) << "one request for each file";
            ASSERT_EQ(instruments().tracks->size(), 1u);
            EXPECT_EQ(instruments().tracks->front()->oldName, "Kick.wav");
            EXPECT_EQ(files().files->size(), 1u);
            EXPECT_FALSE(flow().processing);
        }
    }
}

// A companion that gives no usable answer is asked again until it does: the file stays pending
// meanwhile, and the list says it waits while nothing answers at all.
TEST_F(RecognitionRunTest, NoUsableAnswer_AskedUntilTheCompanionAnswers)
{
    const QByteArray kick = R"({"corrupted": false, "info": {}, "instrument": ["kick"], "category": ["drums"], "name": "kick"})";
    const auto recognised = [&] {
        return waitUntil([&] { return !flow().processing; }, std::chrono::seconds(20)) && instruments().tracks->size() == 1
               && instruments().tracks->front()->processed && files().unreadable.isEmpty();
    };
    {
        SCOPED_TRACE("a fault on the companion's side, then an answer it cannot read, many times over");
        int asked = 0;
        server.answerWith(QStringLiteral("/instrument"), [&](const CompanionTestServer::Seen &) {
            ++asked;
            if (asked <= 10)
                return CompanionTestServer::Answer{500, R"({"error": "Internal error"})"};
            if (asked <= 20)
                return CompanionTestServer::Answer{200, R"({"info": "none"})"};
            return CompanionTestServer::Answer{200, kick};
        });
        drop("Kick.wav");
        EXPECT_TRUE(recognised()) << log.dump();
        EXPECT_EQ(asked, 21);
        EXPECT_TRUE(flow().companionAnswering) << "it answered every time";
    }
    {
        SCOPED_TRACE("a companion that took the file and went silent for longer than a request waits");
        files().resetFiles();
        instruments().tracks = std::make_shared<InstrumentList>();
        server.requests.clear();
        server.answer(QStringLiteral("/instrument"), {200, kick});
        server.hold(QStringLiteral("/instrument"));
        drop("Snare.wav");
        ASSERT_TRUE(waitUntil([&] { return !flow().companionAnswering; })) << "the list says it waits";
        ASSERT_TRUE(waitUntil([&] { return log.lines().filter(QStringLiteral("Recognition of /stems/Snare.wav failed: Receive timeout")).size() >= 2; },
                              std::chrono::seconds(20)))
            << log.dump();
        EXPECT_EQ(instruments().tracks->front()->type, "pending") << "the file stays";
        EXPECT_TRUE(flow().processing);
        server.release();
        EXPECT_TRUE(recognised()) << log.dump();
        EXPECT_TRUE(flow().companionAnswering);
    }
    {
        SCOPED_TRACE("nothing listening, then the companion back on its port");
        files().resetFiles();
        instruments().tracks = std::make_shared<InstrumentList>();
        platform().preferences().setInt(QString::fromLatin1(companionServerPortKey), freePort());
        drop("Hats.wav");
        ASSERT_TRUE(waitUntil([&] { return !flow().companionAnswering; })) << log.dump();
        ASSERT_TRUE(waitUntil([&] { return log.lines().filter(QStringLiteral("Recognition of /stems/Hats.wav failed")).size() > 12; },
                              std::chrono::seconds(20)))
            << log.dump();
        EXPECT_EQ(instruments().tracks->size(), 1u) << "the file stays";
        EXPECT_TRUE(files().unreadable.isEmpty());
        platform().preferences().setInt(QString::fromLatin1(companionServerPortKey), server.port());
        EXPECT_TRUE(recognised()) << log.dump();
        EXPECT_TRUE(flow().companionAnswering);
    }
}

// "Clear" empties the files while the companion holds the answers: the batch ends there (its flag
// goes down, its requests in flight end and free their turns), its late answers write nothing,
// and the same run takes the next drop.
TEST_F(RecognitionRunTest, WorkspaceEmptiedMidBatch_TheBatchAndItsRequestsEnd_TheNextDropIsRecognised)
{
    server.answer(QStringLiteral("/instrument"),
                  {200, R"({"corrupted": false, "info": {}, "instrument": ["kick"], "category": ["drums"], "name": "kick"})"});
    server.hold(QStringLiteral("/instrument"));
    files().addFiles({makeFile(QStringLiteral("/stems/Kick.wav")), makeFile(QStringLiteral("/stems/Bass.wav"))});
    run->classifyNew();
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 2; })) << log.dump();

    instruments().tracks = std::make_shared<InstrumentList>();
    files().resetFiles();
    EXPECT_FALSE(flow().processing);
    // Well before a request would give up waiting by itself.
    ASSERT_TRUE(waitUntil([&] { return companionRequestLimit().inFlight() == 0; }, std::chrono::milliseconds(100)))
        << "the requests in flight ended";

    server.release();
    files().addFiles({makeFile(QStringLiteral("/stems/Keys.wav"))});
    run->classifyNew();
    ASSERT_TRUE(waitUntil([&] { return log.has("*** All instruments have been processed ***"); })) << log.dump();
    QStringList names;
    for (const auto &track : *instruments().tracks)
        names << track->oldName;
    EXPECT_EQ(names, QStringList{"Keys.wav"}) << "nothing of the emptied batch came back";
    EXPECT_FALSE(flow().processing);
}

} // namespace
