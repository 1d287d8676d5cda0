// Stand-in for `pgrep`: answers as procps' pgrep does (a process's name is its 15-byte command
// name, the pattern an extended regular expression, -x for the whole name), but looks only at
// the processes of its own run: those whose environment holds the entry CADRO_WORLD=<value> of
// its own. Tests and the demo mark what they start so; another run's "Pro Tools" or CManager
// is then never taken for theirs. See the README's "Stand-ins".

#include "standin_log.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <regex.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

int usage(const QString &problem)
{
    standin::write(stderr, QStringLiteral("pgrep: %1\nUsage: pgrep [-x] PATTERN\n").arg(problem));
    return 2;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A process may end, or belong to another user, between the listing and the read.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char **argv)
{
    const QStringList args = standin::arguments(argc, argv);
    standin::appendLogLine("CADRO_PGREP_LOG", standin::toJson(args));

    bool exact = false;
    QStringList patterns;
    for (const QString &arg : args) {
        if (arg == QLatin1String("-x"))
            exact = true;
        else if (arg.startsWith(QLatin1Char('-')))
            return usage(QStringLiteral("option %1 is not known here").arg(arg));
        else
            patterns << arg;
    }
    if (patterns.isEmpty())
        return usage(QStringLiteral("no matching criteria specified"));
    if (patterns.size() > 1)
        return usage(QStringLiteral("only one pattern can be provided"));

    const QByteArray world = qgetenv("CADRO_WORLD");
    if (world.isEmpty()) {
        standin::write(stderr, QStringLiteral("pgrep: CADRO_WORLD is not set, so there is no run to look in\n"));
        return 3;
    }
    const QByteArray mark = "CADRO_WORLD=" + world;

    const QByteArray pattern = patterns.front().toUtf8();
    if (pattern.size() > 15)
        standin::write(stderr, QStringLiteral("pgrep: pattern that searches for process name longer than 15 characters will "
                                              "result in zero matches\nTry `pgrep -f' option to match against the complete "
                                              "command line.\n"));
    regex_t regex;
    const QByteArray expression = exact ? "^(" + pattern + ")$" : pattern;
    if (regcomp(&regex, expression.constData(), REG_EXTENDED | REG_NOSUB) != 0)
        return usage(QStringLiteral("cannot compile regular expression '%1'").arg(patterns.front()));

    std::vector<long> found;
    const long self = static_cast<long>(getpid());
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const long pid = entry.toLong(&number);
        if (!number || pid == self)
            continue;
        const QString folder = QStringLiteral("/proc/") + entry;
        if (!readAll(folder + QStringLiteral("/environ")).split('\0').contains(mark))
            continue;
        QByteArray name = readAll(folder + QStringLiteral("/comm"));
        if (name.endsWith('\n'))
            name.chop(1);
        if (!name.isEmpty() && regexec(&regex, name.constData(), 0, nullptr, 0) == 0)
            found.push_back(pid);
    }
    regfree(&regex);

    std::sort(found.begin(), found.end());
    for (const long pid : found)
        std::printf("%ld\n", pid);
    return found.empty() ? 1 : 0;
}
