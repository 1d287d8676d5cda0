#pragma once

namespace cadro {

class CompanionServer;

/** The four Pro Tools strip-silence values "/set_strip" last received. */
struct StripSilenceValues
{
    int threshold = 0;
    int minimumDuration = 0;
    int clipStartPad = 0;
    int clipEndPad = 0;
};

/**
 * "/set_strip", and the Logic Pro operations, which answer 501 here: Logic Pro does not
 * exist on this system. `strip` keeps the values and must outlive the server.
 */
void addDawRoutes(CompanionServer &server, StripSilenceValues &strip);

} // namespace cadro
