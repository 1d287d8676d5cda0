#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace cadro {

/** The name before the key on the key file's line; the key itself goes in no request (companion_proof.h). */
inline constexpr auto companionKeyHeader = "X-Cadro-Token";

/**
 * The companion key file of a home folder: "<home>/.cadro/companion-key". It holds the key as
 * one line, "X-Cadro-Token: <key>", the form its files have always had.
 */
QString companionKeyFile(const QString &home);

/**
 * The key kept in `file`, made first when there is none: 256 random bits in a file only its
 * owner can read (0600), put in place in one step, so two programs that make it at the same
 * time end up with one key. Fails, naming the file, when it is no regular file of this user or
 * holds no key. A file others could read or change is replaced by one with a new key, also in
 * one step, so that programs reading it at once end with the same new key. Its folder is kept
 * to the user first (keepFolderToUser): one others may write in is narrowed, one of another
 * user's fails with ForeignFolder.
 */
QByteArray readOrMakeCompanionKey(const QString &file);

/** A user by the ids a file of theirs carries. */
struct FileOwner
{
    unsigned uid = 0;
    unsigned gid = 0;
};

/**
 * The user who ran a program through sudo: when the program runs as root (`effectiveUid` 0)
 * and sudo named a user other than root (SUDO_UID, SUDO_GID), that user; otherwise none.
 */
std::optional<FileOwner> sudoInvoker(const QString &sudoUid, const QString &sudoGid, unsigned effectiveUid);

/** A user's home folder as the user database has it; empty when it has none. */
QString homeOfUser(unsigned uid);

/**
 * readOrMakeCompanionKey with this process's effective user and groups switched to `owner`
 * meanwhile: root reads and makes the file with that user's rights only, and a file it makes
 * belongs to that user. Needs root.
 */
QByteArray readOrMakeCompanionKeyAs(const QString &file, const FileOwner &owner);

/** Whether two keys are equal, in a time that does not tell how much of them matched. */
bool sameKey(const QByteArray &given, const QByteArray &expected);

} // namespace cadro
