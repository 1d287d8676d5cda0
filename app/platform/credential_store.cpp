#include "platform/credential_store.h"

#include "utils/logging.h"

#include <qt6keychain/keychain.h>

#include <QCoro/QCoroSignal>

#include <memory>
#include <stdexcept>

namespace cadro {

namespace {

template<typename JobT>
QCoro::Task<> finish(JobT &job)
{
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

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key)
{
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(_service);
    job->setKey(key);
    co_await finish(*job);
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError) {
        qCWarning(lcPlatform).noquote() << "Credential store unreadable:" << job->errorString();
        co_return std::nullopt;
    }
    co_return job->textData();
}

QCoro::Task<> KeychainCredentialStore::write(QString key, QString value)
{
    auto job = std::make_unique<QKeychain::WritePasswordJob>(_service);
    job->setKey(key);
    job->setTextData(value);
    co_await finish(*job);
    if (job->error() != QKeychain::NoError)
        throw std::runtime_error("Credential store refused the entry: " + job->errorString().toStdString());
}

QCoro::Task<> KeychainCredentialStore::remove(QString key)
{
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(_service);
    job->setKey(key);
    co_await finish(*job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        qCWarning(lcPlatform).noquote() << "Credential store entry not removed:" << job->errorString();
}

} // namespace cadro
