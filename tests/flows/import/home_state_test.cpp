#include "flows/import/file_notifier.h"
#include "flows/import/home_state.h"

#include "core/app_container.h"
#include "core/async.h"
#include "daw/import_ledger.h"
#include "platform/platform.h"
#include "state/providers.h"
#include "support/fake_platform.h"
#include "support/import_files.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

using namespace cadro;
using namespace cadro::test;

namespace {

/** The start screen's state without its screen: the presenter writes down what it was asked. */
class HomeStateTest : public ::testing::Test
{
protected:
    void SetUp() override { platform().setFileDialogs(dialogs); }

    HomeState &givenState(bool openSessionDialog = false)
    {
        HomePresenter presenter{
            [this] { asked << QStringLiteral("next session"); },
            [this] { asked << QStringLiteral("session dialog of both"); },
            [this]() -> QCoro::Task<> {
                asked << QStringLiteral("settings");
                co_return;
            },
            [this](const QString &title, const QString &message) { asked << title + QStringLiteral(": ") + message; },
        };
        state = std::make_unique<HomeState>(&screen, openSessionDialog, container, services, std::move(presenter));
        QObject::connect(state.get(), &HomeState::failed, &screen,
                         [this](const QString &failure) { asked << QStringLiteral("failure: ") + failure; });
        return *state;
    }

    /** A state whose first-use settings were confirmed on an earlier run. */
    HomeState &givenConfirmedState()
    {
        givenImportSettingsConfirmed();
        HomeState &home = givenState();
        run(home.getPreferences());
        EXPECT_TRUE(home.preferencesSet);
        return home;
    }

    void drop(const QStringList &paths) { run(state->dropFiles(paths)); }
    QStringList filePaths() { return importFilePaths(container); }

