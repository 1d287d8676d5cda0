#pragma once

// The JSON names for headers that only pass JSON along; files that build or read it include
// core/json.h.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>

namespace cadro {

using Json = nlohmann::ordered_json;

/** A colour as a 32-bit ARGB integer, the form records store and write. */
using Argb = std::uint32_t;

} // namespace cadro
