// modLiveSpec: the spectrum's band computation and its levels.
#pragma once

#include <array>
#include <cstdint>

namespace lampgrid {

struct LiveSpec {
    std::int16_t BinSum = 0;
    std::int16_t BinCount = 0;
    std::array<std::int16_t, 16> Spektr{};  // Spektr1 .. Spektr16, lowest band first
};

// Folds the FFT magnitudes (bins 0..255 of a 512-sample FFT) into the 16
// band levels of `spec`.
void CalcSpektr(LiveSpec& spec, const float* magnitudes);

}  // namespace lampgrid
