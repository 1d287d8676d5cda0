// The import into Pro Tools through the running program while Pro Tools or macOS refuses a step:
// the session's card tells what is missing and why, a second import adds only that and names
// what it kept out, one double click is one import, and while an import runs nothing drives Pro
// Tools or leaves its screen. A finished import asked for again goes in whole; after a quit with
// an import unfinished, the next start tells what had landed and skips nothing.
#include "walk.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QSet>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace cadro::e2e {
namespace {

constexpr auto patient = 120s;
const QString diskFull = QStringLiteral(R"({"command_error_type":"PT_UnknownError","command_error_message":"Disk is full"})");
// The script that reads the routing folders' inputs from the Edit window.
const QString folderScript = QStringLiteral("value of pop up button 1 of group");
const QString stripClick = QStringLiteral(R"(click button "Strip" of window "Strip Silence")");

/** The stems the session holds a clip of, one entry per clip. */
QStringList clipStems(const World &world)
{
    QStringList stems;
    for (const QJsonValue &clip : world.ptslState().value(QStringLiteral("clips")).toArray())
        stems << QFileInfo(clip.toObject().value(QStringLiteral("file")).toString()).fileName();
    stems.sort();
    return stems;
}

QStringList sessionTracks(const World &world)
{
    QStringList names;
    for (const QJsonValue &track : world.ptslState().value(QStringLiteral("tracks")).toArray())
        names << track.toObject().value(QStringLiteral("name")).toString();
    return names;
}

int eventsNamed(const World &world, const QString &name)
{
    const std::vector<QJsonObject> events = world.analyticsEvents();
    return int(std::count_if(events.begin(), events.end(),
                             [&](const QJsonObject &e) { return e.value(QStringLiteral("event")).toString() == name; }));
}

/** The name the drop gave each stem (file name to track name), from the first import's report. */
QMap<QString, QString> namesOfStems(const World &world)
{
    QMap<QString, QString> names;
    for (const QJsonObject &event : world.analyticsEvents()) {
        if (event.value(QStringLiteral("event")).toString() != QLatin1String("import_button"))
            continue;
        for (const QJsonValue &track : event.value(QStringLiteral("properties")).toObject().value(QStringLiteral("tracks")).toArray())
            names.insert(track.toObject().value(QStringLiteral("oldName")).toString(), track.toObject().value(QStringLiteral("name")).toString());
        break;
    }
    return names;
}

qsizetype stripClicks(const QStringList &scripts)
{
    return std::count_if(scripts.begin(), scripts.end(), [](const QString &script) {
        return script.contains(stripClick) && script.contains(QLatin1String(R"(if not (exists window "Strip Silence"))"));
    });
}

/** "Back" from the batch screen to the track list, which is kept. */
void backToTheList(HookClient &hook)
{
    hook.click(inside(byName(QStringLiteral("Back")), QStringLiteral("MultiImport")));
    hook.waitFor(trackListImport(), patient);
}

struct FaultCase
{
    const char *what;
    QStringList ptslOptions;
    std::function<void(World &)> before;
    /** Checks the failed first import; `imports` are its Import requests. */
    std::function<void(World &, const CardOutcome &, const QList<QStringList> &imports)> first;
    /** Set: the import is asked for again, after `mend`; checks what the second one did. */
    std::function<void(World &)> mend;
    std::function<void(World &, const CardOutcome &, const QList<QStringList> &imports)> again;
};

// Each refusal fails the session's card with the reason in words and the tracks it concerns,
// never "Completed"; the tracks that landed stay, and asked again the import adds only the
// missing ones.
TEST(ImportFaults, RefusalsFailTheCard_AgainAddsOnlyWhatIsMissing)
{
    qsizetype screensBefore = 0;
    const QStringList audible{QStringLiteral("Bass.wav"), QStringLiteral("Guitar.wav"), QStringLiteral("Keys.wav"), QStringLiteral("Kick.wav")};
    const FaultCase cases[] = {
        {"an import refused once, a clip selection refused once",
         {QStringLiteral("--fail-once"), QStringLiteral("Import=") + diskFull, QStringLiteral("--fail-once"),
          QStringLiteral("SelectAllClipsOnTrack=") + diskFull},
         {},
         [&](World &world, const CardOutcome &card, const QList<QStringList> &imports) {
             ASSERT_FALSE(imports.isEmpty());
             QStringList refused;
             for (const QString &stem : imports.first())
                 refused << namesOfStems(world).value(stem);
             EXPECT_TRUE(card.text.startsWith(QStringLiteral("Not imported: %1. Pro Tools refused the import: Disk is full.")
                                                  .arg(refused.join(QStringLiteral(", ")))))
                 << card.text.toStdString();
             EXPECT_TRUE(card.text.contains(QLatin1String("Silence not stripped: "))) << card.text.toStdString();
             // Strip only on the clips it selected: every track that landed but the refused one.
             const qsizetype landed = audible.size() - imports.first().size();
             EXPECT_EQ(stripClicks(world.osascriptScripts()), landed - 1);
             // One double click, one import.
             EXPECT_EQ(eventsNamed(world, QStringLiteral("import_button")), 1);
             EXPECT_EQ(world.hook().routes().size(), screensBefore + 1) << "one batch screen";
         },
         [](World &) {},
         [&](World &world, const CardOutcome &card, const QList<QStringList> &imports) {
             EXPECT_EQ(card.chip, "Completed") << card.text.toStdString();
             EXPECT_EQ(imports.size(), 1) << "only the group that was refused";
             EXPECT_EQ(clipStems(world), audible) << "every stem in the session once";
             // What was kept out is named where the user looks.
             EXPECT_TRUE(card.note.startsWith(QLatin1String("Already in the session from the last try, not imported again: ")))
                 << card.note.toStdString();
         }},
        {"the folders unreadable, then every import refused",
         {QStringLiteral("--fail"), QStringLiteral("Import=") + diskFull},
         [](World &world) {
             world.refuseScripts(folderScript, QStringLiteral("execution error: Not authorized to send Apple events to System Events. (-1743)\n"));
         },
         [&](World &world, const CardOutcome &card, const QList<QStringList> &imports) {
             EXPECT_TRUE(imports.isEmpty()) << "no group knows its place";
             EXPECT_TRUE(card.text.contains(QLatin1String("Cadro is not allowed to control Pro Tools"))) << card.text.toStdString();
             for (const QString &name : namesOfStems(world))
                 if (name != QLatin1String("Silence")) // the silent track, named after its file
                     EXPECT_TRUE(card.text.contains(name)) << name.toStdString() << " in " << card.text.toStdString();
         },
         [](World &world) { world.stopRefusingScripts(folderScript); },
         [&](World &world, const CardOutcome &card, const QList<QStringList> &imports) {
             EXPECT_EQ(card.chip, "Failed");
             EXPECT_FALSE(imports.isEmpty());
             EXPECT_TRUE(card.text.contains(QLatin1String("Pro Tools refused the import: Disk is full"))) << card.text.toStdString();
             EXPECT_TRUE(clipStems(world).isEmpty());
         }},
        {"a rename refused",
         {QStringLiteral("--fail"), QStringLiteral("RenameTargetTrack=") + diskFull},
         {},
         [&](World &world, const CardOutcome &card, const QList<QStringList> &) {
             // The session had a Kick of its own: the new one stays "Kick.1", and the card says so.
             EXPECT_TRUE(sessionTracks(world).contains(QStringLiteral("Kick.1"))) << sessionTracks(world).join(", ").toStdString();
             EXPECT_TRUE(card.text.contains(QLatin1String("(left as \"Kick.1\")"))) << card.text.toStdString();
             EXPECT_TRUE(card.text.contains(QLatin1String("Pro Tools refused the rename: Disk is full"))) << card.text.toStdString();
             EXPECT_EQ(clipStems(world), audible) << "the tracks landed all the same";
         },
         {},
         {}},
    };
    int round = 0;
    for (const FaultCase &c : cases) {
        SCOPED_TRACE(c.what);
        inWorld(QStringLiteral("faults-%1").arg(++round), {.ptslOptions = c.ptslOptions}, [&](World &world, Walk &walk, HookClient &hook) {
            walk.signIn();
            walk.dropStems();
            if (c.before)
                c.before(world);
            screensBefore = hook.routes().size();
            importFromTheList(hook, true);
            const CardOutcome first = cardOutcome(hook);
            EXPECT_EQ(first.chip, "Failed") << first.text.toStdString();
            c.first(world, first, importRequests(world));
            if (c.mend) {
                c.mend(world);
                const size_t before = world.ptslRequests().size();
                backToTheList(hook);
                importFromTheList(hook, false);
                c.again(world, cardOutcome(hook), importRequests(world, before));
            }
        });
    }
}

QStringList audibleStems()
{
    return {QStringLiteral("Bass.wav"), QStringLiteral("Guitar.wav"), QStringLiteral("Keys.wav"), QStringLiteral("Kick.wav")};
}

// Imported once and imported again into the same session, the stems go in whole the second time
// too: a finished import leaves nothing to skip.
TEST(ImportFaults, TheSameStemsImportedAgain_GoInWholeAgain)
{
    inWorld(QStringLiteral("again"), [](World &world, Walk &walk, HookClient &hook) {
        walk.signIn();
        walk.dropStems();
        importFromTheList(hook, false);
        const CardOutcome first = cardOutcome(hook);
        ASSERT_EQ(first.chip, "Completed") << first.text.toStdString();
        const size_t before = world.ptslRequests().size();
        backToTheList(hook);
        importFromTheList(hook, false);
        const CardOutcome again = cardOutcome(hook);
        EXPECT_EQ(again.chip, "Completed") << again.text.toStdString();
        EXPECT_EQ(stemsImported(world, before), audibleStems()) << "every stem again";
        QStringList twice;
        for (const QString &stem : audibleStems())
            twice << stem << stem;
        EXPECT_EQ(clipStems(world), twice);
        EXPECT_EQ(again.note, QString()) << "nothing kept out";
    });
}

/** The names a sentence of `text` lists after `lead`, up to its full stop. */
QSet<QString> namesAfter(const QString &text, const QString &lead)
{
    const qsizetype start = text.indexOf(lead);
    if (start < 0)
        return {};
    const qsizetype from = start + lead.size();
    const QStringList names = text.mid(from, text.indexOf(QLatin1Char('.'), from) - from).split(QStringLiteral(", "));
    return QSet<QString>(names.begin(), names.end());
}

/** After a restart: signs in again (no onboarding for the second time) to the import workspace. */
void signInAgain(HookClient &hook)
{
    hook.waitFor(byName(QStringLiteral("passwordField")), patient);
    hook.type(byName(QStringLiteral("passwordField")), QString::fromLatin1(World::password));
    hook.click(byName(QStringLiteral("loginButton")));
    hook.waitFor(byName(QStringLiteral("dropZone")), patient);
}

/** Drops the stems again and waits until each is recognised; the import settings are known by now. */
void dropAgain(World &world, HookClient &hook)
{
    hook.drop(world.stems(), byName(QStringLiteral("homeBody")));
    const QJsonObject done = with(byName(QStringLiteral("progressLine")), QStringLiteral("text"),
                                  QStringLiteral("All %1 files have been processed").arg(world.stems().size()));
    hook.waitUntil([&] { return !hook.find(done).isEmpty() || !hook.find(byName(QStringLiteral("settingsDialog"))).isEmpty(); },
                   QStringLiteral("the stems to be recognised"), 180s);
    if (!hook.find(byName(QStringLiteral("settingsDialog"))).isEmpty()) {
        hook.click(inside(byText(QStringLiteral("Confirm")), QStringLiteral("settingsDialog")));
        hook.waitFor(done, 180s);
    }
}

// Cadro quits while a session's import is unfinished (it failed, or it was still running): the
// session's card is gone with it, so the next start says which of its tracks are in the session
// already, and an import asked for then skips nothing.
TEST(ImportFaults, AfterAQuitMidImport_TheNextStartTellsWhatLanded_AndSkipsNothing)
{
    struct Case
    {
        const char *what;
        QStringList ptslOptions;
        /** Set: Pro Tools holds this script of the run when Cadro quits; else the import failed before. */
        const char *heldScript;
    };
    const Case cases[] = {
        {"the import failed, then Cadro quit", {QStringLiteral("--fail-once"), QStringLiteral("Import=") + diskFull}, nullptr},
        {"Cadro quit while Pro Tools held the strip silence", {}, R"(click button "Strip")"},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        inWorld(QStringLiteral("restart-%1").arg(++round), {.ptslOptions = c.ptslOptions}, [&](World &world, Walk &walk, HookClient &) {
            walk.signIn();
            walk.dropStems();
            const qsizetype scriptsBefore = world.osascriptScripts().size();
            if (c.heldScript)
                world.holdScripts(QLatin1String(c.heldScript));
            importFromTheList(world.hook(), false);
            if (c.heldScript) {
                world.hook().waitUntil([&] { return !world.osascriptScripts().mid(scriptsBefore).filter(QLatin1String(c.heldScript)).isEmpty(); },
                                       QStringLiteral("Pro Tools to hold the strip silence"), patient);
            } else {
                ASSERT_EQ(cardOutcome(world.hook()).chip, "Failed");
            }
            QStringList landed;
            QStringList missing;
            const QStringList inSession = clipStems(world);
            for (const QString &stem : audibleStems())
                (inSession.contains(stem) ? landed : missing) << namesOfStems(world).value(stem);
            ASSERT_FALSE(landed.isEmpty());
            ASSERT_EQ(world.quitCadro(), 0);
            if (c.heldScript)
                world.stopHoldingScripts(QLatin1String(c.heldScript));

            world.startCadro();
            HookClient &hook = world.hook();
            signInAgain(hook);
            const QString notice = hook.waitFor(byName(QStringLiteral("unfinishedImportMessage")), patient)
                                       .value(QStringLiteral("text"))
                                       .toString();
            EXPECT_TRUE(notice.contains(QLatin1String("Demo Song"))) << notice.toStdString();
            EXPECT_EQ(namesAfter(notice, QStringLiteral("Already in the session: ")), QSet<QString>(landed.begin(), landed.end()))
                << notice.toStdString();
            EXPECT_EQ(namesAfter(notice, QStringLiteral("Not imported: ")), QSet<QString>(missing.begin(), missing.end()))
                << notice.toStdString();
            hook.click(inside(byText(QStringLiteral("Close")), QStringLiteral("unfinishedImport")));
            hook.waitGone(byName(QStringLiteral("unfinishedImport")), patient);

            // Told once: the card that could have been retried is gone, so nothing is kept out.
            dropAgain(world, hook);
            const size_t before = world.ptslRequests().size();
            importFromTheList(hook, false);
            const CardOutcome again = cardOutcome(hook);
            EXPECT_EQ(again.chip, "Completed") << again.text.toStdString();
            EXPECT_EQ(stemsImported(world, before), audibleStems());
            EXPECT_EQ(again.note, QString());
        });
        // An assertion that failed ends the test, not only its case.
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

/** Ctrl+Alt+<key> as the X server gets it from a keyboard, whoever has the focus. */
void pressWithCtrlAlt(KeySym key)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        throw std::runtime_error("no X display to press keys on");
    const auto send = [&](KeySym sym, bool down) { XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down ? True : False, CurrentTime); };
    send(XK_Control_L, true);
    send(XK_Alt_L, true);
    send(key, true);
    send(key, false);
    send(XK_Alt_L, false);
    send(XK_Control_L, false);
    XSync(display, False);
    XCloseDisplay(display);
}

// While an import runs (Pro Tools holds one of its scripts), a strip-silence link, a route link
// and the print hot key reach neither Pro Tools nor the navigator; a link's message still shows.
TEST(ImportFaults, LinksAndPrintHotKeysKeepOffTheDawWhileAnImportRuns)
{
    inWorld(QStringLiteral("busy"), [](World &world, Walk &walk, HookClient &hook) {
        walk.signIn();
        walk.dropStems();
        // The export workspace registers the print hot keys; it stays under the import workspace.
        world.openLink(QStringLiteral("cadro://route?name=export"));
        hook.waitFor(byName(QStringLiteral("ExportMainView")), patient);
        hook.waitFor(with(byName(QStringLiteral("sessionText")), QStringLiteral("contains"), QStringLiteral("Demo Song")), patient);
        world.openLink(QStringLiteral("cadro://route?name=import"));
        hook.waitFor(trackListImport(), patient);

        world.holdScripts(QStringLiteral("Color Palette"));
        const qsizetype scriptsBefore = world.osascriptScripts().size();
        importFromTheList(hook, false);
        hook.waitUntil([&] { return !world.osascriptScripts().mid(scriptsBefore).filter(QStringLiteral("Color Palette")).isEmpty(); },
                       QStringLiteral("Pro Tools to hold the import's script"), patient);
        const QStringList routes = hook.routes();
        const size_t requests = world.ptslRequests().size();
        const qsizetype scripts = world.osascriptScripts().size();
        const qsizetype logBefore = world.cadroLog().size();

        world.openLink(QStringLiteral("cadro://functions?name=stripSilence"));
        world.openLink(QStringLiteral("cadro://route?name=export"));
        pressWithCtrlAlt(XK_c);
        world.openLink(QStringLiteral("cadro://dialog?title=Busy&message=Still%20importing"));

        // The message shows, and each link and the key were taken in and let go.
        hook.waitFor(byText(QStringLiteral("Still importing")), patient);
        hook.waitUntil(
            [&] {
                const QString log = world.cadroLog().mid(logBefore);
                return log.count(QLatin1String("A link came while Cadro is busy")) == 3
                       && log.contains(QLatin1String("Print hot key ignored"));
            },
            QStringLiteral("the links and the hot key to be let go"), patient);
        EXPECT_EQ(hook.routes(), routes) << "the screen stays";
        QStringList commands;
        const std::vector<QJsonObject> now = world.ptslRequests();
        for (size_t i = requests; i < now.size(); ++i)
            commands << now[i].value(QStringLiteral("command_name")).toString();
        for (const char *command : {"GetTrackList", "SelectTracksByName", "SelectAllClipsOnTrack", "GetTimelineSelection"})
            EXPECT_FALSE(commands.contains(QLatin1String(command))) << command << " reached Pro Tools: " << commands.join(' ').toStdString();
        const QStringList later = world.osascriptScripts().mid(scripts);
        EXPECT_TRUE(later.filter(QStringLiteral("Strip Silence")).isEmpty()) << later.join("\n----\n").toStdString();
        EXPECT_TRUE(later.filter(QStringLiteral("Name your print")).isEmpty()) << later.join("\n----\n").toStdString();
    });
}

} // namespace
} // namespace cadro::e2e
