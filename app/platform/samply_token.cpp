#include "platform/samply_token.h"

#include "core/logging.h"
#include "platform/credential_store.h"
#include "platform/platform.h"
#include "platform/preferences.h"

namespace cadro {

namespace {

// Without a Secret Service the token is kept for this run only, as the back-end session is.
QString &tokenForThisRun()
{
    static QString token;
    return token;
}

} // namespace

QCoro::Task<> writeSamplyToken(QString token)
{
    CredentialStore &store = platform().credentialStore();
    tokenForThisRun().clear();
    if (token.isEmpty()) {
        co_await store.remove(QString::fromLatin1(samplyTokenKey));
        co_return;
    }
    try {
        co_await store.write(QString::fromLatin1(samplyTokenKey), token);
    } catch (const CredentialStoreUnavailable &) {
        // The store has said so in the log already.
        tokenForThisRun() = token;
    }
}

QCoro::Task<QString> readSamplyToken()
{
    const QString key = QString::fromLatin1(samplyTokenKey);
    const std::optional<QString> stored = co_await platform().credentialStore().read(key);
    if (stored)
        co_return *stored;
    // A copy: QCoro moves from an lvalue it is given to return.
    if (!tokenForThisRun().isEmpty())
        co_return QString(tokenForThisRun());
    Preferences &preferences = platform().preferences();
    const QString left = preferences.getString(key).value_or(QString());
    if (left.isEmpty())
        co_return QString();
    // Kept in the clear by older versions: once the secret store holds it, it leaves the file.
    bool moved = false;
    try {
        co_await writeSamplyToken(left);
        // Kept for this run only, it stays in the file for the next.
        moved = tokenForThisRun().isEmpty();
    } catch (const std::exception &error) {
        qCWarning(lcPlatform).noquote() << "The Samply token stays where it was:" << error.what();
    }
    if (moved) {
        preferences.remove(key);
        qCInfo(lcPlatform) << "Samply token moved to the credential store";
    }
    co_return left;
}

} // namespace cadro
