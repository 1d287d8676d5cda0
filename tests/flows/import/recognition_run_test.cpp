// The recognition run on its own, without a list: what it owes its owner when the owner closes
// it midway, files the companion refuses or never answers for, and the end of a batch whose
// only file could not be read. The recognition rules
// themselves are shown through the track list's state (wave_forms_state_test.cpp).

#include "flows/import/recognition_run.h"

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

// Only a companion that gives no usable answer is asked again, and not for ever: then the file
// is named with why, and the drop ends.
TEST_F(RecognitionRunTest, NoUsableAnswer_AskedABoundedNumberOfTimesThenNamed)
{
    {
        SCOPED_TRACE("a fault on the companion's side");
        server.answer(QStringLiteral("/instrument"), {500, R"({"error": "Internal error"})"});
        drop("Kick.wav");
        ASSERT_TRUE(waitUntil([&] { return !flow().processing; })) << log.dump();
        EXPECT_EQ(server.requests.size(), 12u);
        EXPECT_EQ(files().unreadable, QStringList{"Kick.wav (cannot be read)"});
        EXPECT_TRUE(flow().companionAnswering);
    }
    {
        SCOPED_TRACE("a companion that took the file and went silent");
        files().resetFiles();
        server.requests.clear();
        server.hold(QStringLiteral("/instrument"));
        drop("Snare.wav");
        ASSERT_TRUE(waitUntil([&] { return !flow().processing; }, std::chrono::seconds(20))) << log.dump();
        EXPECT_EQ(server.requests.size(), 1u) << "asking again would only queue behind the first";
        EXPECT_EQ(files().unreadable, QStringList{"Snare.wav (the companion did not answer)"});
        server.release();
    }
    {
        SCOPED_TRACE("nothing listening");
        files().resetFiles();
        platform().preferences().setInt(QString::fromLatin1(companionServerPortKey), freePort());
        drop("Hats.wav");
        ASSERT_TRUE(waitUntil([&] { return !flow().companionAnswering; })) << log.dump();
        ASSERT_TRUE(waitUntil([&] { return !flow().processing; }, std::chrono::seconds(20))) << log.dump();
        EXPECT_EQ(log.lines().filter(QStringLiteral("Recognition of /stems/Hats.wav failed")).size(), 12);
        EXPECT_EQ(files().unreadable, QStringList{"Hats.wav (the companion did not answer)"});
        EXPECT_TRUE(instruments().tracks->empty());
    }
}

} // namespace
