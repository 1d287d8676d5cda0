/*
 * Drives a running companion server over HTTP and checks its answers: audio information and peak
 * lists for generated files, JSON errors with 4xx codes for unusable requests, 501 and 503 for
 * operations this system cannot perform, and the lines it logs for each request. Each test makes
 * its own CompanionProcess, sends requests through get, post or startGet, and reads the reply's
 * status, body and parsed JSON. Audio inputs are written by writeAudio into the fixture's
 * TempFolder, and file paths always go into the query through encoded(). Some tests also wait on
 * the server's output to check what it logged.
 */
#include "audio_fixtures.h"
#include "companion_process.h"
#include "support/test_support.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

class CompanionServerTest : public ::testing::Test
{
protected:
    // Writes a 2 s, 24-bit, 48 kHz stereo WAV (96000 frames / 48000 Hz = 2 s) with a 440 Hz left
    // channel at 0.5 and a 660 Hz right channel at 0.25, and returns its path. The name holds
    // spaces and an ampersand, so a request finds the file only if its path is percent-encoded.
    QString givenStereoSine()
    {
        const QString path = folder.file(QStringLiteral("Song A_Kick & Snare.wav"));
        writeAudio(path, {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2, 96000}, leftRight(sine(440, 0.5, 48000), sine(660, 0.25, 48000)));
        return path;
    }

    // Holds every file a test writes for as long as the fixture lives, so paths handed to the
    // server stay valid through all its requests.
    TempFolder folder;
};

TEST_F(CompanionServerTest, Info_GeneratedFiles_AnswerTheirAudioInformation)
{
    // One generated file and what /info must report for it; bitDepth is the reported value, so
    // float WAV is expected as 32 and MP3 as 16, and silence is the text the server sends, "True"
    // or "False".
    struct Case
    {
        const char *name;
        AudioSpec spec;
        SampleAt sample;
        int bitDepth;
        const char *silence;
    };
    const Case cases[] = {
        {"stereo sine.wav", {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2, 24000}, leftRight(sine(440, 0.5, 48000), sine(660, 0.5, 48000)), 24, "False"},
        {"silent.wav", {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 44100}, silence(), 16, "True"},
        {"mono 24.aiff", {SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 96000, 1, 48000}, sine(100, 0.5, 96000), 24, "False"},
        {"float.wav", {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, 22050}, sine(100, 0.5, 44100), 32, "False"},
        {"lossless.flac", {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 1, 44100}, sine(100, 0.5, 44100), 16, "False"},
        {"bounce.mp3", {SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, 44100}, sine(100, 0.5, 44100), 16, "False"},
    };
    // One server answers every case in turn, so later cases also show it still serves after
    // earlier ones.
    CompanionProcess server;
    for (const Case &c : cases) {
        const QString path = folder.file(QString::fromUtf8(c.name));
        writeAudio(path, c.spec, c.sample);
        const CompanionReply reply = server.get("/info?filename=" + encoded(path));
        // A non-200 reply ends the test here, naming the case and printing the body, since the
        // field checks below would read an error body.
        ASSERT_EQ(reply.status, 200) << c.name << reply.body.toStdString();
        const Json info = reply.json();
        EXPECT_EQ(info.value("channels", 0), c.spec.channels) << c.name;
        EXPECT_EQ(info.value("sample_rate", 0), c.spec.sampleRate) << c.name;
        EXPECT_EQ(info.value("bit_depth", 0), c.bitDepth) << c.name;
        // Duration is derived from frames over rate and allowed 0.06 s either way; e.g. the mono
        // AIFF case expects 48000 / 96000 = 0.5 s, and the stereo sine 24000 / 48000 = 0.5 s.
        EXPECT_NEAR(info.value("duration", 0.0), double(c.spec.frames) / c.spec.sampleRate, 0.06) << c.name;
        EXPECT_EQ(info.value("is_silence", ""), c.silence) << c.name;
    }
}

TEST_F(CompanionServerTest, Wave_StereoSine_AnswersTheAskedNumberOfPeaks)
{
    CompanionProcess server;
    const QString path = givenStereoSine();
    // At 30000 points each peak covers 96000 / 30000 = 3.2 frames, too few to meet a crest of the
    // sine, so only the count is checked for it.
    for (int points : {1, 1000, 30000}) {
        const CompanionReply reply = server.get("/wave?filename=" + encoded(path) + "&num_points=" + QByteArray::number(points));
        ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
        const Json wave = reply.json()["wave"];
        ASSERT_TRUE(wave.is_array());
        // The array must hold exactly num_points entries, including the single peak that covers
        // the whole file.
        ASSERT_EQ(wave.size(), std::size_t(points));
        // 1000 points over 2 s at 48 kHz: 96 frames each, more than a 440 Hz period, so every peak is the louder channel's.
        if (points <= 1000) {
            for (const Json &peak : wave)
                EXPECT_NEAR(peak.get<double>(), 0.5, 0.001);
        }
    }
}

