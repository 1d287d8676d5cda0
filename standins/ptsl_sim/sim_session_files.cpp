// The commands that read or write files: opening a session, importing audio, bouncing a mix.
#include "sim_session.h"

#include "audio_file_writer.h"
#include "request_body.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace ptsl_sim {

namespace {

// Reads a sample position given either as a JSON number or as a decimal string; any other value,
// and a string that does not parse as an integer, counts as 0.
qint64 samples(const Json &value)
{
    if (value.is_number())
        return value.get<qint64>();
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>()).toLongLong();
    return 0;
}

} // namespace

void SimSession::openSession(const Json &body)
{
    const QString path = QString::fromStdString(text(body, "session_path"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail("FileNotFound", "cannot open " + path.toStdString());
    // Parsing runs without exceptions, so malformed content gives a non-object value; an
    // unreadable or non-JSON session file still opens as an empty session named after the file,
    // e.g. "/s/Song.v2.json" gives the name "Song.v2".
    Json loaded = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (!loaded.is_object())
        loaded = Json{{"name", QFileInfo(path).completeBaseName().toStdString()}};
    // These two keys are set after loading, so they override whatever the file itself stored;
    // normalisedSession then fills in the remaining fields.
    loaded["path"] = path.toStdString();
    loaded["open"] = true;
    _session = normalisedSession(loaded);
}

// Turns openSession's CommandError into false for callers that want a yes or no. _session is
// assigned only as openSession's last step, so a failed open leaves the previous session in place.
bool SimSession::openFile(const std::string &path)
{
    try {
        openSession(Json{{"session_path", path}});
        return true;
    } catch (const CommandError &) {
        return false;
    }
}

void SimSession::importAudio(const Json &body)
{
    // Every check up to the existence test runs before the session is touched, so a rejected
    // import changes neither tracks nor clips.
    if (body.value("import_type", std::string()) != "Audio")
        fail("InvalidParameter", "only audio imports are served");
    const Json data = body.value("audio_data", Json::object());
    const std::vector<std::string> files = names(data, "file_list");
    if (files.empty())
        fail("InvalidParameter", "\"file_list\" is empty");
    const std::string operation = text(data, "audio_operations");
    if (operation != "AddAudio" && operation != "CopyAudio" && operation != "ConvertAudio")
        fail("InvalidParameter", "unknown audio operation \"" + operation + "\"");
    if (data.value("destination", std::string()) != "MD_NewTrack")
        fail("InvalidParameter", "only imports to new tracks are served");
    for (const std::string &path : files) {
        if (!QFileInfo::exists(QString::fromStdString(path)))
            fail("FileNotFound", "no file " + path);
    }

    // New tracks go after the last selected track, inside its folder (or into it, when it
    // is a routing folder), and are the selection afterwards.
    Json &tracks = _session["tracks"];
    // With no selected track, new tracks go at the end with an empty parent folder name.
    std::size_t insertAt = tracks.size();
    std::string parent;
    // The last selected track decides. Example: [A, F (routing folder, selected), B in F, C in F,
    // D] gives parent "F" and insertAt 4, after C. A selected plain track at index 2 gives its own
    // parent and insertAt 3.
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (!tracks[i]["selected"].get<bool>())
            continue;
        const bool folder = tracks[i]["type"] == "TT_RoutingFolder";
        parent = folder ? tracks[i]["name"].get<std::string>() : tracks[i]["parent_folder_name"].get<std::string>();
        insertAt = i + 1;
        if (folder) {
            // Skips only the folder's direct children that follow it without a gap; the first
            // track with another parent stops the scan.
            while (insertAt < tracks.size() && tracks[insertAt]["parent_folder_name"] == tracks[i]["name"])
                ++insertAt;
        }
    }
    // The old selection is cleared so that only the tracks created below end up selected.
    for (Json &t : tracks)
        t["selected"] = false;

    for (const std::string &path : files) {
        QString name = QFileInfo(QString::fromStdString(path)).fileName();
        // Only the last extension is dropped: "kick.take2.wav" becomes "kick.take2"; a name with
        // no dot stays whole.
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            name.truncate(dot);
        if (operation == "ConvertAudio") {
            name.replace(QLatin1Char('"'), QLatin1Char('_'));
            name.replace(QLatin1Char('?'), QLatin1Char('_'));
        }
        const std::string clipName = name.toStdString();
        std::string trackName = clipName;
        // Track names get ".1", ".2" and so on until hasTrack reports the name free. The clip
        // keeps the plain name, so "kick" may live on track "kick.1".
        for (int n = 1; hasTrack(trackName); ++n)
            trackName = clipName + "." + std::to_string(n);

        Json created = normalisedTrack(Json{{"name", trackName}, {"parent_folder_name", parent}});
        created["selected"] = true;
        tracks.insert(tracks.begin() + static_cast<std::ptrdiff_t>(insertAt), created);
        // Advancing insertAt keeps the new tracks in file_list order.
        ++insertAt;
        _session["clips"].push_back(Json{{"name", clipName}, {"track", trackName}, {"file", path}});
    }
}

// Validates every parameter, writes a short placeholder WAV or AIFF, then appends a record of the
// bounce to _session["exports"]. An empty object is the reply.
Json SimSession::exportMix(const Json &body)
{
    const std::string fileName = text(body, "file_name");
    if (fileName.empty())
        fail("InvalidParameter", "\"file_name\" is empty");
    const std::string fileType = text(body, "file_type");
    if (fileType != "EM_WAV" && fileType != "EM_AIFF")
        fail("InvalidParameter", "unknown file type \"" + fileType + "\"");

    const Json sources = body.value("mix_source_list", Json::array());
    if (!sources.is_array() || sources.empty())
        fail("InvalidParameter", "\"mix_source_list\" is empty");
    for (const Json &source : sources) {
        const std::string type = text(source, "source_type");
        const std::string name = text(source, "name");
        // Maps the source type to the session array holding the known names; any other type gives
        // nullptr and is rejected.
        const char *list = type == "Output" ? "outputs" : type == "Bus" ? "buses" : type == "PhysicalOutput" ? "physical_outputs" : nullptr;
        if (!list)
            fail("InvalidParameter", "unknown mix source type \"" + type + "\"");
        const Json &known = _session[list];
        // Names are compared as JSON strings against every entry of that array; the first unknown
        // source stops the export before any file is written.
        if (std::find(known.begin(), known.end(), Json(name)) == known.end())
            fail("MixSourceNotFound", "no " + type + " named \"" + name + "\"");
    }

    const Json location = body.value("location_info", Json::object());
    const std::string destination = text(location, "file_destination");
    QString directory;
    if (destination == "EM_FD_SessionFolder") {
        // "Bounced Files" sits next to the session file and is created on demand, parents
        // included.
        directory = QFileInfo(QString::fromStdString(_session["path"].get<std::string>())).dir().filePath(QStringLiteral("Bounced Files"));
        QDir().mkpath(directory);
    } else if (destination == "EM_FD_Directory") {
        directory = QString::fromStdString(text(location, "directory"));
        if (!QFileInfo(directory).isDir())
            fail("FolderNotFound", "no folder " + directory.toStdString());
    } else {
        fail("InvalidParameter", "unknown file destination \"" + destination + "\"");
    }

    const Json audio = body.value("audio_info", Json::object());
    AudioFormat format;
    const std::string exportFormat = text(audio, "export_format");
    if (exportFormat != "EF_Mono" && exportFormat != "EF_Interleaved")
        fail("InvalidParameter", "unknown export format \"" + exportFormat + "\"");
    format.channels = exportFormat == "EF_Mono" ? 1 : 2;
    const Json bitDepth = audio.value("bit_depth", Json());
    // A bit depth missing from the request falls back to the session's own; any name other than
    // Bit16 or Bit32Float means 24 bits.
    const std::string depth = bitDepth.is_string() ? bitDepth.get<std::string>() : _session["bit_depth"].get<std::string>();
    format.bitDepth = depth == "Bit16" ? 16 : depth == "Bit32Float" ? 32 : 24;
    const Json sampleRate = audio.value("sample_rate", Json());
    const std::string rate = sampleRate.is_string() ? sampleRate.get<std::string>() : _session["sample_rate"].get<std::string>();
    // The first three characters are dropped and the rest read as an integer, e.g. "SR_48000"
    // gives 48000; a rest that does not parse gives 0 and is rejected below.
    format.sampleRate = QString::fromStdString(rate).mid(3).toInt();
    if (format.sampleRate <= 0)
        fail("InvalidParameter", "unknown sample rate \"" + rate + "\"");

    // The bounce covers the timeline selection; files stay small.
    const Json &selection = _session["timeline_selection"];
    qint64 frames = samples(selection.value("out_time", Json())) - samples(selection.value("in_time", Json()));
    // The file length follows the selection but stays between a tenth of a second and one second:
    // at 48000 Hz a 10 s selection gives 48000 frames, an empty or reversed one 4800. The positive
    // rate keeps the lower bound below the upper.
    frames = std::clamp<qint64>(frames, format.sampleRate / 10, format.sampleRate);

    const QString path = QDir(directory).filePath(QString::fromStdString(fileName) + (fileType == "EM_WAV" ? ".wav" : ".aiff"));
    const bool written = fileType == "EM_WAV" ? writeWav(path, format, frames) : writeAiff(path, format, frames);
    if (!written)
        fail("WriteFailed", "cannot write " + path.toStdString());

    // The solo and mute state of every track at bounce time is kept with the record, after the
    // file was written; a failed write records nothing.
    Json soloed = Json::array();
    Json muted = Json::array();
    for (const Json &t : _session["tracks"]) {
        if (t["solo"].get<bool>())
            soloed.push_back(t["name"]);
        if (t["mute"].get<bool>())
            muted.push_back(t["name"]);
    }
    _session["exports"].push_back(Json{{"file", path.toStdString()},
                                       {"mix_source_list", sources},
                                       {"offline_bounce", body.value("offline_bounce", Json())},
                                       {"soloed", soloed},
                                       {"muted", muted},
                                       {"timeline_selection", selection}});
    return Json::object();
}

} // namespace ptsl_sim
