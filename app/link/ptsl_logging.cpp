/*
 * Defines the "cadro.ptsl" logging category that the PTSL client logs through.
 */
#include "link/ptsl_logging.h"

Q_LOGGING_CATEGORY(lcPtsl, "cadro.ptsl")
