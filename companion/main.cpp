// The companion local server: audio analysis and recognition, synthetic input, Pro Tools reads
// and the DAW helpers the app asks for over HTTP on 127.0.0.1 (port 64183 unless --port says otherwise).
#include "audio_routes.h"
#include "companion_log.h"
#include "companion_server.h"
#include "daw_routes.h"
#include "input_routes.h"
#include "instrument_routes.h"
#include "pro_tools_routes.h"

#include "platform/platform.h"
#include "platform/preferences.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

// The app collects what the server writes on standard output, so every line goes there at once.
static void writeToStdout(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QByteArray line = qFormatLogMessage(type, context, message).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int main(int argc, char **argv)
{
    qSetMessagePattern(QStringLiteral("[%{time yyyy-MM-ddThh:mm:ss.zzz}] %{if-warning}Warning: %{endif}%{if-critical}Error: %{endif}%{message}"));
    qInstallMessageHandler(writeToStdout);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("main"));
    // The app's own store: the scripting service's address is read there.
    cadro::platform().setPreferences(cadro::openPreferenceStore());

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Cadro companion local server"));
    options.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("TCP port on 127.0.0.1 (default %1).").arg(cadro::CompanionServer::kDefaultPort),
                                        QStringLiteral("port"), QString::number(cadro::CompanionServer::kDefaultPort));
    // Run once after an update is installed so the first real start is quick; nothing to prepare here.
    const QCommandLineOption warmupOption(QStringLiteral("warmup"), QStringLiteral("Start, check the set-up and exit."));
    options.addOption(portOption);
    options.addOption(warmupOption);
    options.process(app);

    bool portOk = false;
    const uint port = options.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        qCCritical(lcCompanion).noquote() << "Invalid port:" << options.value(portOption);
        return 2;
    }

    cadro::CompanionServer server;
    cadro::StripSilenceValues strip;
    cadro::addAudioRoutes(server);
    cadro::addDawRoutes(server, strip);
    cadro::addInputRoutes(server);
    cadro::addInstrumentRoutes(server);
    cadro::addProToolsRoutes(server);

    if (options.isSet(warmupOption)) {
        qCInfo(lcCompanion) << "Warm-up done";
        return 0;
    }
    if (!server.listenOnLoopback(static_cast<quint16>(port)))
        return 1;
    return app.exec();
}
