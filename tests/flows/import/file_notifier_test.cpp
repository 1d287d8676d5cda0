/*
 * These tests cover the shared list of files to import and how it reports changes. Each change
 * calls the plain listeners, and the Qt signal filesAdded follows only when the list grew.
 * Alongside the list, two report lines name the files left out: unreadable ones with their reason,
 * and dropped paths that are not audio. Each line is cut to a few names plus a count of the rest.
 * The fixture's listener writes "notify" into events, so the tests can check the order of listener
 * and signal and count the notifications per call.
 */
#include "flows/import/file_notifier.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace cadro;

namespace {

class FileNotifierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        notifier.addListener([this] { events.push_back("notify"); });
    }

    // Lists the paths in list order, so the checks also cover order and duplicates.
    QStringList paths() const
    {
        QStringList out;
        for (const auto &f : *notifier.files)
            out << f->path;
        return out;
    }

    FileNotifier notifier;
    std::vector<std::string> events;
};

} // namespace

// An empty add still notifies but emits no signal. Once first is destroyed, Qt drops the
// connection whose context it was, so only "second" is heard.
TEST_F(FileNotifierTest, AddFiles_NotifiesThenSignalsEveryConnectedListOnlyWhenItGrew)
{
    // Two open lists, each connected with itself as context; the one that closes hears no more.
    auto first = std::make_unique<QObject>();
    QObject second;
    QObject::connect(&notifier, &FileNotifier::filesAdded, first.get(), [this] { events.push_back("first"); });
    QObject::connect(&notifier, &FileNotifier::filesAdded, &second, [this] { events.push_back("second"); });
    notifier.addFiles({makeFile("/a/kick.wav"), makeFile("/a/snare.wav")});
    EXPECT_EQ(events, (std::vector<std::string>{"notify", "first", "second"}));
    EXPECT_EQ(paths(), QStringList({"/a/kick.wav", "/a/snare.wav"}));
    EXPECT_EQ(notifier.files->front()->name, "kick.wav");

    events.clear();
    notifier.addFiles({});
    EXPECT_EQ(events, (std::vector<std::string>{"notify"}));

    events.clear();
    first.reset();
    notifier.addFiles({makeFile("/a/hat.wav")});
    EXPECT_EQ(events, (std::vector<std::string>{"notify", "second"}));
}

TEST_F(FileNotifierTest, Unreadable_NamedWithWhyUntilTheNextBatchOrAClearedWorkspace)
{
    notifier.addFiles({makeFile("/a/kick.wav"), makeFile("/a/pipe.wav")});
    events.clear();
    // Removing an unreadable file takes it out of the list and notifies once.
    notifier.removeUnreadable(makeFile("/a/pipe.wav"), "cannot be read");
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(paths(), QStringList({"/a/kick.wav"}));
    EXPECT_EQ(notifier.unreadableLine(), "Could not read: pipe.wav (cannot be read)");

    notifier.forgetUnreadable();
    EXPECT_EQ(notifier.unreadableLine(), "");
    for (int i = 1; i <= 7; ++i)
        notifier.removeUnreadable(makeFile(QStringLiteral("/a/%1.wav").arg(i)), "not an audio file");
    // With seven unreadable files and a limit of 2, two are named and the count is 7 - 2 = 5.
    EXPECT_EQ(notifier.unreadableLine(2), "Could not read: 1.wav (not an audio file), 2.wav (not an audio file) and 5 more");
    // resetFiles also forgets the unreadable report, as a cleared workspace should.
    notifier.resetFiles();
    EXPECT_EQ(notifier.unreadableLine(), "");
}

