#pragma once

#include "platform/analytics_client.h"
#include "platform/audio_player.h"
#include "platform/credential_store.h"
#include "platform/file_dialogs.h"
#include "platform/url_launcher.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace cadro::test {

/** A credential store in memory. */
class InMemoryCredentialStore : public CredentialStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    QMap<QString, QString> entries;
};

/** Records analytics calls instead of sending them. */
class RecordingAnalytics : public AnalyticsClient
{
public:
    struct Call
    {
        QString kind; // "setup", "identify", "capture", "screen"
        QString name;
        Json properties;
    };

    void setup(AnalyticsOptions options) override;
    void identify(QString userId, Json userProperties = Json::object()) override;
    void capture(QString event, Json properties = Json::object()) override;
    void screen(QString screenName, Json properties = Json::object()) override;

    AnalyticsOptions options;
    std::vector<Call> calls;
};

/** Keeps every address it is asked to open, fully encoded, and answers that it opened it. */
class RecordingUrlLauncher : public UrlLauncher
{
public:
    QCoro::Task<bool> open(QUrl url) override;

    QStringList opened;
};

/** File dialogs that answer from queues the test fills; an empty queue means dismissed. */
class FakeFileDialogs : public FileDialogs
{
public:
    QCoro::Task<QStringList> pickFiles(FileDialogOptions options) override;
    QCoro::Task<std::optional<QString>> saveFile(FileDialogOptions options) override;
    QCoro::Task<std::optional<QString>> pickDirectory(FileDialogOptions options) override;

    QList<QStringList> pickedFiles;
    QStringList savedFiles;
    QStringList pickedDirectories;
    /** The options of every dialog opened, in order. */
    QList<FileDialogOptions> opened;
};

/**
 * A preview player that plays nothing: it records the calls ("play <path>", "pause", "resume",
 * "stop", "seek <ms>") and reports positions only when the test calls report().
 */
class FakeAudioPlayer : public AudioPlayer
{
public:
    void play(const QString &path) override;
    void pause() override;
    void resume() override;
    void stop() override;
    void seek(std::chrono::milliseconds position) override;
    std::chrono::milliseconds position() const override { return _position; }

    /** As if the sound had reached `position`. */
    void report(std::chrono::milliseconds position);

    QStringList calls;
    bool playing = false;

private:
    std::chrono::milliseconds _position{0};
};

/** Installs a factory of fake players; the answer lists the players made, newest last. */
std::shared_ptr<std::vector<QPointer<FakeAudioPlayer>>> installFakeAudioPlayers();

/**
 * Collects every Qt message while it lives (and still passes it to the handler that was
 * installed before), so tests can check what reached the console.
 */
class MessageCapture
{
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    QStringList lines() const;
    bool contains(const QString &fragment) const;
};

} // namespace cadro::test
