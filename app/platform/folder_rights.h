#pragma once

#include <QString>

#include <stdexcept>

namespace cadro {

/** The system's words for an errno value ("Permission denied"). */
QString systemError(int code);

/**
 * Why `path` is no folder only this user can enter, "" when it is one: a folder itself (not a
 * link to one) of this process's effective user, with no access for its group or others.
 */
QString privateFolderProblem(const QString &path);

/**
 * `path` as a folder only this user can enter: made (0700) when missing; one of this user's that
 * its group or others may read or enter, but not write in, is narrowed to 0700. "" once it is
 * one, else why not: a link, no folder, another user's, or one others may write in (what they
 * may have put there would stay, so it is not used).
 */
QString makePrivateFolder(const QString &path);

/** A folder of Cadro's that another user owns or could have changed; its message is the user's to read. */
class ForeignFolder : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/**
 * Keeps `path`, a folder whose programs Cadro runs, to this user: it must be a folder (or lead
 * to one) of this user's or root's; one of this user's that its group or others may write in is
 * narrowed to take that away. Throws ForeignFolder naming it otherwise; nothing happens when it
 * does not exist.
 */
void keepFolderToUser(const QString &path);

} // namespace cadro