TEST_F(CompanionServerTest, Server_EveryLoopbackName_ReachesIt)
{
    CompanionProcess server;
    const QString path = givenStereoSine();
    // The same /info request, sent to each host name in turn, must be answered 200 by this one
    // server.
    for (const QString &host : {QStringLiteral("127.0.0.1"), QStringLiteral("localhost"), QStringLiteral("0.0.0.0")}) {
        const CompanionReply reply = server.get("/info?filename=" + encoded(path), host);
        EXPECT_EQ(reply.status, 200) << host.toStdString();
    }
}

TEST_F(CompanionServerTest, Server_HostileRequests_Get4xxJsonAndServingGoesOn)
{
    CompanionProcess server;
    const QString audio = givenStereoSine();
    // The file has a .wav name and starts with RIFF but holds no audio, so the server must judge
    // it by its content and answer 422.
    const QString text = folder.file(QStringLiteral("notes.wav"));
    writeNotAudio(text, "RIFF but not really a wave file");

    struct Case
    {
        const char *name;
        QByteArray method;
        QByteArray path;
        QByteArray body;
        int status;
    };
    // Each case sends one unusable request: 400 for missing, relative, non-numeric or zero
    // parameters, a web address, a folder or an endless device; 404 for a missing file or unknown
    // endpoint; 405 for a wrong method; 413 and 414 for an oversized body and address; 422 for a
    // readable file that is not audio.
    const Case cases[] = {
        {"info without file name", "GET", "/info", {}, 400},
        {"relative path", "GET", "/info?filename=song.wav", {}, 400},
        {"web address", "GET", "/info?filename=" + encoded(QStringLiteral("https://example.com/song.wav")), {}, 400},
        {"missing file", "GET", "/info?filename=" + encoded(folder.file(QStringLiteral("gone.wav"))), {}, 404},
        {"folder", "GET", "/info?filename=" + encoded(folder.path()), {}, 400},
        {"endless device", "GET", "/info?filename=%2Fdev%2Fzero", {}, 400},
        {"not audio", "GET", "/info?filename=" + encoded(text), {}, 422},
        {"wave of non-audio", "GET", "/wave?filename=" + encoded(text) + "&num_points=10", {}, 422},
        {"wave without points", "GET", "/wave?filename=" + encoded(audio), {}, 400},
        {"wave with word points", "GET", "/wave?filename=" + encoded(audio) + "&num_points=many", {}, 400},
        {"wave with no points", "GET", "/wave?filename=" + encoded(audio) + "&num_points=0", {}, 400},
        {"click at a word", "GET", "/click_at?x=left&y=10", {}, 400},
        {"click without y", "GET", "/click_at?x=10", {}, 400},
        {"strip without x3", "GET", "/set_strip?x1=-48&x2=10&x4=5", {}, 400},
        {"strip with decimals", "GET", "/set_strip?x1=-48.5&x2=10&x3=5&x4=5", {}, 400},
        // Sixteen times the address limit: more only adds copying through both HTTP stacks.
        {"1 MB query", "GET", "/info?filename=" + QByteArray(1024 * 1024, 'a'), {}, 414},
        {"typing without JSON", "POST", "/type_text", "text=hello", 400},
        {"typing a number", "POST", "/type_text", R"({"text": 5})", 400},
        {"typing with a negative delay", "POST", "/type_text", R"({"text": "a", "delay": -1})", 400},
        {"unknown key", "POST", "/key_press", R"({"key": "hyperdrive"})", 400},
        {"key presses without count", "POST", "/multiple_key_press", R"({"key": "up"})", 400},
        {"click with a word for x", "POST", "/click_with_modifiers", R"({"x": "far", "y": 1, "modifiers": []})", 400},
        {"click with an unknown modifier", "POST", "/click_with_modifiers", R"({"x": 1, "y": 1, "modifiers": ["hyper"]})", 400},
        {"2 MB body", "POST", "/type_text", QByteArray(2 * 1024 * 1024, '{'), 413},
        {"unknown endpoint", "GET", "/format_disk", {}, 404},
        {"wrong method", "POST", "/info", "{}", 405},
    };
    // All cases go to the same server in order, so a request that stopped the server would fail
    // every later case and the last check.
    for (const Case &c : cases) {
        const CompanionReply reply = c.method == "GET" ? server.get(c.path) : server.post(c.path, c.body);
        // Only the first 300 characters of the body are printed, since some replies may echo large
        // inputs.
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body.left(300).toStdString();
        const Json error = reply.json();
        // Even the 1 MB address and the 2 MB body must be refused with a JSON object whose "error"
        // is a string.
        EXPECT_TRUE(error.is_object() && error.contains("error") && error["error"].is_string()) << c.name;
    }
    // A good request after all the hostile ones must still be answered 200.
    EXPECT_EQ(server.get("/info?filename=" + encoded(audio)).status, 200);
}

