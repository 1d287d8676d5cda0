/*
 * Implements the test doubles: an in-memory credential store, recorders for opened addresses and
 * analytics calls, file dialogs that answer from queues, a silent audio player, and a capture of
 * Qt messages. Each fake coroutine returns without suspending and keeps what it was asked in
 * public members that the test reads. Nested MessageCapture instances share module-level state:
 * only the outermost one clears old lines and installs the collecting handler, and only its end
 * restores the handler that was there before. installFakeAudioPlayers() gives the factory and the
 * caller one shared list of QPointers, so a player that has been destroyed shows up as null.
 */
#include "support/fake_platform.h"

#include "platform/platform.h"

#include <QtGlobal>

namespace cadro::test {

QCoro::Task<std::optional<QString>> InMemoryCredentialStore::read(QString key)
{
    // An absent key gives nullopt rather than an empty string, so a stored empty value can be told
    // apart from no value.
    if (!entries.contains(key))
        co_return std::nullopt;
    co_return entries.value(key);
}

QCoro::Task<> InMemoryCredentialStore::write(QString key, QString value)
{
    // insert overwrites any earlier value stored under the same key.
    entries.insert(key, value);
    co_return;
}

QCoro::Task<> InMemoryCredentialStore::remove(QString key)
{
    entries.remove(key);
    co_return;
}

QCoro::Task<bool> RecordingUrlLauncher::open(QUrl url)
{
    opened.append(url.toString(QUrl::FullyEncoded));
    co_return true;
}

void RecordingAnalytics::setup(AnalyticsOptions given)
{
    options = given;
    // Setup is recorded with the host as its name and an empty object as its properties.
    calls.push_back({QStringLiteral("setup"), given.host, Json::object()});
}

void RecordingAnalytics::identify(QString userId, Json userProperties)
{
    calls.push_back({QStringLiteral("identify"), userId, std::move(userProperties)});
}

void RecordingAnalytics::capture(QString event, Json properties)
{
    calls.push_back({QStringLiteral("capture"), event, std::move(properties)});
}

void RecordingAnalytics::screen(QString screenName, Json properties)
{
    calls.push_back({QStringLiteral("screen"), screenName, std::move(properties)});
}

QCoro::Task<QStringList> FakeFileDialogs::pickFiles(FileDialogOptions options)
{
    // Every dialog is logged in opened, even when its queue is empty and it answers as dismissed.
    // Each call takes one queued answer: with two lists queued, the first two pickFiles calls get
    // them and the third gets an empty list.
    opened.append(options);
    co_return pickedFiles.isEmpty() ? QStringList{} : pickedFiles.takeFirst();
}

QCoro::Task<std::optional<QString>> FakeFileDialogs::saveFile(FileDialogOptions options)
{
    opened.append(options);
    if (savedFiles.isEmpty())
        co_return std::nullopt;
    co_return savedFiles.takeFirst();
}

QCoro::Task<std::optional<QString>> FakeFileDialogs::pickDirectory(FileDialogOptions options)
{
    opened.append(options);
    if (pickedDirectories.isEmpty())
        co_return std::nullopt;
    co_return pickedDirectories.takeFirst();
}

namespace {
QStringList g_lines;
QtMessageHandler g_previous = nullptr;
int g_depth = 0;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_lines.append(message);
    // Forwarding to the earlier handler keeps messages reaching the console as before.
    if (g_previous)
        g_previous(type, context, message);
}
} // namespace

MessageCapture::MessageCapture()
{
    // Inner captures neither clear the lines nor install the handler again; they read the same
    // list.
    if (g_depth++ == 0) {
        g_lines.clear();
        g_previous = qInstallMessageHandler(collect);
    }
}

MessageCapture::~MessageCapture()
{
    // Only the outermost capture restores the handler. Lines stay readable until the next
    // outermost capture clears them.
    if (--g_depth == 0)
        qInstallMessageHandler(g_previous);
}

QStringList MessageCapture::lines() const
{
    return g_lines;
}

bool MessageCapture::contains(const QString &fragment) const
{
    for (const QString &line : g_lines) {
        if (line.contains(fragment))
            return true;
    }
    return false;
}

void FakeAudioPlayer::play(const QString &path)
{
    calls << QStringLiteral("play ") + path;
    playing = true;
    // Each play restarts the position at zero without emitting positionChanged.
    _position = std::chrono::milliseconds(0);
}

void FakeAudioPlayer::pause()
{
    calls << QStringLiteral("pause");
    playing = false;
}

void FakeAudioPlayer::resume()
{
    calls << QStringLiteral("resume");
    playing = true;
}

void FakeAudioPlayer::stop()
{
    calls << QStringLiteral("stop");
    playing = false;
}

void FakeAudioPlayer::seek(std::chrono::milliseconds position)
{
    calls << QStringLiteral("seek %1").arg(position.count());
    _position = position;
    // seek notifies listeners as report() does, but only seek is logged in calls.
    emit positionChanged(position);
}

void FakeAudioPlayer::report(std::chrono::milliseconds position)
{
    _position = position;
    emit positionChanged(position);
}

std::shared_ptr<std::vector<QPointer<FakeAudioPlayer>>> installFakeAudioPlayers()
{
    auto made = std::make_shared<std::vector<QPointer<FakeAudioPlayer>>>();
    platform().setAudioPlayerFactory([made] {
        auto player = std::make_unique<FakeAudioPlayer>();
        // The raw pointer is recorded before ownership passes to whoever called the factory.
        made->push_back(player.get());
        return std::unique_ptr<AudioPlayer>(std::move(player));
    });
    return made;
}

} // namespace cadro::test