    LogCapture log;
    AppContainer container;
    QObject screen;
    HomeServices services{
        [](AppContainer &) -> QCoro::Task<std::optional<RunningDaws>> { co_return std::nullopt; },
        [](ScreenContext, AppContainer &) -> QCoro::Task<> { co_return; },
        []() -> QCoro::Task<> { co_return; },
        []() -> QCoro::Task<CompanionPortHolder> { co_return CompanionPortHolder::companion; },
    };
    std::shared_ptr<FakeFileDialogs> dialogs = std::make_shared<FakeFileDialogs>();
    QStringList asked;
    std::unique_ptr<HomeState> state;
    TempFolder folder;
};

TEST_F(HomeStateTest, Presenter_AskedForTheDialogOfTheRunningDawOnlyWhenOpenedToDoSo)
{
    struct Case
    {
        bool openSessionDialog;
        std::optional<RunningDaws> runningDaw;
        QStringList asked;
    };
    const QList<Case> cases = {
        {true, RunningDaws::ProTools, {"next session"}},
        {true, RunningDaws::Logic, {"next session"}},
        {true, RunningDaws::None, {"session dialog of both"}},
        {true, RunningDaws::Both, {"session dialog of both"}},
        {true, std::nullopt, {}},
        {false, RunningDaws::ProTools, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(runningDawsKey(c.runningDaw).toStdString() + (c.openSessionDialog ? " asked" : " not asked"));
        asked.clear();
        container.read(utilityStatesProvider).runningDaw = c.runningDaw;
        run(givenState(c.openSessionDialog).checkimport());
        EXPECT_EQ(asked, c.asked);
    }
}

// After a restart the queued sessions are gone: the first start screen says what the imports
// left unfinished had put into their sessions, so the user does not import those twice; once.
TEST_F(HomeStateTest, UnfinishedImportsOfAnEarlierStart_ToldOnce)
{
    struct Case
    {
        const char *what;
        std::function<void(ImportLedger &)> earlier;
        QStringList told;
    };
    const auto track = [](const QString &name) {
        return std::make_shared<Instrument>(name + ".wav", name, 0xFF102E52, Json::object(), "Drums", makeFile("/stems/" + name + ".wav"));
    };
    const InstrumentRef kick = track("Kick");
    const InstrumentRef snare = track("Snare");
    const Case cases[] = {
        {"none", [](ImportLedger &) {}, {}},
        {"a session and a project",
         [&](ImportLedger &ledger) {
             ledger.begin("/S/Song.ptx", "Song", Daw::ProTools, {kick, snare});
             ledger.landed("/S/Song.ptx", *kick, "Kick 1");
             ledger.begin("/P/Tune.logicx", "", Daw::Logic, {snare});
         },
         {"The last import did not finish: The import into Song did not finish before Cadro closed. Already in the "
          "session: Kick. Not imported: Snare. The import into your project did not finish before Cadro closed. Not "
          "imported: Snare. Take the tracks already there out of the list before you import these stems again, or they "
          "go in twice."}},
        {"nothing landed",
         [&](ImportLedger &ledger) { ledger.begin("/S/Song.ptx", "Song", Daw::ProTools, {kick}); },
         {"The last import did not finish: The import into Song did not finish before Cadro closed. Not imported: Kick."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        {
            ImportLedger earlier;
            c.earlier(earlier);
        }
        AppContainer fresh;
        HomePresenter presenter{{}, {}, {}, [&](const QString &title, const QString &message) { asked << title + ": " + message; }};
        HomeState first(&screen, false, fresh, services, presenter);
        first.tellOfUnfinishedImports();
        EXPECT_EQ(asked, c.told);
        asked.clear();
        HomeState second(&screen, false, fresh, services, presenter);
        second.tellOfUnfinishedImports();
        EXPECT_EQ(asked, QStringList{}) << "told once";
    }
}

TEST_F(HomeStateTest, Continue_FailureGoesToThePresenterNotThrown)
{
    services.startServerAsAdministrator = []() -> QCoro::Task<> {
        throw std::runtime_error("sudo: cannot run");
        co_return;
    };
    run(givenState().checkRoot());
    EXPECT_EQ(asked, QStringList{"failure: sudo: cannot run"});
    EXPECT_TRUE(log.has(QStringLiteral("Error: sudo: cannot run")));
}

TEST_F(HomeStateTest, FirstUse_SettingsAskedOnceBeforeTheFileDialogThenNeverAgain)
{
    HomeState &home = givenState();
    run(home.getPreferences());
    EXPECT_FALSE(home.preferencesSet);
    dialogs->pickedFiles = {{folder.file("Kick.wav")}};
    run(home.handleFilePicker());
    EXPECT_EQ(asked, QStringList{"settings"});
    EXPECT_TRUE(home.preferencesSet);
    EXPECT_EQ(dialogs->opened.size(), 1);
    drop({folder.file("notes.txt")});
    EXPECT_EQ(asked, QStringList{"settings"}) << "asked on first use only";

    asked.clear();
    givenConfirmedState();
    drop({folder.file("notes.txt")});
    EXPECT_EQ(asked, QStringList{}) << "confirmed on an earlier run";
}

TEST_F(HomeStateTest, Drop_WalksFoldersTakesAudioOnceAndSkipsTheRest)
{
    const QString stems = folder.file("stems");
    const QStringList audio = {stems + "/Kick.wav", stems + "/drums/Snare.AIFF", stems + "/drums/deep/Hat.aif",
                               stems + "/Vox.MP3"};
    for (const QString &path : audio)
        touchFile(path);
    touchFile(stems + "/notes.txt");
    touchFile(stems + "/drums/readme.wav.txt");
    const QString elsewhere = folder.file("elsewhere");
    touchFile(elsewhere + "/Bass.wav");
    // A link inside a dropped folder is not followed (one back up would never end).
    ASSERT_TRUE(QFile::link(elsewhere, stems + "/linked"));
    ASSERT_TRUE(QFile::link(stems, stems + "/drums/loop"));
    // A dropped link to a folder is a folder.
    ASSERT_TRUE(QFile::link(elsewhere, folder.file("dropped-link")));
    const QString single = folder.file("Guitar.wav");
    touchFile(single);

    givenConfirmedState();
    // Counted by the signals of a grown list: the track lists take a drop's files as one batch.
    int additions = 0;
    QObject::connect(&container.read(fileProvider), &FileNotifier::filesAdded, &screen, [&] { ++additions; });
    drop({stems, single, single, folder.file("loose.txt"), stems + "/Kick.wav", folder.file("dropped-link")});

    QStringList expected = audio;
    expected << single << folder.file("dropped-link") + "/Bass.wav";
    QStringList got = filePaths();
    EXPECT_EQ(got.size(), expected.size()) << got.join(", ").toStdString();
    got.sort();
    expected.sort();
    EXPECT_EQ(got, expected);
    EXPECT_EQ(additions, 1) << "one addition for the drop";
    const auto &files = *container.read(fileProvider).files;
    EXPECT_EQ(files.front()->name, QFileInfo(files.front()->path).fileName());
    // Every path that is not in the list is named, once.
    QStringList leftOut = container.read(fileProvider).notAudio;
    leftOut.sort();
    EXPECT_EQ(leftOut, (QStringList{"linked (link, not followed)", "loop (link, not followed)", "loose.txt", "notes.txt",
                                    "readme.wav.txt"}));

    drop({single, stems});
    EXPECT_EQ(filePaths().size(), expected.size()) << "a second drop adds nothing already there";
    EXPECT_EQ(additions, 1);
}

TEST_F(HomeStateTest, Drop_OfNothingAudio_IsNamedEvenOnAnEmptyWorkspace)
{
    touchFile(folder.file("notes.txt"));
    QDir().mkpath(folder.file("Empty/Nested"));
    givenConfirmedState();

    drop({folder.file("notes.txt"), folder.file("Empty"), folder.file("gone.txt")});

    EXPECT_TRUE(filePaths().isEmpty());
    EXPECT_EQ(container.read(fileProvider).notAudioLine(), "Ignored, not audio: notes.txt, Empty (empty folder), gone.txt");
    EXPECT_FALSE(state->reading());
}

TEST_F(HomeStateTest, Drop_UnreadableFolderIsLoggedAndNamedAndTheRestGoesOn)
{
    const QString locked = folder.file("locked");
    touchFile(locked + "/Kick.wav");
    QFile::setPermissions(locked, QFileDevice::Permissions());
    if (QDir(locked).isReadable())
        GTEST_SKIP() << "running as root: every folder can be read";
    const QString single = folder.file("Vox.wav");
    touchFile(single);

    givenConfirmedState();
    drop({locked, single});
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(filePaths(), QStringList{single});
    EXPECT_TRUE(log.hasPrefix("Error scanning directory " + locked + ": ")) << log.dump();
    EXPECT_EQ(container.read(fileProvider).notAudio, QStringList{"locked (folder cannot be read)"});
}

/** A folder of `folders` times `perFolder` empty files, every tenth named as audio; answers its path. */
QString givenBigTree(const TempFolder &folder, int folders, int perFolder)
{
    const QString root = folder.file("big");
    for (int d = 0; d < folders; ++d) {
        const QByteArray directory = QStringLiteral("%1/d%2").arg(root).arg(d).toLocal8Bit();
        QDir().mkpath(QString::fromLocal8Bit(directory));
        for (int f = 0; f < perFolder; ++f) {
            const QByteArray name = directory + "/f" + QByteArray::number(f) + (f % 10 == 0 ? ".wav" : ".txt");
            const int created = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
            if (created < 0)
                return {};
            ::close(created);
        }
    }
    return root;
}

/**
 * How long, in ms, this thread has waited for a processor while it could run (Linux schedstat);
 * none where the kernel does not say.
 */
std::optional<qint64> waitedForAProcessor()
{
    QFile stats(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stats.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> fields = stats.readAll().simplified().split(' ');
    bool ok = false;
    const qint64 waited = fields.size() >= 2 ? fields[1].toLongLong(&ok) : 0;
    return ok ? std::optional<qint64>(waited / 1000000) : std::nullopt;
}

// The walk of a big tree leaves the window's thread: a timer on it is never late by 100 ms while
// 100,000 entries are read, and the drop says it is reading meanwhile. On a loaded machine any
// thread may wait its turn for a processor longer than that, whatever it does; that wait is
// taken out of each gap, so what is left is the thread's own work and its blocking.
TEST_F(HomeStateTest, Drop_HundredThousandEntries_TheWindowAnswersThroughoutTheWalk)
{
    const QString tree = givenBigTree(folder, 100, 1000);
    ASSERT_FALSE(tree.isEmpty());
    givenConfirmedState();
    int readingChanges = 0;
    bool wasReading = false;
    state->addListener([&] {
        readingChanges += state->reading() != wasReading;
        wasReading = state->reading();
    });

    QElapsedTimer sinceTick;
    std::optional<qint64> waitedAtTick = waitedForAProcessor();
    qint64 longestGap = 0;
    qint64 longestWallGap = 0;
    const auto tick = [&] {
        const qint64 gap = sinceTick.restart();
        const std::optional<qint64> waited = waitedForAProcessor();
        longestWallGap = std::max(longestWallGap, gap);
        longestGap = std::max(longestGap, waited && waitedAtTick ? gap - (*waited - *waitedAtTick) : gap);
        waitedAtTick = waited;
    };
    QTimer ticks;
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout, tick);
    sinceTick.start();
    ticks.start();
    QElapsedTimer walk;
    walk.start();
    drop({tree});
    const qint64 walked = walk.elapsed();
    tick();
    ticks.stop();

    // A walk on the window's thread stalls it for over a second; a loaded machine adds a few
    // tens of milliseconds that the processor wait does not account for.
    EXPECT_LT(longestGap, 250) << "the drop took " << walked << " ms; longest gap on the clock " << longestWallGap << " ms";
    EXPECT_EQ(readingChanges, 2) << "reading while walking, then done";
    EXPECT_FALSE(state->reading());
    const FileNotifier &files = container.read(fileProvider);
    EXPECT_EQ(files.files->size(), 10000u);
    EXPECT_EQ(files.notAudio.size(), 90000);
    EXPECT_TRUE(files.notAudioLine().endsWith(QStringLiteral(" and 89995 more"))) << files.notAudioLine().toStdString();
}

TEST_F(HomeStateTest, Drop_ScreenGoneMidWalk_TheWalkStopsAndAddsNothing)
{
    const QString tree = givenBigTree(folder, 20, 1000);
    ASSERT_FALSE(tree.isEmpty());
    givenConfirmedState();
    detach(state->dropFiles({tree}));
    EXPECT_TRUE(state->reading());
    state.reset();
    ASSERT_TRUE(waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));
    // The walk's end was posted before its thread went idle; it reaches the drop's task here.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(filePaths().isEmpty());
}

} // namespace
