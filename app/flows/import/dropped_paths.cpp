// The walk of a drop's paths, done on a worker thread: a big tree or a slow volume must not hold
// the window.

#include "flows/import/dropped_paths.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace cadro {

namespace fs = std::filesystem;

namespace {

QString lastSegment(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    return trimmed.section(u'/', -1);
}

QString pathText(const fs::path &path)
{
    return QString::fromStdString(path.string());
}

// One dropped folder, with a stack of listings instead of recursion: a tree can be deeper than a
// worker thread's stack allows. Answers how many entries it took in (audio or left out).
qsizetype scanDirectory(const QString &folder, DroppedPaths &found, const std::atomic<bool> &cancelled)
{
    qsizetype entries = 0;
    struct Listing
    {
        QString path;
        fs::directory_iterator at;
    };
    std::vector<Listing> open;
    const auto enter = [&](const QString &path) {
        std::error_code error;
        fs::directory_iterator listing(path.toStdString(), error);
        if (error) {
            found.unlisted << path + QStringLiteral(": ") + QString::fromStdString(error.message());
            found.notAudio << lastSegment(path) + QStringLiteral(" (folder cannot be read)");
            ++entries;
            return;
        }
        open.push_back({path, std::move(listing)});
    };
    enter(folder);
    while (!open.empty() && !cancelled.load(std::memory_order_relaxed)) {
        Listing &top = open.back();
        if (top.at == fs::directory_iterator()) {
            open.pop_back();
            continue;
        }
        std::error_code error;
        const fs::directory_entry entry = *top.at;
        const fs::file_status status = entry.symlink_status(error);
        if (!error)
            top.at.increment(error);
        if (error) {
            // The rest of this folder is lost; the walk goes on with the others.
            found.unlisted << top.path + QStringLiteral(": ") + QString::fromStdString(error.message());
            found.notAudio << lastSegment(top.path) + QStringLiteral(" (folder cannot be read)");
            ++entries;
            open.pop_back();
            continue;
        }
        const QString path = pathText(entry.path());
        if (fs::is_directory(status)) {
            // `top` may move as the stack grows.
            enter(path);
            continue;
        }
        ++entries;
        if (fs::is_regular_file(status)) {
            if (isAudioFile(path))
                found.audio << path;
            else
                found.notAudio << lastSegment(path);
        } else if (fs::is_symlink(status)) {
            found.notAudio << lastSegment(path) + QStringLiteral(" (link, not followed)");
        } else {
            found.notAudio << lastSegment(path) + QStringLiteral(" (not a file)");
        }
    }
    return entries;
}

} // namespace

bool isAudioFile(const QString &path)
{
    const QString lower = path.toLower();
    return lower.endsWith(QLatin1String(".wav")) || lower.endsWith(QLatin1String(".mp3"))
           || lower.endsWith(QLatin1String(".aif")) || lower.endsWith(QLatin1String(".aiff"));
}

DroppedPaths walkDroppedPaths(const QStringList &paths, const std::atomic<bool> &cancelled)
{
    DroppedPaths found;
    for (const QString &path : paths) {
        if (cancelled.load(std::memory_order_relaxed))
            break;
        std::error_code error;
        // A dropped link to a folder is a folder.
        if (fs::is_directory(path.toStdString(), error)) {
            if (scanDirectory(path, found, cancelled) == 0)
                found.notAudio << lastSegment(path) + QStringLiteral(" (empty folder)");
        } else if (isAudioFile(path)) {
            // Whatever it is: the companion says whether it can be read.
            found.audio << path;
        } else {
            found.notAudio << lastSegment(path);
        }
    }
    return found;
}

} // namespace cadro
