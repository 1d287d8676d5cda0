#include "daw/home_state.h"

#include "core/app_container.h"
#include "platform/platform.h"
#include "state/providers.h"
#include "support/fake_platform.h"
#include "support/import_files.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>

using namespace cadro;
using namespace cadro::test;

namespace {

/** The start screen's state without its screen: the presenter writes down what it was asked. */
class HomeStateTest : public ::testing::Test
{
protected:
    // The fake dialogs are installed before any state exists, so handleFilePicker opens them and
    // records what was opened.
    void SetUp() override { platform().setFileDialogs(dialogs); }

    // Each call builds a new HomeState and replaces the one in `state`. The four presenter
    // callbacks append a fixed word each (next session, dialog of both, settings, failure plus its
    // message), so a test checks what was asked by comparing lists.
    HomeState &givenState(bool openSessionDialog = false)
    {
        HomePresenter presenter{
            [this] { asked << QStringLiteral("next session"); },
            [this] { asked << QStringLiteral("session dialog of both"); },
            [this]() -> QCoro::Task<> {
                asked << QStringLiteral("settings");
                co_return;
            },
            [this](const QString &failure) { asked << QStringLiteral("failure: ") + failure; },
        };
        state = std::make_unique<HomeState>(&screen, openSessionDialog, container, services, std::move(presenter));
        return *state;
    }

    /** A state whose first-use settings were confirmed on an earlier run. */
    HomeState &givenConfirmedState()
    {
        givenImportSettingsConfirmed();
        HomeState &home = givenState();
        // Reading the stored preferences here sets preferencesSet, so later drops do not stop to
        // ask for settings.
        run(home._getPreferences());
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
    };
    std::shared_ptr<FakeFileDialogs> dialogs = std::make_shared<FakeFileDialogs>();
    QStringList asked;
    // Held through a pointer so that one test can call givenState several times, each call
    // discarding the previous state.
    std::unique_ptr<HomeState> state;
    TempFolder folder;
};

// checkimport asks for the next session when exactly one DAW runs, and for the dialog of both when
// none or both run. It asks nothing when the running DAW is unknown, or when the state was not
// opened for the dialog.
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
        // The running DAW is stored in the container before the state is built for each case.
        container.read(utilityStatesProvider).runningDaw = c.runningDaw;
        run(givenState(c.openSessionDialog).checkimport());
        EXPECT_EQ(asked, c.asked);
    }
}

TEST_F(HomeStateTest, Continue_FailureGoesToThePresenterNotThrown)
{
    services.startServerAsAdministrator = []() -> QCoro::Task<> {
        // The co_return makes this lambda a coroutine, so the exception is raised while the task
        // runs rather than when the lambda is called.
        throw std::runtime_error("sudo: cannot run");
        co_return;
    };
    // checkRoot must catch the error, pass "failure: " plus its message to the presenter, and log
    // it as "Error: ...".
    run(givenState().checkRoot());
    EXPECT_EQ(asked, QStringList{"failure: sudo: cannot run"});
    EXPECT_TRUE(log.has(QStringLiteral("Error: sudo: cannot run")));
}

TEST_F(HomeStateTest, FirstUse_SettingsAskedOnceBeforeTheFileDialogThenNeverAgain)
{
    HomeState &home = givenState();
    run(home._getPreferences());
    // No settings have been confirmed yet, so preferencesSet stays false until the first file
    // pick.
    EXPECT_FALSE(home.preferencesSet);
    dialogs->pickedFiles = {{folder.file("Kick.wav")}};
    run(home.handleFilePicker());
    // The first pick asks for settings before the dialog opens, and the dialog is opened once.
    EXPECT_EQ(asked, QStringList{"settings"});
    EXPECT_TRUE(home.preferencesSet);
    EXPECT_EQ(dialogs->opened.size(), 1);
    drop({folder.file("notes.txt")});
    EXPECT_EQ(asked, QStringList{"settings"}) << "asked on first use only";

    asked.clear();
    // A new state that reads confirmed settings must ask nothing, even on a drop.
    givenConfirmedState();
    drop({folder.file("notes.txt")});
    EXPECT_EQ(asked, QStringList{}) << "confirmed on an earlier run";
}

