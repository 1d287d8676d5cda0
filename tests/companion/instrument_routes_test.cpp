/*
 * Exercises the companion server's recognition routes end to end. Each test writes WAV files into
 * a temporary folder, then sends GET requests and checks the status code and the JSON reply. A
 * file is either a plain tone under a telling name or a synthesised instrument under a meaningless
 * one. Google Test builds a fresh fixture for each test, so each test gets its own folder object
 * and server object. Cases cover names, sounds, silence, undecodable files, odd paths, custom
 * types and malformed requests, and several tests end by checking that the server still answers a
 * good file.
 */
#include "audio_fixtures.h"
#include "companion_process.h"
#include "instrument_sounds.h"
#include "support/test_support.h"

#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>

#include <sys/stat.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// This is the rate of the stereo files that givenAudio writes; the instrument stems use
// kInstrumentRate instead.
constexpr int kRate = 44100;

class InstrumentRoutesTest : public ::testing::Test
{
protected:
    // Writes a stereo 16-bit WAV named name into the folder. By default it holds half a second
    // (kRate / 2 = 22050 frames) of a 1 kHz tone that names no instrument, so in the name tests
    // recognition rests on the file name.
    QString givenAudio(const QString &name, const SampleAt &sample = sine(1000, 0.5, kRate), std::int64_t frames = kRate / 2)
    {
        const QString path = folder.file(name);
        writeAudio(path, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 2, frames}, sample);
        return path;
    }

    /** A stem as the tests synthesise instruments: mono, at a low rate to stay small. */
    QString givenMono(const QString &name, const SampleAt &sample)
    {
        const QString path = folder.file(name);
        // The file gets kInstrumentSeconds * kInstrumentRate frames, the full length that the
        // instrument generators fill.
        writeAudio(path, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, kInstrumentRate, 1, std::int64_t(kInstrumentSeconds * kInstrumentRate)}, sample);
        return path;
    }

    // The repetition parameter is always sent. When none is given it is empty, so the server sees
    // "&repetition=" with no value.
    CompanionReply recognise(const QString &path, const QString &repetition = {})
    {
        return server.get("/instrument?filename=" + encoded(path) + "&repetition=" + encoded(repetition));
    }

    // folder is declared before server, so it is built first and destroyed only after the server
    // is gone.
    TempFolder folder;
    CompanionProcess server;
};

TEST_F(InstrumentRoutesTest, Instrument_FileNames_AnswerTheirTypeCategoryAndName)
{
    struct Case
    {
        const char *file;
        const char *repetition;
        const char *instrument; ///< null: nothing recognised
        const char *category;
        const char *name;
    };
    const Case cases[] = {
        // The song title the batch shares is no part of the track's name.
        {"Song A_Kick.wav", "song a", "Kick", "Drums", "Kick"},
        {"Song A_Gtr L.wav", "song a", "Guitar", "Guitars", "Guitar L"},
        {"song a_Kick In 01.wav", "song a", "Kick", "Drums", "Kick In 01"},
        // The batch shares an instrument: every file is one unless its own words say more.
        {"BV 1.wav", "BV", "Backing vocal", "Backing Vocal", "Backing Vocal 1"},
        {"Drums_OH.wav", "Drums", "Overhead", "Drums", "Overhead"},
        // A repetition that names nothing does not make up an instrument.
        {"Take 3.wav", "take", nullptr, nullptr, "Take 3.wav"},
        // A short form is written out; another word for the type stays as the producer wrote it.
        {"MySong_LeadVox_01.wav", "", "Vocal", "Vocals", "My Song Lead Vox 01"},
        {"backing vocals L.wav", "", "Backing vocal", "Backing Vocal", "backing vocals L"},
        {"Bass Drum.wav", "", "Kick", "Drums", "Bass Drum"},
        {"Bass DI.wav", "", "Bass", "Bass", "Bass DI"},
        {"hihat.wav", "", "HiHat", "Drums", "HiHat"},
        {"Hi-Hat.wav", "", "HiHat", "Drums", "HiHat"},
        {"Synth Bass.wav", "", "Bass synth", "Bass", "Synth Bass"},
        {"Song A_Noise FX.wav", "song a", "SFX", "SFX", "Noise FX"},
        {"Song A_Hats.wav", "song a", "HiHat", "Drums", "Hats"},
        {"Song A_808.wav", "song a", "Bass", "Bass", "808"},
        {"Song A_Pad.wav", "song a", "Synth", "Synth", "Pad"},
        {"Song A_Kik.wav", "song a", "Kick", "Drums", "Kick"},
        {"Song A_OH L.wav", "song a", "Overhead", "Drums", "Overhead L"},
        // Where the sound was taken gives way to what plays.
        {"Room Kick.wav", "", "Kick", "Drums", "Room Kick"},
        {"Drum Room.wav", "", "Drums", "Drums", "Drums Room"},
        {"Accordion.WAV", "", "Accordion", "Others", "Accordion"},
        // A 1 kHz tone with a name that says nothing: not recognised.
        {"Track 07.wav", "", nullptr, nullptr, "Track 07.wav"},
    };
    // Every file holds the same default tone, so the rows differ only by file name and repetition.
    for (const Case &c : cases) {
        const QString file = QString::fromUtf8(c.file);
        const CompanionReply reply = recognise(givenAudio(file), QString::fromUtf8(c.repetition));
        ASSERT_EQ(reply.status, 200) << c.file << reply.body.toStdString();
        const Json answer = reply.json();
        EXPECT_EQ(answer["corrupted"], false) << c.file;
        EXPECT_EQ(answer["info"]["channels"], 2) << c.file;
        // is_silence is answered as the string "False" or "True", not as a JSON boolean.
        EXPECT_EQ(answer["info"]["is_silence"], "False") << c.file;
        // instrument and category are one-element arrays, and an unrecognised file gives [null] in
        // each.
        EXPECT_EQ(answer["instrument"], Json::array({c.instrument ? Json(c.instrument) : Json(nullptr)})) << c.file;
        EXPECT_EQ(answer["category"], Json::array({c.category ? Json(c.category) : Json(nullptr)})) << c.file;
        // When nothing is recognised, the name falls back to the whole file name with its
        // extension, as "Track 07.wav" shows.
        EXPECT_EQ(answer["name"], c.name) << c.file;
    }
}

