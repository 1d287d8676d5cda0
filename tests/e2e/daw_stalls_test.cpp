// Pro Tools holding its answer to an import or a bounce: the step fails, saying how long Cadro
// waited, the run ends as a failure, and the way back leaves nothing acting on Pro Tools unseen.
#include "walk.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

namespace cadro::e2e {
namespace {

constexpr auto stallWait = 120s;
const QRegularExpression didNotAnswer(QStringLiteral("Pro Tools did not answer in \\d+ s"));

qsizetype commandsSent(const World &world, const QString &command)
{
    const std::vector<QJsonObject> requests = world.ptslRequests();
    return std::count_if(requests.begin(), requests.end(), [&](const QJsonObject &request) {
        return request.value(QStringLiteral("command_name")).toString() == command;
    });
}

QString shownText(HookClient &hook, const QJsonObject &selector)
{
    return hook.waitFor(selector).value(QStringLiteral("text")).toString();
}

// Pro Tools never answers the import: at the import's deadline the session's card fails, saying
// so, no further group is sent to wait as long, the walk ends and "Import" is offered again.
TEST(DawStalls, AStalledImport_FailsTheCardInWords_TheRunEnds_ImportIsOfferedAgain)
{
    inWorld(QStringLiteral("stalled-import"), {.ptslOptions = {QStringLiteral("--delay"), QStringLiteral("Import=600000")}},
            [](World &world, Walk &walk, HookClient &hook) {
                walk.signIn();
                walk.dropStems();
                importFromTheList(hook);
                hook.waitUntil([&] { return commandsSent(world, QStringLiteral("Import")) > 0; }, QStringLiteral("the import to reach Pro Tools"),
                               stallWait);

                hook.waitFor(byText(QStringLiteral("Failed")), stallWait);
                const QString card = shownText(hook, byName(QStringLiteral("cardError")));
                EXPECT_TRUE(didNotAnswer.match(card).hasMatch()) << card.toStdString();
                EXPECT_TRUE(card.startsWith(QStringLiteral("Not imported: "))) << card.toStdString();
                EXPECT_TRUE(hook.find(byText(QStringLiteral("Completed"))).isEmpty());
                EXPECT_EQ(commandsSent(world, QStringLiteral("Import")), 1) << "one import waited, no other group was sent";
                // The walk has ended: nothing spins, and the way back is open at once.
                hook.waitGone(byName(QStringLiteral("batchSpinner")));
                hook.click(inside(byName(QStringLiteral("Back")), QStringLiteral("MultiImport")));
                hook.waitGone(byName(QStringLiteral("MultiImport")), stallWait);
                hook.waitFor(with(trackListImport(), QStringLiteral("enabled"), true), stallWait);
            });
}

// Pro Tools holds its answer to the first bounce past the bounce's deadline and works it out
// late. "Stop printing" cannot end a step Pro Tools holds, but the deadline does: the print
// fails, saying so, and the run ends. "Back" then leaves at once, "Print" bounces afresh on a
// new page, and when Pro Tools at last answers the held bounce, nothing more is sent.
TEST(DawStalls, AStalledBounce_FailsAndEndsTheRun_BackThenPrintBouncesAgain_NothingHiddenLater)
{
    inWorld(QStringLiteral("stalled-bounce"), {.ptslOptions = {QStringLiteral("--delay-once"), QStringLiteral("ExportMix=30000")}},
            [](World &world, Walk &walk, HookClient &hook) {
                walk.signIn();
                walk.createPrint();
                walk.startBounce();
                hook.waitUntil([&] { return commandsSent(world, QStringLiteral("ExportMix")) > 0; },
                               QStringLiteral("the bounce to reach Pro Tools"), stallWait);
                hook.click(inside(byText(QStringLiteral("Stop printing")), QStringLiteral("ExportedPrints")));
                hook.waitFor(with(byName(QStringLiteral("bounceStatus")), QStringLiteral("text"), QStringLiteral("Bounce stopped")));

                hook.waitFor(with(byName(QStringLiteral("bounceStatus")), QStringLiteral("text"),
                                  QStringLiteral("Bounce finished: 1 of 1 prints failed")),
                             stallWait);
                hook.waitFor(with(byText(QStringLiteral("Start new")), QStringLiteral("enabled"), true));
                hook.click(byName(QStringLiteral("sessionCard0")));
                const QString row = shownText(hook, inside(byName(QStringLiteral("rowError")), QStringLiteral("printRow0_0")));
                EXPECT_TRUE(didNotAnswer.match(row).hasMatch()) << row.toStdString();
                EXPECT_FALSE(row.contains(QLatin1Char('{')) || row.contains(QLatin1String("gRPC"))) << row.toStdString();
                EXPECT_EQ(commandsSent(world, QStringLiteral("ExportMix")), 1) << "the print's other format was not sent to wait as well";

                hook.click(inside(byName(QStringLiteral("Back")), QStringLiteral("ExportedPrints")));
                hook.waitGone(byName(QStringLiteral("ExportedPrints")));
                const QString settings = QStringLiteral("printSettingsDialog");
                hook.click(inside(byText(QStringLiteral("Print")), settings));
                hook.waitFor(byName(QStringLiteral("ExportedPrints")), stallWait);
                hook.waitFor(with(byName(QStringLiteral("bounceStatus")), QStringLiteral("text"), QStringLiteral("Bounce completed")), 180s);
                EXPECT_EQ(commandsSent(world, QStringLiteral("ExportMix")), 3);

                // Pro Tools works the held bounce out late; the first walk is gone and sends nothing after it.
                hook.waitUntil([&] { return world.ptslState().value(QStringLiteral("exports")).toArray().size() == 3; },
                               QStringLiteral("Pro Tools to finish the held bounce"), stallWait);
                EXPECT_EQ(commandsSent(world, QStringLiteral("ExportMix")), 3);
                hook.click(inside(byName(QStringLiteral("Back")), QStringLiteral("ExportedPrints")));
                hook.waitGone(byName(QStringLiteral("ExportedPrints")));
                EXPECT_EQ(commandsSent(world, QStringLiteral("ExportMix")), 3);
            });
}

} // namespace
} // namespace cadro::e2e
