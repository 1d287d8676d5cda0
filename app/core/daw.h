#pragma once

#include "core/enumerations.h"

#include <QString>

#include <optional>

namespace cadro {

/** A DAW: the chosen one, a queued session's, the one an automation drives. */
enum class Daw { ProTools, Logic };

/** Text form "Daw.ProTools" / "Daw.LogicPro": records and log lines already carry these names. */
template<>
struct EnumInfo<Daw>
{
    static constexpr std::string_view type = "Daw";
    static constexpr std::array<std::string_view, 2> names{"ProTools", "LogicPro"};
};

/** Which DAWs run; a std::optional of it is empty until the first probe. */
enum class RunningDaws { None, ProTools, Logic, Both };

/** "Pro Tools" / "Logic Pro", as the chosen DAW is reported and labelled. */
QString dawName(Daw daw);

/** What the DAW calls the document it holds tracks in: "project" in Logic Pro, "session" in Pro Tools. */
QString dawDocumentWord(Daw daw);

/** "none", "protools", "logic", "all", and "" before the first probe, as reports and logs carry it. */
QString runningDawsKey(std::optional<RunningDaws> running);

/** The DAW that runs without the other; none when both, neither or not known yet. */
std::optional<Daw> soleRunningDaw(std::optional<RunningDaws> running);
/** Whether `daw` runs, alone or beside the other. */
bool isRunning(std::optional<RunningDaws> running, Daw daw);

} // namespace cadro
