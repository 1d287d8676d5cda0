/*
 * Makes the random nonces and HMAC-SHA256 proofs of the companion handshake in lowercase
 * hexadecimal, and takes a proof header apart again. A server proof binds both nonces, and a
 * request proof binds the server's nonce, the use count, the method and the path.
 * companionProofParts only checks the form; comparing the MAC is left to its caller.
 */
#include "platform/companion_proof.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <array>
#include <cctype>

namespace cadro {

namespace {

// Eight 32-bit words are 32 bytes, and toHex doubles that to 64 digits; SHA-256 likewise gives 32
// bytes, so 64 digits.
constexpr qsizetype kNonceLength = 64;
constexpr qsizetype kMacLength = 64;

bool isHex(const QByteArray &text, qsizetype length)
{
    if (text.size() != length)
        return false;
    // Uppercase is refused because toHex writes lowercase, so each nonce or MAC has one spelling.
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

// Each message starts with what it is for, so an answer of one kind never passes for another.
QByteArray mac(const QByteArray &key, const QByteArray &message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256).toHex();
}

} // namespace

QByteArray companionNonce()
{
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char *>(words.data()), sizeof(words)).toHex();
}

bool isCompanionNonce(const QByteArray &text)
{
    return isHex(text, kNonceLength);
}

QByteArray companionServerProof(const QByteArray &key, const QByteArray &clientNonce, const QByteArray &serverNonce)
{
    return mac(key, "cadro companion server\n" + clientNonce + '\n' + serverNonce);
}

QByteArray companionRequestProof(const QByteArray &key, const QByteArray &serverNonce, int uses, const QByteArray &method,
                                 const QByteArray &path)
{
    const QByteArray count = QByteArray::number(uses);
    // For uses 3 the header reads "<nonce>.3.<mac>"; the count also goes into the MAC, so editing
    // the clear count breaks the proof.
    return serverNonce + '.' + count + '.' + mac(key, "cadro companion request\n" + serverNonce + '\n' + count + '\n' + method + '\n' + path);
}

std::optional<CompanionProofParts> companionProofParts(const QByteArray &header)
{
    // Hexadecimal holds no '.', so a well-formed header splits into exactly three parts.
    const QList<QByteArray> parts = header.trimmed().split('.');
    if (parts.size() != 3 || !isCompanionNonce(parts[0]) || !isHex(parts[2], kMacLength))
        return std::nullopt;
    // Digits only, no sign or leading zero: one count has one spelling.
    const QByteArray &count = parts[1];
    // At most two digits keeps toInt in range; "65" passes here but fails the limit check below.
    if (count.isEmpty() || count.size() > 2 || count.startsWith('0'))
        return std::nullopt;
    for (const char c : count) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    const int uses = count.toInt();
    if (uses < 1 || uses > companionProofMostUses)
        return std::nullopt;
    return CompanionProofParts{parts[0], uses, parts[2]};
}

} // namespace cadro
