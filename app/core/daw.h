#pragma once

#include "core/enumerations.h"

namespace cadro {

/** The DAW of a queued session and of the blocking-dialog table. Text form: "Daw.ProTools". */
enum class Daw { ProTools, LogicPro };

template<>
struct EnumInfo<Daw>
{
    static constexpr std::string_view type = "Daw";
    static constexpr std::array<std::string_view, 2> names{"ProTools", "LogicPro"};
};

} // namespace cadro
