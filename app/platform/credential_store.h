#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

namespace cadro {

/** The text logged, once, and thrown by writes when nothing can keep secrets across runs. */
inline constexpr auto noSecretServiceText = "No Secret Service answered: the session is kept for this run only";

/** Writing to a store that nothing answers for; the message is noSecretServiceText. */
class CredentialStoreUnavailable : public std::runtime_error
{
public:
    CredentialStoreUnavailable();
};

/** The system's store of secrets (tokens). Values never go through the preference store. */
class CredentialStore
{
public:
    virtual ~CredentialStore() = default;
    /** Nothing when the entry is absent or the store cannot be reached. */
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    /** Throws when the store refuses the value; CredentialStoreUnavailable when there is none. */
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    /** An absent entry is no failure. */
    virtual QCoro::Task<> remove(QString key) = 0;
};

/**
 * The desktop's Secret Service through QtKeychain. When the session bus has none (or there
 * is no session bus), it says so once in the log and behaves as an empty store that keeps
 * nothing; without a session bus it does not ask at all, so nothing tries to start one.
 */
class KeychainCredentialStore : public CredentialStore
{
public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("Cadro"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    /** True once found unreachable; says so the first time. */
    QCoro::Task<bool> unavailableAfterFailure();
    bool unavailable();

    QString _service;
    std::optional<bool> _unavailable;
};

} // namespace cadro
