#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace cadro {

/**
 * The companion's key never leaves Cadro. Before a request, Cadro asks the server for a
 * challenge with a fresh nonce of its own; the server answers with a nonce it made and an HMAC
 * of the key over both, which only a holder of the key can make. Cadro then sends, instead of
 * the key, a proof: an HMAC of the key over the server's nonce, the number of uses, the method
 * and the path. The server takes a proof only for a nonce it made itself, within its life and
 * for as many requests as it says, so a proof that reached any other program is worth nothing:
 * only the process that made the nonce takes it, and while it lives it holds the port.
 */

/** The path of the challenge, the one request that needs no proof. */
inline constexpr auto companionChallengePath = "/challenge";
/** The query parameter that carries Cadro's nonce. */
inline constexpr auto companionChallengeNonce = "nonce";
/** The request header that carries the proof: "<server nonce>.<uses>.<HMAC>". */
inline constexpr auto companionProofHeader = "X-Cadro-Proof";
/** The most requests one proof may be good for (a script's clicks). */
inline constexpr int companionProofMostUses = 64;

/** A fresh nonce: 256 random bits in hexadecimal. */
QByteArray companionNonce();
/** Whether `text` has the form of a nonce (64 hexadecimal digits). */
bool isCompanionNonce(const QByteArray &text);

/** What the server answers a challenge with, to show it holds `key`. */
QByteArray companionServerProof(const QByteArray &key, const QByteArray &clientNonce, const QByteArray &serverNonce);

/** The value of the proof header for `uses` requests of `method` ("GET") on `path` ("/info"). */
QByteArray companionRequestProof(const QByteArray &key, const QByteArray &serverNonce, int uses, const QByteArray &method,
                                 const QByteArray &path);

/** A proof header's parts, when it has the form of one. */
struct CompanionProofParts
{
    QByteArray serverNonce;
    int uses = 0;
    QByteArray mac;
};
std::optional<CompanionProofParts> companionProofParts(const QByteArray &header);

} // namespace cadro
