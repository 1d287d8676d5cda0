/*
 * Builds the one environment every fuzz target runs against. setUp makes the Qt application once,
 * turns logging off and puts three things into platform(): a preference store in a scratch folder,
 * an in-memory credential store that a back-end client also reads, and a process runner that never
 * starts a child. setScriptOutput sets the text that runner gives back for every later run, so a
 * target calls it before starting a read. text and bytes turn libFuzzer's raw buffer into Qt
 * types.
 */
#include "fuzz_support.h"

#include "platform/backend_client.h"
#include "platform/credential_store.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/process_runner.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <map>
#include <memory>

namespace cadro::fuzz {

namespace {

// Values live in a map for the life of the process. Reading a key that was never written gives
// nullopt.
class MemoryCredentialStore : public CredentialStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        const auto found = _values.find(key);
        co_return found == _values.end() ? std::nullopt : std::optional<QString>(found->second);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        _values[key] = value;
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        _values.erase(key);
        co_return;
    }

private:
    std::map<QString, QString> _values;
};

// Every ScriptedRunner reads this. It is empty until setScriptOutput is first called.
QString g_scriptOutput;

class ScriptedRunner : public ProcessRunner
{
public:
    QCoro::Task<ProcessResult> run(ProcessRequest) override
    {
        ProcessResult result;
        result.standardOutput = g_scriptOutput;
        result.standardError = g_scriptOutput;
        co_return result;
    }
};

} // namespace

void setUp()
{
    // Each target's initializer calls setUp, and only one QCoreApplication may exist.
    static bool done = false;
    if (done)
        return;
    done = true;
    // QCoreApplication keeps argc by reference and keeps the argv pointers, so both must outlive
    // it.
    static int argc = 1;
    static char name[] = "cadro_fuzz";
    static char *argv[] = {name, nullptr};
    // Never deleted, so the application lasts until the process exits.
    new QCoreApplication(argc, argv);
    // Readers log every bad input; a million lines only slow the run down.
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    // Static, so the folder and its preferences file last as long as the Preferences object
    // holding the path.
    static QTemporaryDir folder;
    Platform &facilities = platform();
    facilities.setPreferences(std::make_shared<Preferences>(folder.filePath(QStringLiteral("preferences.ini"))));
    auto credentials = std::make_shared<MemoryCredentialStore>();
    // The client gets the same store that platform() holds, so a session written through
    // platform().credentialStore() is the one a client restores.
    facilities.setBackend(std::make_shared<BackendClient>(*credentials));
    facilities.setCredentialStore(credentials);
    facilities.setProcessRunner(std::make_shared<ScriptedRunner>());
}

void setScriptOutput(const QString &text)
{
    g_scriptOutput = text;
}

QString text(const uint8_t *data, size_t size)
{
    // Bytes that are not valid UTF-8 become replacement characters rather than failing.
    return QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

} // namespace cadro::fuzz
