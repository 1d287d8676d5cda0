#pragma once

#include "platform/analytics_client.h"
#include "platform/credential_store.h"
#include "platform/file_dialogs.h"
#include "platform/url_launcher.h"

#include <QMap>
#include <QString>
#include <QStringList>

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
