#include "daw/services/companion_handshake.h"

#include "core/logging.h"
#include "daw/services/local_server_repository.h"
#include "platform/app_paths.h"
#include "platform/apple_script.h"
#include "platform/companion_key.h"
#include "platform/companion_proof.h"
#include "platform/platform.h"
#include "platform/standard_folders.h"

#include <QDir>
#include <QTemporaryFile>

#include <algorithm>
#include <optional>

using namespace std::chrono_literals;

namespace cadro {

namespace {

struct ServerNonce
{
    QByteArray key;
    QByteArray nonce;
};

QByteArray companionKey()
{
    return readOrMakeCompanionKey(companionKeyFile(AppPaths::home()));
}

// The nonce of the server's answer when its proof shows it holds the key; none otherwise.
std::optional<QByteArray> nonceOfOurs(const QByteArray &body, const QByteArray &key, const QByteArray &mine)
{
    try {
        const Json answer = parseJson(body);
        if (!answer.is_object() || !answer.contains("nonce") || !answer.contains("proof") || !answer["nonce"].is_string()
            || !answer["proof"].is_string())
            return std::nullopt;
        const QByteArray nonce = QByteArray::fromStdString(answer["nonce"].get<std::string>());
        const QByteArray proof = QByteArray::fromStdString(answer["proof"].get<std::string>());
        if (!isCompanionNonce(nonce) || !sameKey(proof, companionServerProof(key, mine, nonce)))
            return std::nullopt;
        return nonce;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

HttpError earlierCompanion()
{
    return HttpError(HttpError::Kind::Network, 0, {}, QStringLiteral("an earlier release's companion holds the port until it is started anew"));
}

// A nonce made by the server at `server`'s scheme, host and port, with the key it was proved
// over, once that server has answered a challenge with the key's HMAC: Cadro's own companion. A
// server that answers otherwise is another program's: the watch learns so and this throws
// CompanionPortTaken, as it does at once, asking nothing, while the watch says so. An earlier
// release's companion, which asks for the key itself, fails as a companion that does not answer,
// until the keep-alive has started this release's in its place. A server that does not answer
// fails as a request would (HttpError). `options` give the limits of the wait.
QCoro::Task<ServerNonce> verifiedNonce(QUrl server, HttpOptions options)
{
    const int port = server.port();
    // Found to be another program's: it is asked nothing more.
    if (companionPortWatch().holder() == CompanionPortHolder::other)
        throw CompanionPortTaken(port);
    if (companionPortWatch().holder() == CompanionPortHolder::earlier)
        throw earlierCompanion();
    const QByteArray key = companionKey();
    const QByteArray mine = companionNonce();
    QUrl challenge = server;
    challenge.setPath(QString::fromLatin1(companionChallengePath));
    challenge.setQuery(QString::fromLatin1(companionChallengeNonce) + QLatin1Char('=') + QString::fromLatin1(mine));
    challenge.setFragment({});
    options.baseUrl.clear();
    options.headersAtRequest = {};
    HttpClient client(std::move(options));
    std::optional<QByteArray> nonce;
    try {
        const HttpResponse response = co_await client.get(challenge.toString(QUrl::FullyEncoded));
        nonce = nonceOfOurs(response.body, key, mine);
    } catch (const HttpError &error) {
        // Nothing answered, or too late: as for any request. An answer of another kind is not ours.
        if (error.kind() != HttpError::Kind::BadResponse)
            throw;
        // Refused for want of the key itself: what a companion of a release before the challenge says.
        if (error.status() == 401 && error.body().contains(companionKeyHeader)) {
            companionPortWatch().set(CompanionPortHolder::earlier, port);
            throw earlierCompanion();
        }
    }
    if (!nonce) {
        companionPortWatch().set(CompanionPortHolder::other, port);
        throw CompanionPortTaken(port);
    }
    companionPortWatch().set(CompanionPortHolder::companion, port);
    co_return ServerNonce{key, *nonce};
}

HttpOptions challengeOptions()
{
    HttpOptions options;
    options.connectTimeout = 10s;
    options.receiveTimeout = 10s;
    return options;
}

} // namespace

void CompanionPortWatch::set(CompanionPortHolder holder, int port)
{
    if (holder == _holder)
        return;
    if (holder == CompanionPortHolder::other)
        qCWarning(lcRepositories).noquote() << companionPortTakenText(port) + QStringLiteral(": it did not show it holds the key; Cadro sends it nothing");
    if (holder == CompanionPortHolder::earlier)
        qCWarning(lcRepositories).noquote()
            << QStringLiteral("The companion of an earlier release holds port %1: this release's is started in its place").arg(port);
    assignAndNotify(_holder, holder);
}

CompanionPortWatch &companionPortWatch()
{
    // Every companion client of the process reads it, whatever screen is up.
    static auto *watch = new CompanionPortWatch;
    return *watch;
}

QString companionPortTakenText(int port)
{
    return QStringLiteral("Another program is using the companion's port %1").arg(port);
}

QString companionPortTakenNotice()
{
    return companionPortWatch().holder() == CompanionPortHolder::other ? companionPortTakenText(companionServerPort()) : QString();
}

QCoro::Task<QMap<QString, QString>> companionProofHeaders(QByteArray method, QUrl url, HttpOptions options)
{
    const ServerNonce server = co_await verifiedNonce(url, std::move(options));
    const QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
    co_return QMap<QString, QString>{
        {QString::fromLatin1(companionProofHeader), QString::fromLatin1(companionRequestProof(server.key, server.nonce, 1, method, path))}};
}

QCoro::Task<CompanionPortHolder> checkCompanionPort()
{
    try {
        co_await verifiedNonce(QUrl(companionServerAddress()), challengeOptions());
        co_return CompanionPortHolder::companion;
    } catch (const CompanionPortTaken &) {
        co_return CompanionPortHolder::other;
    } catch (const std::exception &error) {
        qCInfo(lcRepositories).noquote() << "The companion did not answer its challenge:" << what(error);
    }
    co_return companionPortWatch().holder() == CompanionPortHolder::earlier ? CompanionPortHolder::earlier : CompanionPortHolder::unknown;
}

QString CompanionCurl::line(const QString &path, const QString &urlExpression) const
{
    const auto pass = _passes.find(path);
    if (pass == _passes.end()) {
        const QString why = _failure.isEmpty() ? QStringLiteral("no pass for ") + path : _failure;
        return QStringLiteral("error %1").arg(appleScriptString(QStringLiteral("Cadro's companion cannot be asked: ") + why));
    }
    // The command line names the pass's file, never what it holds.
    return QStringLiteral("do shell script \"curl -s -H \" & quoted form of %1 & \" \" & quoted form of %2")
        .arg(appleScriptString(QLatin1Char('@') + pass->second->fileName()), urlExpression);
}

QCoro::Task<CompanionCurl> CompanionCurl::issue(QList<QPair<QString, int>> uses)
{
    CompanionCurl curl;
    try {
        const QUrl server(companionServerAddress());
        for (const auto &[path, count] : uses) {
            const ServerNonce made = co_await verifiedNonce(server, challengeOptions());
            // Made only the user's own (0600), and removed with this object.
            auto file = std::make_shared<QTemporaryFile>(QDir(platform().standardFolders().temporary()).filePath(QStringLiteral("cadro-pass-XXXXXX")));
            // Named at once: an unnamed file of the system's would be gone at its close.
            if (!file->open() || file->fileName().isEmpty())
                throw std::runtime_error("cannot write a pass: " + file->errorString().toStdString());
            const int allowed = std::clamp(count, 1, companionProofMostUses);
            file->write(QByteArray(companionProofHeader) + ": " + companionRequestProof(made.key, made.nonce, allowed, "GET", path.toUtf8()) + '\n');
            file->close();
            curl._passes[path] = std::move(file);
        }
    } catch (const std::exception &error) {
        curl._passes.clear();
        curl._failure = what(error);
        qCWarning(lcRepositories).noquote() << "No companion pass for the script:" << curl._failure;
    }
    co_return curl;
}

} // namespace cadro
