#pragma once

namespace cadro {

class CompanionServer;

/**
 * "/get_selected_tracks" and "/session_name": read from Pro Tools' scripting service at
 * PtslClient::defaultAddress(), with a fresh connection for every request.
 */
void addProToolsRoutes(CompanionServer &server);

} // namespace cadro
