#pragma once

#include "core/import/instrument.h"
#include "daw/import_report.h"

#include <QCoro/QCoroTask>

namespace cadro {

class AppContainer;

/**
 * Strips silence from each given track that the open session holds (matched by `name`), in the
 * session's order: opens the Strip Silence window, hands the import settings' four strip-silence
 * values to the companion server, then per track selects it and its clips and clicks "Strip".
 * A track whose clips Pro Tools does not select is not stripped; the report names it. A failed
 * read of the session's tracks, or a failed request to the companion, ends it before any track
 * is stripped. The Strip Silence window is left open. The import settings are those of
 * `container`.
 */
QCoro::Task<ImportReport> stripSilence(AppContainer &container, InstrumentList instruments);

/** Closes the Strip Silence window. */
QCoro::Task<> closeStripSilence();

/**
 * Strips silence from every track selected in Pro Tools with the values the Strip Silence
 * window already shows; a track whose clips Pro Tools does not select is left alone (logged).
 */
QCoro::Task<> exteralStripSilence();

} // namespace cadro
