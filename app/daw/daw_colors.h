#pragma once

#include "core/json_fwd.h"

#include <QString>

#include <map>

namespace cadro {

// Track colours in each DAW's own terms. A Pro Tools Color Palette cell is named by its row,
// "_" and its column, both from 1 ("1_15"); a Logic Pro palette colour by a number from "2" to
// "97". Every table is a read-only lookup: a missing key has no value, and the callers decide
// what that means.

/** The Pro Tools cell of each of the 69 palette colours. One to one. */
const std::map<Argb, QString> &proToolsColorCells();

/** The Logic Pro colour number of each of the 96 Logic palette colours. */
const std::map<Argb, QString> &logicColorNumbers();

/** Cell name to the Logic Pro colour number closest to it (69 entries). */
const std::map<QString, QString> &proToolsColorsToLogic();

/**
 * Logic Pro colour number to the Pro Tools cell closest to it (96 entries). Not the inverse of
 * proToolsColorsToLogic: "1_1" gives "91", and "91" gives "1_2".
 */
const std::map<QString, QString> &logicColorsToProTools();

} // namespace cadro
