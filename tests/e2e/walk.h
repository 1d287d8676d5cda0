#pragma once

#include "world.h"

#include <gtest/gtest.h>

#include <functional>

namespace cadro::e2e {

/**
 * The loop a producer walks, step by step, through Cadro's window. `onScreen` is called with a
 * short name ("sign-in", "recognised"...) each time a screen worth seeing shows what its step did;
 * the screen tests' picture checks run over it first (see faults()).
 */
class Walk
{
public:
    Walk(World &world, std::function<void(const QString &screen)> onScreen = {});

    /** Signs in as the demo user and passes the onboarding to the import workspace. */
    void signIn();
    /** Drops the stems on the import workspace and waits until each is recognised. */
    void dropStems();
    /** Renames one track and undoes it. */
    void renameAndUndo();
    /** Turns routing on and sets each class's output. */
    void setRouting();
    /** Starts the import into the open Pro Tools session and waits for its page. */
    void startImport();
    /** Imports the tracks into the open Pro Tools session. */
    void importIntoProTools();
    /** In the export workspace, makes a print with two formats. */
    void createPrint();
    /** From the print's settings, starts the bounce and waits for its page. */
    void startBounce();
    /**
     * In the open print settings, signs in to Samply through the browser when the picker asks
     * for it (logging out first when Samply no longer takes the sign-in) and chooses the project
     * the prints go to.
     */
    void chooseSamplyProject();
    /** Bounces the print and uploads it to Samply. */
    void bounceAndUpload();
    /**
     * Makes a second print and prints both again, with the stand-in refusing the first one's
     * first format (see refuseSecondRunsFirstPrint): that row fails, naming the refused file
     * beside the one that landed; the other print completes.
     */
    void bounceWithOnePrintRefused();

    /** What the picture checks found on the screens shown so far, each line led by the screen's name. */
    const QStringList &faults() const { return _faults; }

private:
    void show(const QString &screen);
    /** Fills in and saves the print dialog `createButton` opens: its name and tracks, one interleaved file. */
    void makePrint(const QJsonObject &createButton, const QString &name, const QStringList &tracks);

    World &_world;
    HookClient &_hook;
    std::function<void(const QString &)> _onScreen;
    QStringList _faults;
};

/** How inWorld() lays its world out (see World's constructor). */
struct WorldOptions
{
    double timeScale = 0.1;
    QStringList ptslOptions;
    QStringList samplyOptions;
};

/**
 * Runs `steps` in a world laid out in a fresh temporary folder named after `name`, with Cadro
 * started and a walk made through it. A step that throws fails the test with the end of Cadro's
 * log; the folder goes when nothing in the test has failed.
 */
void inWorld(const QString &name, const WorldOptions &options, const std::function<void(World &, Walk &, HookClient &)> &steps);
void inWorld(const QString &name, const std::function<void(World &, Walk &, HookClient &)> &steps);

/** A request the Pro Tools stand-in logged: its body, as JSON. */
QJsonObject requestBody(const QJsonObject &request);

/** The texts of the track list's rows, in order, without the footer row. */
QStringList rowNames(HookClient &hook);
/** The track list's own "Import". */
QJsonObject trackListImport();
/** "Import" from the track list (clicked, or clicked twice at once), until the batch screen shows. */
void importFromTheList(HookClient &hook, bool doubleClick = false);

/** How the session's card on the batch screen ended. */
struct CardOutcome
{
    QString chip;
    QString text;
    /** The card's line naming the tracks the import kept out, as already in the session. */
    QString note;
};
/** Waits until the session's card ends, "Completed" or "Failed", with what it says. */
CardOutcome cardOutcome(HookClient &hook);

/** The stems each Import request asked Pro Tools for, one entry per request, from request `from` on. */
QList<QStringList> importRequests(const World &world, size_t from = 0);
/** Every stem the Import requests from request `from` on asked for, one entry per time asked, sorted. */
QStringList stemsImported(const World &world, size_t from = 0);

/** The file names Pro Tools was asked to bounce, from request `from` on. */
QStringList exportNames(const World &world, size_t from = 0);
/** The files in the session's "Bounced Files" folder, by name. */
QStringList bouncedFiles(const World &world);

/** Whether `milestones` all stand in `events`, in that order (others may come between). */
::testing::AssertionResult happenedInOrder(const QStringList &events, const QStringList &milestones);
/** Whether each of `labels` stands in `events` exactly once. */
::testing::AssertionResult arrivedOnce(const QStringList &events, const QStringList &labels);

/** What the stand-ins hold once the import landed (gtest expectations). */
void expectImportLanded(const World &world);
/** What the stand-ins hold once the print was bounced and uploaded (gtest expectations). */
void expectExportLanded(const World &world);
/**
 * The Pro Tools stand-in's options for bounceWithOnePrintRefused: the first run's two files go
 * through, then the next bounce is refused for every source type it is tried with.
 */
QStringList refuseSecondRunsFirstPrint();
/** What the stand-ins hold once the run with one print refused ended (gtest expectations). */
void expectOnlyTheGoodPrintLanded(const World &world);

} // namespace cadro::e2e