TEST_F(InstrumentRoutesTest, Instrument_NameSaysNothing_AnswersTheRightClassBySoundOrNone)
{
    // A wrong class costs more than none: the track would be coloured, named and routed as
    // something it is not. So a sound the classifier is unsure of stays unrecognised, but what it
    // names must be right, and a drum is never called melodic nor the reverse.
    struct Case
    {
        const char *file;
        SampleAt sound;
        const char *category;
        /** The classifier is sure of this one: leaving it unrecognised is a fault too. */
        bool mustAnswer = false;
    };
    // Only the kick and the snare must be recognised. The other sounds may come back unrecognised,
    // but they may never come back as the wrong category.
    const Case cases[] = {
        {"Audio 01.wav", kickDrum(), "Drums", true},
        {"Audio 02.wav", snareDrum(), "Drums", true},
        {"Audio 03.wav", hiHat(), "Drums"},
        {"Audio 04.wav", bassLine(), "Bass"},
        {"Audio 05.wav", pianoChords(), "Keyboards"},
        {"Audio 06.wav", organChords(), "Keyboards"},
        {"Audio 07.wav", fluteMelody(), "Woodwinds"},
        {"Audio 08.wav", violinMelody(), "Strings"},
        {"Audio 09.wav", sawLead(), "Synth"},
    };
    for (const Case &c : cases) {
        const QString file = QString::fromUtf8(c.file);
        // Each sound is written mono at kInstrumentRate under a numbered name that names nothing.
        const CompanionReply reply = recognise(givenMono(file, c.sound));
        ASSERT_EQ(reply.status, 200) << c.file << reply.body.toStdString();
        const Json answer = reply.json();
        // A null category marks the unrecognised path. It is allowed unless mustAnswer is set, and
        // then the instrument must be null too and the name must be the bare file name.
        if (!answer["category"][0].is_string()) {
            EXPECT_FALSE(c.mustAnswer) << c.category << " not recognised";
            EXPECT_EQ(answer["instrument"], Json::array({nullptr})) << c.category;
            EXPECT_EQ(answer["name"], c.file) << c.category;
            continue;
        }
        const std::string category = answer["category"][0];
        EXPECT_EQ(category, c.category) << c.category << " recognised as " << answer["instrument"][0];
        // This check fails on its own when a drum is taken for a melodic instrument or the
        // reverse, on top of the plain category mismatch above.
        EXPECT_EQ(category == "Drums", std::string(c.category) == "Drums") << c.category << " recognised as " << category;
        // The track is named after what was heard, not after the meaningless file name.
        EXPECT_EQ(answer["name"], answer["instrument"][0]) << c.category;
    }
}

