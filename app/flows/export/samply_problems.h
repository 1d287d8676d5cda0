#pragma once

// What a failed Samply call means to a producer: Samply named, and what to do about it. The raw
// reason (status, body, what the network said) is for the log only.

#include <QString>

#include <exception>

namespace cadro {

enum class SamplyProblemKind {
    /** Samply does not take the token any more (401): signing in again mends it. */
    signIn,
    /** Samply refused the project or the file (403, 404). */
    refused,
    /** Samply did not answer in time. */
    noAnswer,
    /** Samply could not be reached at all. */
    unreachable,
    /** Anything else Samply answered: a fault on its side, or a reply Cadro cannot read. */
    trouble,
};

SamplyProblemKind samplyProblemKind(const std::exception &error);

/** Why a file did not go up to Samply, and what to do: to follow "not uploaded: ". */
QString samplyUploadProblem(SamplyProblemKind kind);

/** Why the Samply project picker could not list the projects, and what to do. */
QString samplyListProblem(SamplyProblemKind kind);

} // namespace cadro
