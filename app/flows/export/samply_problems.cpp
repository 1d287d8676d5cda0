/*
 * Sorts an exception into a problem kind by its dynamic type and status, then turns a kind into
 * the user's words: one set for a failed upload, which ends by saying to print again, and one for
 * a failed project list, which says to log out or refresh.
 */
#include "flows/export/samply_problems.h"

#include "platform/http_client.h"
#include "platform/samply_client.h"

namespace cadro {

SamplyProblemKind samplyProblemKind(const std::exception &error)
{
    if (const auto *status = dynamic_cast<const SamplyStatusError *>(&error)) {
        // A status error flagged by storage() is trouble whatever its code; otherwise 401 is
        // signIn, 403 and 404 are refused, and any other code, such as 500, is trouble.
        if (status->storage())
            return SamplyProblemKind::trouble;
        if (status->status() == 401)
            return SamplyProblemKind::signIn;
        if (status->status() == 403 || status->status() == 404)
            return SamplyProblemKind::refused;
        return SamplyProblemKind::trouble;
    }
    if (const auto *http = dynamic_cast<const HttpError *>(&error)) {
        // Timeouts of either kind are noAnswer and a network failure is unreachable; a kind not
        // listed falls through to trouble.
        switch (http->kind()) {
        case HttpError::Kind::ConnectTimeout:
        case HttpError::Kind::ReceiveTimeout: return SamplyProblemKind::noAnswer;
        case HttpError::Kind::Network: return SamplyProblemKind::unreachable;
        case HttpError::Kind::BadResponse: return SamplyProblemKind::trouble;
        }
    }
    // Any other exception type is trouble.
    return SamplyProblemKind::trouble;
}

QString samplyUploadProblem(SamplyProblemKind kind)
{
    switch (kind) {
    case SamplyProblemKind::signIn:
        return QStringLiteral("Samply no longer accepts your sign-in. Sign in to Samply again in the print settings, then "
                              "print again.");
    case SamplyProblemKind::refused:
        return QStringLiteral("Samply refused it: the project may be gone or closed to you. Choose a Samply project again "
                              "in the print settings, then print again.");
    case SamplyProblemKind::noAnswer:
        return QStringLiteral("Samply did not answer in time. Check your internet connection, then print again.");
    case SamplyProblemKind::unreachable:
        return QStringLiteral("Cadro could not reach Samply. Check your internet connection, then print again.");
    // trouble breaks out to the general text below.
    case SamplyProblemKind::trouble: break;
    }
    return QStringLiteral("Samply could not take it just now. Print again in a while.");
}

QString samplyListProblem(SamplyProblemKind kind)
{
    switch (kind) {
    case SamplyProblemKind::signIn:
        return QStringLiteral("Samply no longer accepts your sign-in: log out, then sign in to Samply again.");
    case SamplyProblemKind::refused:
        return QStringLiteral("Samply refused to list your projects: log out, then sign in to Samply again.");
    case SamplyProblemKind::noAnswer:
        return QStringLiteral("Samply did not answer in time: check your internet connection, then refresh.");
    case SamplyProblemKind::unreachable:
        return QStringLiteral("Cadro could not reach Samply: check your internet connection, then refresh.");
    case SamplyProblemKind::trouble: break;
    }
    return QStringLiteral("Samply could not list your projects just now: refresh in a while.");
}

} // namespace cadro
