#pragma once

namespace cadro {

class CompanionServer;

/** "/info" and "/wave": audio information and waveform peaks of a file. */
void addAudioRoutes(CompanionServer &server);

} // namespace cadro
