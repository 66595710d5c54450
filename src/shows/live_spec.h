// modLiveSpec: the spectrum's band computation and its levels.
#pragma once

#include <array>
#include <cstdint>

#include "grid/grid.h"

namespace lampgrid {

inline constexpr int kBands = 16;
inline constexpr int kBinsPerBand = 10;
// Bins 1..160 make the bands; bin 0 (the constant part) and the bins above
// 160 are never looked at.
inline constexpr int kBandBins = kBands * kBinsPerBand;
// The data call's buffer: room for every bin the sound library could ever
// deliver into it, of which it fills 0..255.
inline constexpr int kMagnitudeBufferSize = 1025;

struct LiveSpec {
    std::int16_t BinSum = 0;
    // Counts the bins of one computation and is back at 0 between two.
    std::int16_t BinCount = 0;
    std::array<std::int16_t, kBands> Spektr{};  // Spektr1 .. Spektr16, lowest band first
};

// The value of one bin in bar units: 500 × √magnitude, to the nearest whole
// number, halves to even. A magnitude that no FFT can produce (negative, not
// a number) counts as 0, and a value beyond 32 bits stays at the largest one.
std::int32_t binValue(float magnitude);

// Folds the magnitudes of bins 1..160 (magnitudes[0] is not read) into the
// 16 band levels of `live`: each level is the mean of its ten bin values,
// to the nearest whole number, halves to even.
void CalcSpektr(LiveSpec& live, const float* magnitudes);

}  // namespace lampgrid
