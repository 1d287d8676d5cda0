#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace cadro {

/** The system's store of secrets (tokens). Values never go through the preference store. */
class CredentialStore
{
public:
    virtual ~CredentialStore() = default;
    /** Nothing when the entry is absent or the store cannot be reached. */
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    /** Throws when the store refuses the value. */
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    /** An absent entry is no failure. */
    virtual QCoro::Task<> remove(QString key) = 0;
};

/** The desktop's secret service through QtKeychain. */
class KeychainCredentialStore : public CredentialStore
{
public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("Cadro"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString _service;
};

} // namespace cadro
