#include "support/fake_platform.h"

#include <QtGlobal>

namespace cadro::test {

QCoro::Task<std::optional<QString>> InMemoryCredentialStore::read(QString key)
{
    if (!entries.contains(key))
        co_return std::nullopt;
    co_return entries.value(key);
}

QCoro::Task<> InMemoryCredentialStore::write(QString key, QString value)
{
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
    if (g_previous)
        g_previous(type, context, message);
}
} // namespace

MessageCapture::MessageCapture()
{
    if (g_depth++ == 0) {
        g_lines.clear();
        g_previous = qInstallMessageHandler(collect);
    }
}

MessageCapture::~MessageCapture()
{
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

} // namespace cadro::test