TEST_F(FileNotifierTest, AddDropped_NamesWhatTheDropLeftOutInTheSameChange)
{
    notifier.addFiles({makeFile("/a/kick.wav"), makeFile("/a/pipe.wav")});
    notifier.removeUnreadable(makeFile("/a/pipe.wav"), "cannot be read");
    QObject::connect(&notifier, &FileNotifier::filesAdded, [this] { events.push_back("added"); });

    // A drop while that batch still runs joins it; a later one starts a report of its own.
    events.clear();
    // A true third argument joins the running batch, so pipe.wav's unreadable report survives. The
    // files are added, which raises the signal after the notification.
    notifier.addDropped({makeFile("/a/snare.wav")}, {"notes.txt", "Empty (empty folder)"}, true);
    EXPECT_EQ(events, (std::vector<std::string>{"notify", "added"}));
    EXPECT_EQ(notifier.notAudioLine(), "Ignored, not audio: notes.txt, Empty (empty folder)");
    EXPECT_EQ(notifier.unreadableLine(), "Could not read: pipe.wav (cannot be read)");
    events.clear();
    // With false a new report starts, which clears the unreadable line. Without files nothing is
    // added, so only the listener fires.
    notifier.addDropped({}, {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt", "6.txt", "7.txt"}, false);
    EXPECT_EQ(events, (std::vector<std::string>{"notify"}));
    // By default five names are shown, so seven names leave "and 2 more".
    EXPECT_EQ(notifier.notAudioLine(), "Ignored, not audio: 1.txt, 2.txt, 3.txt, 4.txt, 5.txt and 2 more");
    EXPECT_EQ(notifier.unreadableLine(), "");

    notifier.clearFiles();
    EXPECT_EQ(notifier.notAudioLine(), "");
}

TEST_F(FileNotifierTest, AddFiles_KeepsDuplicates)
{
    notifier.addFiles({makeFile("/a/kick.wav")});
    // addFiles does not drop a path it already holds.
    notifier.addFiles({makeFile("/a/kick.wav")});
    EXPECT_EQ(notifier.files->size(), 2u);
}

TEST_F(FileNotifierTest, RemoveFile_RemovesEveryItemWithThatPath)
{
    notifier.addFiles({makeFile("/a/kick.wav"), makeFile("/a/snare.wav"), makeFile("/a/kick.wav")});
    events.clear();
    // Matching is by path, not by object: a fresh file for "/a/kick.wav" removes both earlier
    // entries in one notification.
    notifier.removeFile(makeFile("/a/kick.wav"));
    EXPECT_EQ(paths(), QStringList({"/a/snare.wav"}));
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(FileNotifierTest, RemoveFilesByPath_NotifiesOnceAtTheEnd)
{
    notifier.addFiles({makeFile("/a/1.wav"), makeFile("/a/2.wav"), makeFile("/a/3.wav")});
    events.clear();
    // A path not in the list is skipped, and the whole call notifies only once.
    notifier.removeFilesByPath({"/a/1.wav", "/a/3.wav", "/a/none.wav"});
    EXPECT_EQ(paths(), QStringList({"/a/2.wav"}));
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(FileNotifierTest, ClearFiles_ReplacesTheListButResetFilesEmptiesItInPlace)
{
    notifier.addFiles({makeFile("/a/1.wav")});
    auto held = notifier.files;
    // clearFiles installs a new list, so whoever holds the old pointer still sees its file.
    // resetFiles empties the same list, so every holder sees it empty.
    notifier.clearFiles();
    EXPECT_EQ(held->size(), 1u);
    EXPECT_TRUE(notifier.files->empty());

    notifier.addFiles({makeFile("/a/2.wav")});
    held = notifier.files;
    notifier.resetFiles();
    EXPECT_TRUE(held->empty());
    EXPECT_EQ(held, notifier.files);
}

TEST(ExtendedFile, NameIsTheLastPathSegment)
{
    // The name is the text after the last '/', or the whole string when there is no '/'.
    EXPECT_EQ(ExtendedFile("/Users/me/Stems/Gtr L.aif").name, "Gtr L.aif");
    EXPECT_EQ(ExtendedFile("plain.wav").name, "plain.wav");
}
