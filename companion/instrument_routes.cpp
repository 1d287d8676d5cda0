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
    qCInfo(lcCompanion).noquote() << "Cannot decode" << path + ":" << error.what();
    return {200, Json{{"corrupted", true},
                      {"info", Json::object()},
                      {"instrument", Json::array({nullptr})},
                      {"category", Json::array({nullptr})},
                      {"name", QFileInfo(path).fileName().toStdString()}}};
}

static HttpReply instrument(const QHttpServerRequest &request, const InstrumentRecognizer &recognizer)
{
    const QString path = requireAudioPath(request, QStringLiteral("filename"));
    const QString repetition = optionalQueryText(request, QStringLiteral("repetition"));
    try {
        const AudioInfo info = analyseAudio(path);
        NameRecognition recognition = recognizer.fromName(path, repetition);
        QString how = QStringLiteral("its name");
        if (!recognition.type && !info.isSilence) {
            recognition.type = recognizer.fromFeatures(audioFeatures(path));
            if (recognition.type)
                recognition.name = recognition.type->name;
            how = QStringLiteral("its sound");
        }

        Json reply{{"corrupted", false}, {"info", audioInfoJson(info)}};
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
            reply["name"] = QFileInfo(path).fileName().toStdString();
        }
        return {200, std::move(reply)};
    } catch (const AudioDecodeError &error) {
        return corrupted(path, error);
    }
}

// The user's own keyword decided the type already; the track is named after it.
static HttpReply instrumentRefresh(const QHttpServerRequest &request)
{
    const QString path = requireAudioPath(request, QStringLiteral("filename"));
    const QString instrumentName = requireQueryText(request, QStringLiteral("instrument_name")).trimmed();
    const QString name = instrumentName.isEmpty() ? baseName(path) : instrumentName;
    try {
        return {200, Json{{"corrupted", false}, {"info", audioInfoJson(analyseAudio(path))}, {"name", name.toStdString()}}};
    } catch (const AudioDecodeError &error) {
        qCInfo(lcCompanion).noquote() << "Cannot decode" << path + ":" << error.what();
        return {200, Json{{"corrupted", true}, {"info", Json::object()}, {"name", name.toStdString()}}};
    }
}

void addInstrumentRoutes(CompanionServer &server)
{
    auto recognizer = std::make_shared<const InstrumentRecognizer>();
    server.addRoute(QHttpServerRequest::Method::Get, QStringLiteral("/instrument"),
                    [recognizer](const QHttpServerRequest &request) { return instrument(request, *recognizer); });
    server.addRoute(QHttpServerRequest::Method::Get, QStringLiteral("/instrument_refresh"), instrumentRefresh);
}

} // namespace cadro
