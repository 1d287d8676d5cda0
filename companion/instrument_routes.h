#pragma once

namespace cadro {

class CompanionServer;

/** "/instrument" and "/instrument_refresh": the instrument type and track name of an audio file. */
void addInstrumentRoutes(CompanionServer &server);

} // namespace cadro
