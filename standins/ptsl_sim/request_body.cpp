/*
 * Reads required fields from a command's JSON body, throwing CommandError through fail when one is
 * missing or mistyped, so SimSession::handle turns it into an InvalidParameter error reply.
 */
#include "request_body.h"

namespace ptsl_sim {

[[noreturn]] void fail(const std::string &type, const std::string &message)
{
    throw CommandError{type, message};
}

std::string text(const Json &body, const char *key)
{
    auto it = body.find(key);
    if (it == body.end() || !it->is_string())
        fail("InvalidParameter", std::string("\"") + key + "\" must be a text");
    return it->get<std::string>();
}

// Any non-text element fails the whole list; an empty array is accepted and yields an empty
// vector.
std::vector<std::string> names(const Json &body, const char *key)
{
    auto it = body.find(key);
    if (it == body.end() || !it->is_array())
        fail("InvalidParameter", std::string("\"") + key + "\" must be a list of texts");
    std::vector<std::string> out;
    for (const Json &name : *it) {
        if (!name.is_string())
            fail("InvalidParameter", std::string("\"") + key + "\" must be a list of texts");
        out.push_back(name.get<std::string>());
    }
    return out;
}

bool flag(const Json &body, const char *key)
{
    auto it = body.find(key);
    if (it == body.end() || !it->is_boolean())
        fail("InvalidParameter", std::string("\"") + key + "\" must be true or false");
    return it->get<bool>();
}

} // namespace ptsl_sim