TEST_F(CompanionServerTest, SetStrip_FourIntegers_AreKeptAndLogged)
{
    CompanionProcess server;
    const CompanionReply reply = server.get("/set_strip?x1=-48&x2=120&x3=5&x4=40");
    ASSERT_EQ(reply.status, 200);
    // The reply echoes the four integers as parsed, negative x1 included.
    EXPECT_EQ(reply.json(), (Json{{"x1", -48}, {"x2", 120}, {"x3", 5}, {"x4", 40}}));
    // The log names them in order x1 to x4: threshold, minimum duration, clip start pad and clip
    // end pad.
    EXPECT_TRUE(server.waitForOutput(QStringLiteral("threshold -48, minimum duration 120, clip start pad 5, clip end pad 40"), 5000));
}

TEST_F(CompanionServerTest, LogicProOperations_AnswerNotAvailableAndLogTheBody)
{
    CompanionProcess server;
    const CompanionReply create = server.get("/createNewAudioTrack");
    // /createNewAudioTrack answers 501 to a plain GET, with no body.
    EXPECT_EQ(create.status, 501);
    EXPECT_EQ(create.json(), (Json{{"error", "Logic Pro is not available on this system"}}));
    // Each of these routes is POSTed the same JSON body; the queries on the strip-silence routes
    // do not change the 501 answer.
    for (const QByteArray &path : {"/import_audio_logic", "/close_color_palette_and_delete_first_track", "/rename_clips_logic",
                                  "/strip_silence_on_each_tracks_logic?threshold_param=-40&minimum_param=0.1&pre_param=0.01&post_param=0.02",
                                  "/strip_silence_on_selected_tracks_logic?threshold_param=-40&minimum_param=0.1&pre_param=0.01&post_param=0.02"}) {
        const CompanionReply reply = server.post(path, R"({"tracks":[{"name":"Kick"}]})");
        EXPECT_EQ(reply.status, 501) << path.toStdString();
        EXPECT_EQ(reply.json(), (Json{{"error", "Logic Pro is not available on this system"}})) << path.toStdString();
    }
    // The body is logged as sent, byte for byte, so one wait at the end covers the posts above.
    EXPECT_TRUE(server.waitForOutput(QStringLiteral(R"(Logic Pro request body: {"tracks":[{"name":"Kick"}]})"), 5000));
}

TEST_F(CompanionServerTest, SyntheticInput_WithoutDisplay_Answers503)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // DISPLAY is removed before the server starts, so every synthetic input route must answer 503
    // rather than act.
    environment.remove(QStringLiteral("DISPLAY"));
    CompanionProcess server(environment);
    const CompanionReply click = server.get("/click_at?x=10&y=10");
    EXPECT_EQ(click.status, 503);
    EXPECT_EQ(click.json().value("error", ""), "No X display: synthetic input is not available on this system");
    // These bodies are well formed, unlike those refused with 400 in the hostile test, so the 503
    // comes from the missing display and not from validation.
    EXPECT_EQ(server.postJson("/type_text", Json{{"text", "hi"}, {"delay", 0.03}, {"exact", true}}).status, 503);
    EXPECT_EQ(server.postJson("/key_press", Json{{"key", "enter"}}).status, 503);
    EXPECT_EQ(server.postJson("/multiple_key_press", Json{{"key", "up"}, {"count", 10}}).status, 503);
    EXPECT_EQ(server.postJson("/click_with_modifiers", Json{{"x", 1}, {"y", 2}, {"modifiers", {"shift", "alt"}}}).status, 503);
}

