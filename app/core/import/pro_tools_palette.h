#pragma once

#include "core/json_fwd.h"

#include <array>
#include <cstddef>

namespace cadro {

/**
 * The swatches of Pro Tools' Color Palette window: 3 brightness rows (0 brightest) of
 * 23 hues, read as colors[row][column], both from 0. Every cell holds a colour of its
 * own, so a colour also finds its cell.
 */
struct ProToolsPalette
{
    static constexpr std::size_t rows = 3;
    static constexpr std::size_t columns = 23;
    std::array<std::array<Argb, columns>, rows> colors;
};

inline constexpr ProToolsPalette proToolsPalette{{{
    {0xFF2D2FF3, 0xFF5230F3, 0xFF8331F3, 0xFFC034F4, 0xFFBE28B3, 0xFFBD1F7A, 0xFFBD1949, 0xFFBC1516,
     0xFFBD1916, 0xFFBB471B, 0xFFB97C25, 0xFFB5BC31, 0xFF74BC2F, 0xFF33BE2E, 0xFF00BE2D, 0xFF00BE3D,
     0xFF00BE53, 0xFF00BB80, 0xFF00BBB8, 0xFF00B9F8, 0xFF077AF5, 0xFF1F43F4, 0xFF202FF3},
    {0xFF201D94, 0xFF331D94, 0xFF501E94, 0xFF6E1F95, 0xFF761B7A, 0xFF751559, 0xFF74113C, 0xFF740C11,
     0xFF741111, 0xFF732A14, 0xFF724718, 0xFF7D7421, 0xFF57741F, 0xFF36741F, 0xFF11741E, 0xFF00741E,
     0xFF007432, 0xFF007449, 0xFF008072, 0xFF008297, 0xFF005E96, 0xFF133E94, 0xFF182194},
    {0xFF171052, 0xFF201052, 0xFF2E1152, 0xFF3C1152, 0xFF45104B, 0xFF410C38, 0xFF41082A, 0xFF41040F,
     0xFF410E0F, 0xFF401A10, 0xFF402712, 0xFF4E4317, 0xFF394015, 0xFF284115, 0xFF194115, 0xFF034214,
     0xFF00411E, 0xFF004129, 0xFF004F43, 0xFF004F53, 0xFF0A3E53, 0xFF102E52, 0xFF122052},
}}};

/** The colour of "Default" colour coding and of tracks no class claims. */
inline constexpr Argb defaultTrackColor = proToolsPalette.colors[2][21];
static_assert(defaultTrackColor == 0xFF102E52);

} // namespace cadro
