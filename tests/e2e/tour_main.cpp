// Walks the whole loop headless, as the end-to-end test does, and leaves a numbered screenshot
// of every screen it passes and a short text log, with what the screen tests' picture checks
// found on each screen (the tour then fails). Usage: cadro_tour <folder>
#include "walk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <cstdlib>

using namespace cadro::e2e;

namespace {

QByteArray g_mark;

// Ctrl+C ends the tour's stand-ins, Cadro and what Cadro started, too.
extern "C" void endTour(int signal)
{
    if (!g_mark.isEmpty())
        World::endMarked(g_mark);
    std::_Exit(128 + signal);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: cadro_tour <folder>\n");
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    out.removeRecursively();
    out.mkpath(QStringLiteral("."));
    QFile logFile(out.filePath(QStringLiteral("tour.txt")));
    if (!logFile.open(QIODevice::WriteOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(logFile.fileName()));
        return 1;
    }
    QTextStream log(&logFile);
    const auto say = [&log](const QString &line) {
        log << line << '\n';
        log.flush();
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    };

    try {
        // The fixed waits of the app at a tenth, as in the test; CADRO_TIME_SCALE=1 walks at full length.
        const double scale = qEnvironmentVariableIsSet("CADRO_TIME_SCALE") ? qEnvironmentVariable("CADRO_TIME_SCALE").toDouble() : 0.1;
        World world(out.filePath(QStringLiteral("world")), scale);
        g_mark = world.mark();
        std::signal(SIGINT, endTour);
        std::signal(SIGTERM, endTour);
        world.startCadro();
        int shot = 0;
        qsizetype faultsSaid = 0;
        Walk *walking = nullptr;
        Walk walk(world, [&](const QString &screen) {
            const QString name = QStringLiteral("%1-%2.png").arg(++shot, 2, 10, QLatin1Char('0')).arg(screen);
            world.hook().screenshot(out.filePath(name));
            say(QStringLiteral("%1 s  %2").arg(double(world.elapsed()) / 1000.0, 6, 'f', 1).arg(name));
            for (; faultsSaid < walking->faults().size(); ++faultsSaid)
                say(QStringLiteral("         ") + walking->faults().at(faultsSaid));
        });
        walking = &walk;
        walk.signIn();
        walk.dropStems();
        walk.renameAndUndo();
        walk.setRouting();
        walk.importIntoProTools();
        walk.createPrint();
        walk.bounceAndUpload();
        say(QStringLiteral("The loop took %1 s from Cadro's start to Samply's answer (time scale %2).")
                .arg(double(world.elapsed()) / 1000.0, 0, 'f', 1)
                .arg(scale));
        if (!walk.faults().isEmpty()) {
            say(QStringLiteral("The picture checks found %1 faults on the screens (listed under each).").arg(walk.faults().size()));
            return 1;
        }
    } catch (const std::exception &error) {
        say(QStringLiteral("The tour stopped: %1").arg(QString::fromUtf8(error.what())));
        return 1;
    }
    return 0;
}
