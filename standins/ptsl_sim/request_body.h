#pragma once

#include "sim_session.h"

#include <string>
#include <vector>

namespace ptsl_sim {

/** A failure of a command: its type and message become the reply's error JSON. */
struct CommandError
{
    std::string type;
    std::string message;
};

[[noreturn]] void fail(const std::string &type, const std::string &message);

// Required values of a command's body; each fails with InvalidParameter when missing or mistyped.
std::string text(const Json &body, const char *key);
std::vector<std::string> names(const Json &body, const char *key);
bool flag(const Json &body, const char *key);

} // namespace ptsl_sim