// Each sound contradicts its file name, for example piano chords in "Gtr 2.wav", and the name must
// decide the instrument.
TEST_F(InstrumentRoutesTest, Instrument_NameNamesAnInstrument_WinsOverTheSound)
{
    const struct
    {
        const char *file;
        SampleAt sound;
        const char *instrument;
    } cases[] = {
        {"Gtr 2.wav", pianoChords(), "Guitar"},
        {"Kick.wav", fluteMelody(), "Kick"},
        {"Vox.wav", hiHat(), "Vocal"},
    };
    for (const auto &c : cases) {
        const Json answer = recognise(givenMono(QString::fromUtf8(c.file), c.sound)).json();
        EXPECT_EQ(answer["instrument"], Json::array({c.instrument})) << c.file;
    }
}

TEST_F(InstrumentRoutesTest, Instrument_NoInstrumentInTheSound_IsNotRecognised)
{
    const struct
    {
        const char *file;
        SampleAt sound;
    } cases[] = {
        {"Take 1.wav", silence()},
        {"Take 2.wav", whiteNoise()},
        {"Take 3.wav", clickTrack()},
        {"Take 4.wav", sine(1000, 0.5, kInstrumentRate)},
    };
    // Silence, noise, a click and a bare 1 kHz sine carry no instrument. So both fields must be
    // [null] and the name stays the file name.
    for (const auto &c : cases) {
        const CompanionReply reply = recognise(givenMono(QString::fromUtf8(c.file), c.sound));
        ASSERT_EQ(reply.status, 200) << c.file << reply.body.toStdString();
        const Json answer = reply.json();
        EXPECT_EQ(answer["instrument"], Json::array({nullptr})) << c.file;
        EXPECT_EQ(answer["category"], Json::array({nullptr})) << c.file;
        EXPECT_EQ(answer["name"], c.file);
    }
}

TEST_F(InstrumentRoutesTest, Instrument_SilentFileWithInstrumentName_KeepsTheNameAndSaysSilent)
{
    // The file uses givenAudio's stereo 44.1 kHz spec but holds silent samples. The name still
    // yields Guitar, while info reports silence.
    const Json answer = recognise(givenAudio(QStringLiteral("Guitar.wav"), silence())).json();
    EXPECT_EQ(answer["instrument"], Json::array({"Guitar"}));
    EXPECT_EQ(answer["info"]["is_silence"], "True");
}

TEST_F(InstrumentRoutesTest, UndecodableFile_AnswersCorrupted)
{
    const QString path = folder.file(QStringLiteral("Kick.wav"));
    // The text starts with the WAV container's "RIFF" magic but holds no valid audio, so only
    // decoding can reject it.
    writeNotAudio(path, "RIFF this is no audio at all, only text pretending to be a WAV file");

    const CompanionReply recognition = recognise(path);
    ASSERT_EQ(recognition.status, 200) << recognition.body.toStdString();
    EXPECT_EQ(recognition.json()["corrupted"], true);

    // /instrument_refresh also answers 200 with corrupted set, and its reply still includes an
    // info object.
    const CompanionReply refresh = server.get("/instrument_refresh?filename=" + encoded(path) + "&instrument_name=Lead");
    ASSERT_EQ(refresh.status, 200) << refresh.body.toStdString();
    EXPECT_EQ(refresh.json()["corrupted"], true);
    EXPECT_TRUE(refresh.json()["info"].is_object());
}

