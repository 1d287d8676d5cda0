/*
 * Drives the first steps of an end-to-end run through Cadro's window and gives test bodies shared
 * helpers. Walk acts through the HookClient its World hands out. At each named screen it gathers
 * the hook's picture-check findings before calling the optional onScreen callback. inWorld lays a
 * World out in a per-process temporary folder, starts Cadro, runs the steps and turns a thrown
 * exception into a gtest failure. The two assertion helpers check lists of event labels.
 */
#include "walk.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>

namespace cadro::e2e {

Walk::Walk(World &world, std::function<void(const QString &screen)> onScreen)
    : _world(world)
    , _hook(world.hook())
    , _onScreen(std::move(onScreen))
{
}

void Walk::show(const QString &screen)
{
    // Each finding is led by the screen's name, e.g. "welcome: " and then the fault. Findings are
    // gathered before onScreen runs.
    for (const QString &fault : _hook.check())
        _faults << screen + QStringLiteral(": ") + fault;
    if (_onScreen)
        _onScreen(screen);
}

void Walk::signIn()
{
    // A 60 s wait, because this is the first widget the walk waits for after Cadro starts.
    _hook.waitFor(byName(QStringLiteral("passwordField")), 60s);
    show(QStringLiteral("sign-in"));
    _hook.type(byName(QStringLiteral("passwordField")), QString::fromLatin1(_world.password));
    _hook.click(byName(QStringLiteral("loginButton")));

    // A new user is shown the onboarding: what it is for, which module, the test material.
    _hook.waitFor(byText(QStringLiteral("Let's go!")));
    show(QStringLiteral("welcome"));
    _hook.click(byText(QStringLiteral("Let's go!")));
    _hook.waitFor(byText(QStringLiteral("Launch Import")));
    show(QStringLiteral("modules"));
    _hook.click(byText(QStringLiteral("Launch Import")));
    _hook.click(byText(QStringLiteral("SKIP")));
    _hook.waitFor(byName(QStringLiteral("dropZone")));
    // The session text naming the demo song shows that the workspace has read the session, not
    // only drawn its drop zone.
    _hook.waitFor(with(byName(QStringLiteral("sessionText")), QStringLiteral("contains"), QStringLiteral("Demo Song")));
    show(QStringLiteral("import-workspace"));
}

void inWorld(const QString &name, const WorldOptions &options, const std::function<void(World &, Walk &, HookClient &)> &steps)
{
    // The process id in the name keeps two runs of the same test from sharing a folder.
    const QString folder = QDir::temp().filePath(QStringLiteral("cadro-e2e-%1-%2").arg(name).arg(QCoreApplication::applicationPid()));
    {
        World world(folder, options.timeScale, options.ptslOptions, options.samplyOptions);
        world.startCadro();
        Walk walk(world);
        try {
            steps(world, walk, world.hook());
        } catch (const std::exception &error) {
            ADD_FAILURE() << error.what() << "\nCadro's log ends:\n" << world.cadroLog().right(4000).toStdString();
        }
    }
    // Only once the world has ended: Cadro writes its settings as it quits, the stand-ins their logs.
    if (!::testing::Test::HasFailure())
        QDir(folder).removeRecursively();
}

void inWorld(const QString &name, const std::function<void(World &, Walk &, HookClient &)> &steps)
{
    inWorld(name, {}, steps);
}

QJsonObject requestBody(const QJsonObject &request)
{
    // The body is a JSON string held inside the logged request. A body that does not parse yields
    // an empty object.
    return QJsonDocument::fromJson(request.value(QStringLiteral("body")).toString().toUtf8()).object();
}

::testing::AssertionResult happenedInOrder(const QStringList &events, const QStringList &milestones)
{
    qsizetype from = 0;
    for (const QString &milestone : milestones) {
        // Each search starts where the previous milestone stood. Example: events x, b, a with
        // milestones b, a. The b is found at 1, then a is searched from 1 and found at 2.
        from = events.indexOf(milestone, from);
        if (from < 0)
            return ::testing::AssertionFailure() << milestone.toStdString() << " missing or out of order in: "
                                                 << events.join(QStringLiteral(", ")).toStdString();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult arrivedOnce(const QStringList &events, const QStringList &labels)
{
    for (const QString &label : labels) {
        // A missing label (count 0) and a repeated one (count 2 or more) fail alike.
        if (const qsizetype count = events.count(label); count != 1)
            return ::testing::AssertionFailure() << label.toStdString() << " arrived " << count << " times in: "
                                                 << events.join(QStringLiteral(", ")).toStdString();
    }
    return ::testing::AssertionSuccess();
}

} // namespace cadro::e2e
