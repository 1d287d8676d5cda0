// The session, timeline, memory-location, import and export commands of PtslClient.
#include "link/ptsl_client.h"

#include "link/ptsl_logging.h"

#include "core/work_in_flight.h"

namespace cadro {

namespace {

// The import run keeps the window layout in this one location and deletes it afterwards.
constexpr int kMemoryLocationNumber = 999;

/** A caller's value, or null when the caller's object lacks it. */
Json valueOrNull(const Json &object, const char *key)
{
    // A missing key gives JSON null, so the request still carries the field, as null, instead of
    // leaving it out.
    auto it = object.find(key);
    return it == object.end() ? Json(nullptr) : *it;
}

// Only a JSON boolean true gives "TB_True". A missing key, null, a number or a string all give
// "TB_False", so {"pre_roll_enabled": 1} sends "TB_False".
const char *rollFlag(const Json &selection, const char *key)
{
    auto it = selection.find(key);
    return it != selection.end() && it->is_boolean() && it->get<bool>() ? "TB_True" : "TB_False";
}

} // namespace

// Walks the dotted path one key at a time through the decoded reply. Each step must land on an
// object or a string. For example, "session_path.path" finds the object body["session_path"] and
// then its "path" string. A missing key, or a value of any other type, throws a runtime_error that
// names the whole path.
QCoro::Task<QString> PtslClient::_getSessionText(Command command, QString what)
{
    const Reply reply = co_await _command(command);
    const Json body = decodeObject(reply.body);
    const Json *value = &body;
    for (const QString &key : what.split(QLatin1Char('.'))) {
        auto it = value->find(key.toStdString());
        if (it == value->end() || (!it->is_object() && !it->is_string()))
            throw std::runtime_error(("The reply has no text \"" + what + "\"").toStdString());
        value = &*it;
    }
    // The loop only checks that each step is an object or a string, so a path whose last key names
    // an object is refused here.
    if (!value->is_string())
        throw std::runtime_error(("The reply has no text \"" + what + "\"").toStdString());
    co_return QString::fromStdString(value->get<std::string>());
}

QCoro::Task<QString> PtslClient::_getSessionName()
{
    return _getSessionText(GetSessionName, QStringLiteral("session_name"));
}

QCoro::Task<QString> PtslClient::_getSessionPath()
{
    // The path is one level down, under the "path" key of the "session_path" object.
    return _getSessionText(GetSessionPath, QStringLiteral("session_path.path"));
}

QCoro::Task<QString> PtslClient::_getSessionSampleRate()
{
    return _getSessionText(GetSessionSampleRate, QStringLiteral("sample_rate"));
}

QCoro::Task<QString> PtslClient::_getSessionBitDepth()
{
    // The depth is read from the reply's "current_setting" key.
    return _getSessionText(GetSessionBitDepth, QStringLiteral("current_setting"));
}

// Runs four commands one after another, each awaited before the next is sent. If any of them
// throws, the whole call throws and no partial info comes back. Every value stays as the reply's
// text, not a number.
QCoro::Task<Json> PtslClient::getSessionInfo()
{
    Json info;
    info["session_name"] = (co_await _getSessionName()).toStdString();
    info["session_path"] = (co_await _getSessionPath()).toStdString();
    info["sample_rate"] = (co_await _getSessionSampleRate()).toStdString();
    info["bit_depth"] = (co_await _getSessionBitDepth()).toStdString();
    co_return info;
}

// Unlike closeSession, this does not call _requireSession first.
QCoro::Task<> PtslClient::openSession(QString sessionPath)
{
    Json body;
    body["session_path"] = sessionPath.toStdString();
    body["behavior_options"] = Json::object();
    co_await _command(OpenSession, std::move(body));
}

QCoro::Task<> PtslClient::closeSession()
{
    _requireSession();
    // The reply is logged before throwOnError, so the body of a refused close still reaches the
    // log. The request always asks to save on close.
    const Reply reply = co_await _send(CloseSession, Json{{"save_on_close", true}});
    qCInfo(lcPtsl).noquote() << "close response:" << reply.body;
    throwOnError(reply);
}

QCoro::Task<Json> PtslClient::getSelectionTimeline()
{
    // The decoded reply object is returned whole, and none of its fields are checked.
    const Reply reply = co_await _command(GetTimelineSelection, Json{{"location_type", "TLType_Samples"}});
    co_return decodeObject(reply.body);
}

QCoro::Task<> PtslClient::setTimelinetoSelection(Json selection)
{
    // The caller keeps its booleans: a print sends the same selection once per format.
    Json body = selection;
    // Only the copy is changed. The two roll flags become TB_ strings and every other key goes out
    // unchanged. For example, {"pre_roll_enabled": true} with no post-roll key sends "TB_True" and
    // "TB_False".
    body["pre_roll_enabled"] = rollFlag(selection, "pre_roll_enabled");
    body["post_roll_enabled"] = rollFlag(selection, "post_roll_enabled");
    co_await _command(SetTimelineSelection, std::move(body));
}

// Stores the current selection as location 999, named "trackconfig". It keeps zoom, pre/post-roll
// times, track heights and window configuration, but not track visibility or group enables. The
// number is fixed, so selectMemoryLocation and clearMemoryLocation act on this same location, and
// a second create uses 999 again.
QCoro::Task<> PtslClient::createMemoryLocation()
{
    Json general;
    general["zoom_settings"] = true;
    general["pre_post_roll_times"] = true;
    general["track_visibility"] = false;
    general["track_heights"] = true;
    general["group_enables"] = false;
    general["window_configuration"] = true;
    general["window_configuration_index"] = 1;
    general["venue_snapshot_index"] = 1;

    Json body;
    body["number"] = kMemoryLocationNumber;
    body["name"] = "trackconfig";
    body["time_properties"] = "TP_Selection";
    body["reference"] = "MLR_FollowTrackTimebase";
    body["general_properties"] = std::move(general);
    body["comments"] = "";
    body["color_index"] = 1;
    body["location"] = "MLC_Track";
    body["track_name"] = "";
    co_await _command(CreateMemoryLocation, std::move(body));
}

QCoro::Task<> PtslClient::selectMemoryLocation()
{
    co_await _command(SelectMemoryLocation, Json{{"number", kMemoryLocationNumber}});
}

QCoro::Task<> PtslClient::clearMemoryLocation()
{
    Json body;
    // The list holds only 999, so this clears no other memory location.
    body["location_list"] = Json::array({kMemoryLocationNumber});
    co_await _command(ClearMemoryLocation, std::move(body));
}

// Needs an open session and at least one file; an empty list throws before anything is sent. All
// files go out in one Import request, as new tracks placed at session start. audioOperation is
// passed on as text without any check.
QCoro::Task<Json> PtslClient::importAudioAsTrack(QStringList audioFiles, QString audioOperation)
{
    _requireSession();
    if (audioFiles.isEmpty())
        throw std::invalid_argument("audioFiles cannot be empty");

    Json files = Json::array();
    for (const QString &path : audioFiles)
        files.push_back(path.toStdString());

    Json locationData;
    locationData["location_type"] = "Start";
    locationData["location_value"] = "00:00:00.000";
    locationData["location_options"] = "MinSecs";
    Json audioData;
    audioData["file_list"] = files;
    audioData["audio_operations"] = audioOperation.toStdString();
    audioData["destination"] = "MD_NewTrack";
    audioData["location"] = "ML_SessionStart";
    audioData["location_data"] = std::move(locationData);
    Json body;
    body["import_type"] = "Audio";
    body["audio_data"] = std::move(audioData);

    qCInfo(lcPtsl).noquote() << "Import request:" << jsonText(body);
    const Reply reply = co_await _send(Import, std::move(body));
    // A reply error throws PtslRefusal carrying the error text, so the answers built below only
    // ever report success.
    if (reply.error)
        throw PtslRefusal("Import failed: " + *reply.error, *reply.error);

    // An empty body counts as success. This answer lists the files that were requested, not
    // anything the reply confirmed.
    if (reply.body.isEmpty()) {
        Json answer;
        answer["success"] = true;
        answer["message"] = "Import completed successfully";
        answer["imported_files"] = files;
        co_return answer;
    }
    // Parses without throwing. A body that is not JSON, or is JSON but not an object (an array,
    // say), falls through to the built answer, with the raw text attached.
    Json decoded = Json::parse(reply.body.toStdString(), nullptr, false);
    if (decoded.is_object())
        co_return decoded;
    Json answer;
    answer["success"] = true;
    answer["message"] = "Import completed successfully (no response data)";
    answer["imported_files"] = files;
    answer["raw_response"] = reply.body.toStdString();
    co_return answer;
}

// First sets the timeline selection when one is given. Then, for each mix source in turn, tries
// the source types Output, Bus and PhysicalOutput until one export is accepted. Returns true at
// the first accepted request. Returns false when mixSources is null or not an array, or when every
// source and type was refused. When lastError is given, it holds the text of the last failure.
QCoro::Task<bool> PtslClient::exportMix(QString fileName, std::shared_ptr<Json> mixSources, Json exportSettings,
                                        QString offlineBounce, std::optional<Json> timelineSelection,
                                        std::shared_ptr<QString> lastError, std::optional<std::chrono::milliseconds> length)
{
    qCInfo(lcPtsl).noquote() << "exporting mix with name" << fileName;
    qCInfo(lcPtsl).noquote() << "timeline selection:" << (timelineSelection ? jsonText(*timelineSelection) : "null");
    _requireSession();

    // An absent, null or empty selection leaves the session's current selection as it is.
    if (timelineSelection && !timelineSelection->is_null() && !timelineSelection->empty())
        co_await setTimelinetoSelection(*timelineSelection);

    // This check comes after the selection was set, so a false return here still leaves the new
    // selection in place.
    if (!mixSources || !mixSources->is_array())
        co_return false;

    static const char *const sourceTypes[] = {"Output", "Bus", "PhysicalOutput"};
    // Each request carries the whole list. With two sources, the first pass tries the three types
    // on source one while source two keeps its own type. If all three fail, the passes over source
    // two send source one as PhysicalOutput, the last type it was given. That makes at most six
    // requests.
    for (Json &source : *mixSources) {
        qCInfo(lcPtsl).noquote() << "mix source:" << jsonText(source);
        for (const char *type : sourceTypes) {
            // The tried type stays in the caller's source, and the request carries every source.
            source["source_type"] = type;

            Json locationInfo;
            locationInfo["file_destination"] = valueOrNull(exportSettings, "file_destination");
            locationInfo["directory"] = valueOrNull(exportSettings, "location_directory");
            locationInfo["import_after_bounce"] = valueOrNull(exportSettings, "import_after_bounce");
            Json audioInfo;
            audioInfo["export_format"] = valueOrNull(exportSettings, "export_format");
            audioInfo["bit_depth"] = valueOrNull(exportSettings, "bit_depth");
            audioInfo["sample_rate"] = valueOrNull(exportSettings, "sample_rate");
            audioInfo["pad_to_frame_boundary"] = "TB_False";
            audioInfo["delivery_format"] = "EM_DF_SingleFile";
            Json body;
            body["file_name"] = fileName.toStdString();
            body["file_type"] = valueOrNull(exportSettings, "audio_format");
            body["location_info"] = std::move(locationInfo);
            body["audio_info"] = std::move(audioInfo);
            body["video_info"] = Json{{"include_video", "TB_False"}};
            body["offline_bounce"] = offlineBounce.toStdString();
            body["mix_source_list"] = *mixSources;

            qCInfo(lcPtsl).noquote() << "Sending export mix request for" << fileName;
            try {
                const Reply reply = co_await _send(ExportMix, std::move(body), true, bounceDeadline(length));
                qCInfo(lcPtsl).noquote() << "Export mix response:" << reply.body;
                // A reply without an error ends the whole export at once. A reply error is
                // recorded in lastError, and the next type is tried.
                if (!reply.error)
                    co_return true;
                qCWarning(lcPtsl).noquote() << "Export mix failed with" << type << ":" << *reply.error;
                if (lastError)
                    *lastError = *reply.error;
            } catch (const PtslDeadlineExceeded &error) {
                // Pro Tools is still busy with this one, or hangs: another type would wait as long.
                qCWarning(lcPtsl).noquote() << "Export mix failed with" << type << ":" << error.what();
                throw;
            } catch (const Quitting &) {
                // Cadro is going: another source type would only hold the quit up.
                throw;
            } catch (const std::exception &error) {
                // Any other std::exception counts like a refused type: its text is recorded and
                // the loop goes on.
                qCWarning(lcPtsl).noquote() << "Export mix failed with" << type << ":" << error.what();
                if (lastError)
                    *lastError = QString::fromUtf8(error.what());
            }
        }
    }
    // Reached only after every source has been tried with all three types.
    qCWarning(lcPtsl).noquote() << "Export mix of" << fileName << "was not accepted for any source";
    co_return false;
}

} // namespace cadro
