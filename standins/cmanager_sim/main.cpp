// Stand-in of the companion manager CManager: answers "/module", "/update" and "/logout" with
// "ok" and appends each request as one JSON line {"path", "query"} to the file named by
// CADRO_CMANAGER_LOG. Built as CManager.app/Contents/MacOS/CManager, so a process of exactly
// the name "CManager" runs, as the app's keep-alive looks for.
//
//   CADRO_CMANAGER_PORT=N CManager      (default port 64185, on 127.0.0.1)

#include "standin_log.h"

#include <QCoreApplication>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool valid = false;
    const int port = qEnvironmentVariableIntValue("CADRO_CMANAGER_PORT", &valid);

    QHttpServer server;
    server.setMissingHandler([](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        const QString path = request.url().path();
        standin::appendLogLine("CADRO_CMANAGER_LOG",
                               {{"path", path.toStdString()}, {"query", request.url().query().toStdString()}});
        if (path == QLatin1String("/module") || path == QLatin1String("/update") || path == QLatin1String("/logout"))
            responder.write(QByteArray("ok"), "text/plain");
        else
            responder.write(QHttpServerResponder::StatusCode::NotFound);
    });
    const int bound = server.listen(QHostAddress::LocalHost, valid ? quint16(port) : quint16(64185));
    if (bound <= 0) {
        std::fprintf(stderr, "CManager: cannot listen\n");
        return 1;
    }
    std::printf("CManager listening on %d\n", bound);
    std::fflush(stdout);
    return app.exec();
}