TEST_F(CompanionServerTest, Server_EveryRequest_IsLoggedWithItsOutcome)
{
    CompanionProcess server;
    server.get("/info?filename=" + encoded(givenStereoSine()));
    server.get("/info");
    // Both replies have come back when output() is read, and the test expects their log lines to
    // be there already.
    const QString log = server.output();
    EXPECT_TRUE(log.contains(QStringLiteral("Request: GET /info?filename=")));
    // A reply line carries the full address, the status and the time taken in whole milliseconds.
    EXPECT_TRUE(log.contains(QRegularExpression(QStringLiteral(R"(GET /info\?filename=\S+ -> 200 \(\d+ ms\))"))));
    EXPECT_TRUE(log.contains(QStringLiteral(R"(GET /info -> 400)")));
    // The raw string keeps the backslashes: the error is expected in the log as escaped JSON text.
    EXPECT_TRUE(log.contains(QStringLiteral(R"(Missing parameter \"filename\")")));
}

TEST_F(CompanionServerTest, Server_LongFilesBeingRead_ShortInfoAnswersMeanwhile)
{
    // 4 GB of silence: every pass reads it to the end, for many seconds.
    const QString longFile = folder.file(QStringLiteral("long take.wav"));
    // The value passed fixes the file's length; writing it stays quick, while every request that
    // reads it runs long.
    writeSparseSilentWav(longFile, 0xfff00000u);
    const QString shortFile = givenStereoSine();
    CompanionProcess server;
    const QByteArray longName = encoded(longFile);
    // The empty repetition value on /instrument is part of the address as sent.
    const QByteArray longPaths[] = {"/info?filename=" + longName, "/wave?filename=" + longName + "&num_points=1000",
                                    "/instrument?filename=" + longName + "&repetition=", "/instrument_refresh?filename=" + longName + "&instrument_name=Take"};
    std::vector<PendingReply> longReads;
    // Each long request is started without waiting for its reply, and the next goes out only once
    // the server has logged its Request line, so all four are inside their handlers before the
    // short request is sent.
    for (const QByteArray &path : longPaths) {
        longReads.push_back(server.startGet(path));
        ASSERT_TRUE(server.waitForOutput(QStringLiteral("Request: GET ") + QString::fromUtf8(path))) << path.toStdString();
    }

    // If the server handled one request at a time, this reply would wait behind the four long
    // reads.
    const CompanionReply reply = server.get("/info?filename=" + encoded(shortFile));
    EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
    EXPECT_EQ(reply.json().value("channels", 0), 2);
    // Each long read must still be running after the short reply came back.
    for (std::size_t i = 0; i < longReads.size(); ++i)
        EXPECT_FALSE(longReads[i].isFinished()) << longPaths[i].toStdString();
}

TEST_F(CompanionServerTest, Server_AddressWithPercentSigns_IsLoggedAsItCame)
{
    CompanionProcess server;
    // "%2F" once came out as "200F": the status took the place of "%2".
    const QByteArray info = "/info?filename=" + encoded(givenStereoSine());
    // The encoded path must hold %2F, so the logged address really has a percent sign followed by
    // digits.
    ASSERT_TRUE(info.contains("%2F"));
    const struct
    {
        QByteArray address;
        const char *outcome;
    } cases[] = {
        {info, " -> 200 ("},
        {"/no%2Fsuch%20endpoint%3F", " -> 404 ("},
    };
    for (const auto &c : cases) {
        server.get(c.address);
        // The expected line is built by plain concatenation, not arg(), so the percent signs in
        // the address are never taken as placeholders.
        const QString line = QStringLiteral("Reply: GET ") + QString::fromUtf8(c.address) + QString::fromUtf8(c.outcome);
        // On a miss the whole log is printed next to the line that was awaited.
        EXPECT_TRUE(server.waitForOutput(line, 5000)) << line.toStdString() << "\n" << server.output().toStdString();
    }
}

TEST_F(CompanionServerTest, Server_PortTaken_ExitsWithAnError)
{
    CompanionProcess first;
    QProcess second;
    // The second program gets the first's environment and port, so the only difference is that the
    // port is already held.
    second.setProcessEnvironment(first.environment());
    second.start(companionProgram(QStringLiteral("main")), {QStringLiteral("--port"), QString::number(first.port())});
    // It must exit on its own within 10 s with a non-zero code and say on standard output that it
    // cannot listen.
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_NE(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().contains("Cannot listen on 127.0.0.1"));
}

} // namespace