// Paths a drop can bring that hold no audio: each is answered at once, and never by a read that waits.
TEST_F(InstrumentRoutesTest, OddPaths_AnsweredAtOnceBy4xxOrCorrupted)
{
    const QString fifo = folder.file(QStringLiteral("pipe.wav"));
    // This is a named pipe. Opening it for reading blocks until a writer appears, so a plain read
    // of it would leave the request waiting.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString linkToFifo = folder.file(QStringLiteral("to pipe.wav"));
    // This is a symlink to the pipe, so the check must look through links and not only at the
    // path's own type.
    ASSERT_TRUE(QFile::link(fifo, linkToFifo));
    const QString loop = folder.file(QStringLiteral("loop.wav"));
    // This symlink points at its own path, so resolving it fails on too many levels of links; the
    // cases expect 404 for it.
    ASSERT_TRUE(QFile::link(loop, loop));
    const QString empty = folder.file(QStringLiteral("zero bytes.wav"));
    writeNotAudio(empty, "");
    const QString text = folder.file(QStringLiteral("notes.wav"));
    writeNotAudio(text, "these are notes, no samples");
    // The file is written and removed at once, leaving a path that no longer exists.
    const QString gone = givenAudio(QStringLiteral("gone.wav"));
    QFile::remove(gone);
    struct Case
    {
        QString path;
        int status; ///< 200: answered as corrupted
    };
    // Pipe paths give 400 and paths that can't be resolved give 404. Files that exist but hold no
    // audio give 200 with corrupted set.
    const Case cases[] = {{fifo, 400}, {linkToFifo, 400}, {loop, 404}, {empty, 200}, {text, 200}, {gone, 404}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const CompanionReply recognition = recognise(c.path);
        EXPECT_EQ(recognition.status, c.status) << recognition.body.toStdString();
        if (c.status == 200)
            EXPECT_EQ(recognition.json()["corrupted"], true);
        const CompanionReply refresh = server.get("/instrument_refresh?filename=" + encoded(c.path) + "&instrument_name=Lead");
        EXPECT_EQ(refresh.status, c.status) << refresh.body.toStdString();
        // /info and /wave report the same 4xx codes for bad paths, but they answer 422 instead of
        // 200 for files that can't be decoded.
        for (const QByteArray &route : {QByteArray("/info?filename="), QByteArray("/wave?num_points=10&filename=")}) {
            const CompanionReply reply = server.get(route + encoded(c.path));
            EXPECT_EQ(reply.status, c.status == 200 ? 422 : c.status) << route.toStdString() << reply.body.toStdString();
        }
    }
    // A normal file is still recognised afterwards, which shows that none of the odd paths left
    // the server stuck.
    EXPECT_EQ(recognise(givenAudio(QStringLiteral("Kick.wav"))).json()["instrument"], Json::array({"Kick"}));
}

TEST_F(InstrumentRoutesTest, InstrumentRefresh_NamesTheTrackAfterTheCustomType)
{
    const QString path = givenAudio(QStringLiteral("MySong_LeadVox_01.wav"));
    // instrument_name replaces the name taken from the file: the reply gives "Lead Vox" instead of
    // the written-out "My Song Lead Vox 01" that /instrument gives.
    const CompanionReply reply =
        server.get("/instrument_refresh?filename=" + encoded(path) + "&instrument_name=" + encoded(QStringLiteral("Lead Vox")));
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    const Json answer = reply.json();
    EXPECT_EQ(answer["name"], "Lead Vox");
    EXPECT_EQ(answer["info"]["sample_rate"], kRate);
    EXPECT_EQ(answer["info"]["is_silence"], "False");

    // A custom type whose name is only blanks still gives the track a name.
    const Json blank = server.get("/instrument_refresh?filename=" + encoded(path) + "&instrument_name=%20").json();
    EXPECT_EQ(blank["name"], "MySong_LeadVox_01");
}

TEST_F(InstrumentRoutesTest, BadRequests_Answer4xxAndTheServerGoesOn)
{
    const QString path = givenAudio(QStringLiteral("Kick.wav"));
    struct Case
    {
        QByteArray request;
        int status;
    };
    // The requests are: a missing filename, a relative path, an absent file, a folder, refresh
    // without instrument_name, and refresh without filename. Each must be rejected with an "error"
    // field in the reply.
    const Case cases[] = {
        {"/instrument", 400},
        {"/instrument?filename=relative.wav", 400},
        {"/instrument?filename=" + encoded(folder.file(QStringLiteral("missing.wav"))), 404},
        {"/instrument?filename=" + encoded(folder.path()), 400},
        {"/instrument_refresh?filename=" + encoded(path), 400},
        {"/instrument_refresh?instrument_name=Kick", 400},
    };
    for (const Case &c : cases) {
        const CompanionReply reply = server.get(c.request);
        EXPECT_EQ(reply.status, c.status) << c.request.toStdString();
        EXPECT_TRUE(reply.json().contains("error")) << c.request.toStdString();
    }
    // The same server still recognises a good file after all the rejected requests.
    EXPECT_EQ(recognise(path).json()["instrument"], Json::array({"Kick"}));
}

} // namespace
