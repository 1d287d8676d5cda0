#pragma once

#include "core/export/print_model.h"

namespace cadro {
class AppContainer;
}

namespace cadro::test {

/** A session track that is not a folder, going to `output`. */
TrackRef sessionTrack(const QString &name, const QString &output, Argb color = 0xFF3366CC, bool exportable = true);
/**
 * Nine session tracks T1..T9 (T9 not exportable), T3 and T4 on "Drums Bus", T7 and T8 reaching
 * "Vox Bus" through the aux "Vox Sub"; both buses are export routes.
 */
void givenPrintSession(AppContainer &container);
/** `count` committed export categories: "Drums" on "Drums Bus", "Vox" on "Vox Bus", then "Cat 2"... without a route. */
void givenExportCategories(AppContainer &container, int count);

} // namespace cadro::test
