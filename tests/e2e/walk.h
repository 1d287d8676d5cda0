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
