#include "shows/band_bars.h"

namespace lampgrid {

namespace {
constexpr int kBottomRow = 15;
// Row r of 0..14 is lit above this level.
constexpr int threshold(int row) { return 80 - 5 * row; }
}  // namespace

bool barCellLit(int row, int level) { return row == kBottomRow || level > threshold(row); }

int peakRow(int peak) {
    for (int r = 0; r < kBottomRow; ++r)
        if (peak > threshold(r)) return r;
    return -1;
}

void holdPeaks(std::array<std::int16_t, kBands>& peaks, int& peakTick,
               const std::array<std::int16_t, kBands>& levels) {
    ++peakTick;
    for (int k = 0; k < kBands; ++k) {
        if (peaks[k] < levels[k]) peaks[k] = levels[k];
        else if (peakTick == 5) --peaks[k];
    }
    if (peakTick == 15) peakTick = 0;
}

}  // namespace lampgrid
