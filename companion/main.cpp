// The companion local server: audio analysis and recognition, synthetic input, Pro Tools reads
// and the DAW helpers the app asks for over HTTP on 127.0.0.1 (port 64183 unless --port says otherwise).
#include "audio_routes.h"
#include "companion_log.h"
#include "companion_server.h"
#include "daw_routes.h"
#include "input_routes.h"
#include "instrument_routes.h"
#include "pro_tools_routes.h"

#include "platform/app_paths.h"
#include "platform/companion_key.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/standard_folders.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <stdexcept>

#include <unistd.h>

// The app collects what the server writes on standard output, so every line goes there at once.
static void writeToStdout(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QByteArray line = qFormatLogMessage(type, context, message).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The key Cadro reads too. Run as root through sudo, the server keeps to the key file of the
// user who asked, with that user's rights: Cadro, running as that user, reads the same file.
static QByteArray accessKey()
{
    const std::optional<cadro::FileOwner> invoker = cadro::sudoInvoker(qEnvironmentVariable("SUDO_UID"), qEnvironmentVariable("SUDO_GID"), ::geteuid());
    if (!invoker)
        return cadro::readOrMakeCompanionKey(cadro::companionKeyFile(cadro::AppPaths::home()));
    const QString home = cadro::homeOfUser(invoker->uid);
    if (home.isEmpty())
        throw std::runtime_error(QStringLiteral("User %1 who ran sudo has no home folder").arg(invoker->uid).toStdString());
    return cadro::readOrMakeCompanionKeyAs(cadro::companionKeyFile(home), *invoker);
}

int main(int argc, char **argv)
{
    qSetMessagePattern(QStringLiteral("[%{time yyyy-MM-ddThh:mm:ss.zzz}] %{if-warning}Warning: %{endif}%{if-critical}Error: %{endif}%{message}"));
    qInstallMessageHandler(writeToStdout);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("main"));
    // The app's own store: the scripting service's address is read there.
    cadro::platform().setPreferences(cadro::openPreferenceStore());
    cadro::platform().setStandardFolders(std::make_shared<cadro::QtStandardFolders>());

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
    QByteArray key;
    try {
        key = accessKey();
    } catch (const std::exception &error) {
        qCCritical(lcCompanion).noquote() << "Cannot read the companion key:" << error.what();
        return 1;
    }
    if (!server.listenOnLoopback(static_cast<quint16>(port), std::move(key)))
        return 1;
    return app.exec();
}
