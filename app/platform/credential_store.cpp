/*
 * Keeps secrets in the desktop's Secret Service through QtKeychain jobs. Each of read, write and
 * remove first runs the cheap bus check in unavailable(), then awaits one job through finish(). On
 * an error other than a missing entry, it asks unavailableAfterFailure whether any Secret Service
 * exists. _unavailable stays unset until the store is found missing, then holds true for good:
 * reads give nothing, writes throw CredentialStoreUnavailable and removes do nothing.
 */
#include "platform/credential_store.h"

#include "core/logging.h"

#include <qt6keychain/keychain.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>

#include <QCoro/QCoroDBusPendingCall>
#include <QCoro/QCoroSignal>

#include <memory>
#include <stdexcept>

namespace cadro {

CredentialStoreUnavailable::CredentialStoreUnavailable()
    : std::runtime_error(noSecretServiceText)
{
}

namespace {

const QString secretServiceName = QStringLiteral("org.freedesktop.secrets");

/**
 * Whether a session bus can be reached without starting one: asking for it without an
 * address makes the D-Bus libraries try to launch a bus of their own.
 */
bool sessionBusKnown()
{
#ifdef Q_OS_MACOS
    return true;
#else
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    // With no address set, the session bus is only taken as known when its socket file "bus"
    // exists in XDG_RUNTIME_DIR.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus")));
#endif
}

QDBusMessage busCall(const QString &method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"), method);
}

/** Whether the session bus has a Secret Service, or can start one. */
QCoro::Task<bool> secretServiceOnBus()
{
#ifdef Q_OS_MACOS
    co_return true;
#else
    if (!sessionBusKnown())
        co_return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return false;
    // First asks whether a process owns the name now, then whether the bus could start one on
    // demand; an error reply counts as no.
    QDBusMessage hasOwner = busCall(QStringLiteral("NameHasOwner"));
    hasOwner << secretServiceName;
    const QDBusMessage owned = co_await bus.asyncCall(hasOwner);
    if (owned.type() == QDBusMessage::ReplyMessage && owned.arguments().value(0).toBool())
        co_return true;
    const QDBusMessage activatable = co_await bus.asyncCall(busCall(QStringLiteral("ListActivatableNames")));
    co_return activatable.type() == QDBusMessage::ReplyMessage
        && activatable.arguments().value(0).toStringList().contains(secretServiceName);
#endif
}

template<typename JobT>
QCoro::Task<> finish(JobT &job)
{
    // The caller's unique_ptr owns the job, so it must outlive finished for error() and textData()
    // to be read afterwards.
    job.setAutoDelete(false);
    // Connected before start(), so an answer that comes at once is not missed.
    auto done = std::make_shared<bool>(false);
    const auto connection = QObject::connect(&job, &QKeychain::Job::finished, [done] { *done = true; });
    job.start();
    if (!*done)
        co_await qCoro(&job, &QKeychain::Job::finished);
    QObject::disconnect(connection);
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service)
    : _service(std::move(service))
{
}

bool KeychainCredentialStore::unavailable()
{
    // Only ever set to true: a known bus leaves it unset, so a later failure can still look for
    // the service.
    if (!_unavailable && !sessionBusKnown()) {
        _unavailable = true;
        qCWarning(lcPlatform).noquote() << noSecretServiceText;
    }
    return _unavailable.value_or(false);
}

QCoro::Task<bool> KeychainCredentialStore::unavailableAfterFailure()
{
    if (_unavailable)
        co_return *_unavailable;
    // A failure with a Secret Service on the bus is that service's own answer.
    if (co_await secretServiceOnBus())
        co_return false;
    // Checked again after the await, since another call may have set it meanwhile, so the warning
    // is logged once.
    if (!_unavailable) {
        _unavailable = true;
        qCWarning(lcPlatform).noquote() << noSecretServiceText;
    }
    co_return true;
}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key)
{
    if (unavailable())
        co_return std::nullopt;
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(_service);
    job->setKey(key);
    co_await finish(*job);
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError) {
        if (!co_await unavailableAfterFailure())
            qCWarning(lcPlatform).noquote() << "Credential store unreadable:" << job->errorString();
        co_return std::nullopt;
    }
    co_return job->textData();
}

QCoro::Task<> KeychainCredentialStore::write(QString key, QString value)
{
    if (unavailable())
        throw CredentialStoreUnavailable();
    auto job = std::make_unique<QKeychain::WritePasswordJob>(_service);
    job->setKey(key);
    job->setTextData(value);
    co_await finish(*job);
    if (job->error() == QKeychain::NoError)
        co_return;
    // No service at all gives CredentialStoreUnavailable; a service that answered with an error
    // gives its own error text.
    if (co_await unavailableAfterFailure())
        throw CredentialStoreUnavailable();
    throw std::runtime_error("Credential store refused the entry: " + job->errorString().toStdString());
}

QCoro::Task<> KeychainCredentialStore::remove(QString key)
{
    if (unavailable())
        co_return;
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(_service);
    job->setKey(key);
    co_await finish(*job);
    // A missing entry counts as removed.
    if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound)
        co_return;
    if (!co_await unavailableAfterFailure())
        qCWarning(lcPlatform).noquote() << "Credential store entry not removed:" << job->errorString();
}

} // namespace cadro
