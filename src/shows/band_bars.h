// How the spectrum draws: the bar of a band level, and the held peaks that
// fall back slowly after a loud moment.
#pragma once

#include <array>
#include <cstdint>

#include "shows/live_spec.h"

namespace lampgrid {

// Whether row `row` (0 at the top) of a column showing band level `level` is
// lit: the bottom row always, row r above it once the level passes 80 − 5r.
bool barCellLit(int row, int level);

// The row of the peak mark for held peak `peak`: the highest row whose
// threshold the peak passes, or -1 when it passes none (peak ≤ 10).
int peakRow(int peak);

// One step of the peak hold: every held peak below its band level rises to
// it; at the fifth count of `peakTick` every other peak drops by one. The
// count runs 1..15 and starts again.
void holdPeaks(std::array<std::int16_t, kBands>& peaks, int& peakTick,
               const std::array<std::int16_t, kBands>& levels);

}  // namespace lampgrid
