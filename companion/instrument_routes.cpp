/*
 * Answers two routes about one audio file. "/instrument" works out the file's type from its name
 * on the server's thread, then reads the file off that thread and asks the recognizer about the
 * sound only when the name named nothing and the file is not silent. "/instrument_refresh" only
 * reads the file and keeps the name it is given. One recognizer is made when the routes are added,
 * and each off-thread lambda holds its own shared_ptr copy, so the recognizer stays alive while
 * any read is running.
 */
#include "instrument_routes.h"

#include "audio_analysis.h"
#include "audio_file.h"
#include "audio_routes.h"
#include "companion_log.h"
#include "companion_server.h"
#include "instrument_recognition.h"
#include "request_params.h"

#include <QFileInfo>

#include <memory>

namespace cadro {

/** A file libsndfile cannot decode: the app drops it from the list. */
static HttpReply corrupted(const QString &path, const AudioDecodeError &error)
{
    // Instrument and category are one-element arrays holding null, the same shape as an
    // unrecognised file, and the name falls back to the file name with its extension.
    qCInfo(lcCompanion).noquote() << "Cannot decode" << path + ":" << error.what();
    return {200, Json{{"corrupted", true},
                      {"info", Json::object()},
                      {"instrument", Json::array({nullptr})},
                      {"category", Json::array({nullptr})},
                      {"name", QFileInfo(path).fileName().toStdString()}}};
}

/** What reading a file tells; `bySound` when the name said nothing and the sound was listened to. */
struct FileSound
{
    AudioInfo info;
    // Needed because a null type alone cannot tell "the name decided" apart from "the sound was
    // tried and named nothing".
    bool bySound = false;
    InstrumentTypeRef type;
};

// The name is recognised on the server's thread; the reading of the file and the listening to
// its sound leave it.
static QCoro::Task<HttpReply> instrument(CompanionServer *server, std::shared_ptr<const InstrumentRecognizer> recognizer, QString path,
                                         NameRecognition recognition)
{
    try {
        // The lambda copies path, byName and the shared_ptr; it never touches recognition, which
        // stays on this coroutine's side.
        const bool byName = bool(recognition.type);
        const FileSound sound = co_await server->offThread([path, byName, recognizer] {
            FileSound read{analyseAudio(path), false, nullptr};
            // A silent file is never sent to the classifier, so a silent file whose name says
            // nothing ends up not recognised. audioFeatures is given the path again rather than
            // the analysis result.
            if (!byName && !read.info.isSilence) {
                read.bySound = true;
                read.type = recognizer->fromFeatures(audioFeatures(path));
            }
            return read;
        });
        QString how = QStringLiteral("its name");
        // The sound's answer replaces the name's, even when it is null. The proposed name becomes
        // the type's own name, and the name fromName proposed is dropped.
        if (sound.bySound) {
            recognition.type = sound.type;
            if (recognition.type)
                recognition.name = recognition.type->name;
            how = QStringLiteral("its sound");
        }

        Json reply{{"corrupted", false}, {"info", audioInfoJson(sound.info)}};
        if (recognition.type) {
            qCInfo(lcCompanion).noquote() << "Recognised" << QFileInfo(path).fileName() << "as" << recognition.type->id
                                          << "from" << how;
            reply["instrument"] = Json::array({recognition.type->id.toStdString()});
            reply["category"] = Json::array({InstrumentRecognizer::categoryOf(*recognition.type).toStdString()});
            reply["name"] = recognition.name.toStdString();
        } else {
            qCInfo(lcCompanion).noquote() << "Not recognised:" << QFileInfo(path).fileName();
            reply["instrument"] = Json::array({nullptr});
            reply["category"] = Json::array({nullptr});
            // This is the file name with its extension, as QFileInfo gives it, not baseName.
            reply["name"] = QFileInfo(path).fileName().toStdString();
        }
        co_return HttpReply{200, std::move(reply)};
    } catch (const AudioAccessError &error) {
        // Only decode failures become a normal 200 reply; access and header failures are rethrown
        // as the HTTP failures that unopenable and implausible build.
        throw unopenable(path, error);
    } catch (const AudioDecodeError &error) {
        co_return corrupted(path, error);
    } catch (const AudioHeaderError &error) {
        throw implausible(path, error);
    }
}

// The user's own keyword decided the type already; the track is named after it.
static QCoro::Task<HttpReply> instrumentRefresh(CompanionServer *server, QString path, QString name)
{
    try {
        const AudioInfo info = co_await server->offThread([path] { return analyseAudio(path); });
        co_return HttpReply{200, Json{{"corrupted", false}, {"info", audioInfoJson(info)}, {"name", name.toStdString()}}};
    } catch (const AudioAccessError &error) {
        throw unopenable(path, error);
    } catch (const AudioDecodeError &error) {
        qCInfo(lcCompanion).noquote() << "Cannot decode" << path + ":" << error.what();
        // Same shape as the corrupted reply of "/instrument", but with no instrument or category
        // keys, since the type is already known here.
        co_return HttpReply{200, Json{{"corrupted", true}, {"info", Json::object()}, {"name", name.toStdString()}}};
    } catch (const AudioHeaderError &error) {
        throw implausible(path, error);
    }
}

void addInstrumentRoutes(CompanionServer &server)
{
    // The constructor throws std::logic_error when the classifier's types are not built in, so
    // that surfaces here, while routes are added, before any request is served.
    auto recognizer = std::make_shared<const InstrumentRecognizer>();
    // The server is captured by reference, so it must outlive every request this route starts.
    server.addAsyncRoute(CompanionRequest::Method::Get, QStringLiteral("/instrument"), [&server, recognizer](const CompanionRequest &request) {
        const QString path = requireAudioPath(request, QStringLiteral("filename"));
        const QString repetition = optionalQueryText(request, QStringLiteral("repetition"));
        // fromName runs synchronously inside the handler, before the coroutine starts; its result
        // is moved into the coroutine by value.
        return instrument(&server, recognizer, path, recognizer->fromName(path, repetition));
    });
    server.addAsyncRoute(CompanionRequest::Method::Get, QStringLiteral("/instrument_refresh"), [&server](const CompanionRequest &request) {
        const QString path = requireAudioPath(request, QStringLiteral("filename"));
        const QString instrumentName = requireQueryText(request, QStringLiteral("instrument_name")).trimmed();
        // A blank or all-space name falls back to the file's base name: "/x/Kick In.WAV" gives
        // "Kick In".
        return instrumentRefresh(&server, path, instrumentName.isEmpty() ? baseName(path) : instrumentName);
    });
}

} // namespace cadro
