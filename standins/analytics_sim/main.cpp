// Stand-in of the product-analytics service: every POST is one event, appended as one JSON
// line {"path", "body"} to the output file, which tests read.
//
//   analytics_sim --port N --out FILE

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

// Exits with 2 without --out and with 1 when it cannot listen; otherwise it serves until the event
// loop ends.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"port", "Port on 127.0.0.1.", "port"}, {"out", "File the events are appended to.", "file"}});
    parser.process(app);
    const QString out = parser.value("out");
    if (out.isEmpty()) {
        std::fprintf(stderr, "analytics_sim: --out is required\n");
        return 2;
    }

    QHttpServer server;
    // No routes are added, so every request, on any path, reaches this handler.
    server.setMissingHandler([out](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        if (request.method() != QHttpServerRequest::Method::Post) {
            responder.write(QHttpServerResponder::StatusCode::MethodNotAllowed);
            return;
        }
        // A body that is not a JSON object, an empty body included, is refused with 400 and is not
        // written.
        const QJsonDocument body = QJsonDocument::fromJson(request.body());
        if (!body.isObject()) {
            responder.write(QByteArray(R"({"error":"body is not a JSON object"})"), "application/json",
                            QHttpServerResponder::StatusCode::BadRequest);
            return;
        }
        QFile file(out);
        // The file is opened per event in append mode, so lines from earlier runs stay. If it
        // cannot be opened, nothing is written but the reply is still the success answer.
        if (file.open(QIODevice::Append)) {
            const QJsonObject line{{"path", request.url().path()}, {"body", body.object()}};
            file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
        }
        responder.write(QByteArray(R"({"status":1})"), "application/json");
    });
    // A missing or unparsable --port gives 0, which lets the system pick a free port; the port
    // actually bound is printed.
    const int bound = server.listen(QHostAddress::LocalHost, parser.value("port").toUShort());
    if (bound <= 0) {
        std::fprintf(stderr, "analytics_sim: cannot listen\n");
        return 1;
    }
    std::printf("analytics_sim listening on %d\n", bound);
    // The output is flushed at once, so a process reading stdout through a pipe sees the port line
    // right away.
    std::fflush(stdout);
    return app.exec();
}