// A drop walks folders recursively and takes files with an audio suffix in any case. It skips
// other files, follows no link inside a dropped folder, walks a dropped link to a folder as a
// folder, and adds each path once.
TEST_F(HomeStateTest, Drop_WalksFoldersTakesAudioOnceAndSkipsTheRest)
{
    const QString stems = folder.file("stems");
    const QStringList audio = {stems + "/Kick.wav", stems + "/drums/Snare.AIFF", stems + "/drums/deep/Hat.aif",
                               stems + "/Vox.MP3"};
    for (const QString &path : audio)
        touchFile(path);
    touchFile(stems + "/notes.txt");
    // ".wav" appears in this name but the last suffix is .txt, so the file must be skipped.
    touchFile(stems + "/drums/readme.wav.txt");
    const QString elsewhere = folder.file("elsewhere");
    touchFile(elsewhere + "/Bass.wav");
    // A link inside a dropped folder is not followed (one back up would never end).
    ASSERT_TRUE(QFile::link(elsewhere, stems + "/linked"));
    // This link points back at an ancestor folder; following it would walk in a loop.
    ASSERT_TRUE(QFile::link(stems, stems + "/drums/loop"));
    // A dropped link to a folder is a folder.
    ASSERT_TRUE(QFile::link(elsewhere, folder.file("dropped-link")));
    const QString single = folder.file("Guitar.wav");
    touchFile(single);

    givenConfirmedState();
    // Counted by the notifications that grew the list: the track list takes the files-added hook.
    int additions = 0;
    size_t seen = 0;
    container.read(fileProvider).addListener([&] {
        const size_t now = container.read(fileProvider).files->size();
        additions += now > seen;
        seen = now;
    });
    // Guitar.wav is dropped twice and Kick.wav both inside stems and on its own, yet each path
    // must appear once: 4 audio files in stems, Guitar.wav and Bass.wav through the link give 6.
    drop({stems, single, single, folder.file("loose.txt"), stems + "/Kick.wav", folder.file("dropped-link")});

    QStringList expected = audio;
    // Bass.wav keeps the dropped link's path, not its target under "elsewhere".
    expected << single << folder.file("dropped-link") + "/Bass.wav";
    QStringList got = filePaths();
    EXPECT_EQ(got.size(), expected.size()) << got.join(", ").toStdString();
    got.sort();
    expected.sort();
    EXPECT_EQ(got, expected);
    EXPECT_EQ(additions, expected.size()) << "one addition each";
    const auto &files = *container.read(fileProvider).files;
    // A file's name is the file name of its path.
    EXPECT_EQ(files.front()->name, QFileInfo(files.front()->path).fileName());

    drop({single, stems});
    EXPECT_EQ(filePaths().size(), expected.size()) << "a second drop adds nothing already there";
}

TEST_F(HomeStateTest, Drop_UnreadableFolderIsLoggedAndTheRestGoesOn)
{
    const QString locked = folder.file("locked");
    touchFile(locked + "/Kick.wav");
    // Removing every permission makes the folder unreadable; a root user can still read it, so the
    // test skips in that case.
    QFile::setPermissions(locked, QFileDevice::Permissions());
    if (QDir(locked).isReadable())
        GTEST_SKIP() << "running as root: every folder can be read";
    const QString single = folder.file("Vox.wav");
    touchFile(single);

    givenConfirmedState();
    drop({locked, single});
    // Permissions are restored right after the drop, so the folder can be read again whatever the
    // expectations below find.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(filePaths(), QStringList{single});
    // The unreadable folder is logged with its path, and the single file dropped after it is still
    // added.
    EXPECT_TRUE(log.hasPrefix("Error scanning directory " + locked + ": ")) << log.dump();
}

} // namespace
