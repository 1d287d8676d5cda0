#pragma once

// The packing moved to the daw layer with the routing flow; this name stays for the screens that include it.
#include "daw/import_packing.h"
