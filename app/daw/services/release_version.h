#pragma once

#include <QString>

#include <optional>

namespace cadro {

/**
 * How release version `a` stands to `b`: negative, zero or positive as it is older, the same or
 * newer. Dotted numbers compare by value, component by component, a missing one counting as 0
 * ("3.18" is "3.18.0"); a pre-release part after "-" ("3.18.0-beta") comes before the same
 * numbers without one, and two of them compare by their dot-separated identifiers, numbers by
 * value. Nothing when either is not written so.
 */
std::optional<int> compareReleaseVersions(const QString &a, const QString &b);

} // namespace cadro
