#include "shows/sound_sync.h"

#include <algorithm>
#include <cmath>

#include "matrix/rounding.h"

namespace lampgrid {

namespace {

constexpr double kFullLevel = 85.0;  // the level that fills every row, and 254
constexpr double kBinHz = 11050.0 / 512.0;
constexpr int kDeliveredBins = 256;

}  // namespace

std::uint8_t syncValueOfLevel(int level) {
    const double v = roundHalfEven(std::max(level, 0) * 254.0 / kFullLevel);
    return static_cast<std::uint8_t>(std::min(v, 254.0));
}

std::int16_t levelOfSyncValue(std::uint8_t value) {
    return static_cast<std::int16_t>(roundHalfEven(std::min<int>(value, 254) * kFullLevel / 254.0));
}

inputs::SoundSync soundSyncOf(const float* magnitudes, SoundSyncState& state) {
    LiveSpec bands;
    CalcSpektr(bands, magnitudes);
    inputs::SoundSync s;
    double sum = 0;
    for (int b = 0; b < kBands; ++b) {
        s.fftResult[static_cast<std::size_t>(b)] = syncValueOfLevel(bands.Spektr[static_cast<std::size_t>(b)]);
        sum += s.fftResult[static_cast<std::size_t>(b)];
    }
    // The input level on the 0..255 scale the receivers expect: the bands' mean.
    s.sampleRaw = static_cast<float>(sum / kBands);
    state.smoothed = 0.8f * state.smoothed + 0.2f * s.sampleRaw;
    s.sampleSmth = state.smoothed;
    int loudest = 1;
    for (int k = 2; k < kDeliveredBins; ++k)
        if (std::isfinite(magnitudes[k]) && magnitudes[k] > magnitudes[loudest]) loudest = k;
    const float peak = std::isfinite(magnitudes[loudest]) ? std::max(magnitudes[loudest], 0.0f) : 0.0f;
    s.fftMajorPeak = peak > 0 ? static_cast<float>(loudest * kBinHz) : 0.0f;
    s.fftMagnitude = peak;
    // A beat: the lowest band well above its recent mean.
    const float bass = s.fftResult[0];
    s.samplePeak = bass > 32 && bass > 1.5f * state.bassAverage ? 1 : 0;
    state.bassAverage = 0.9f * state.bassAverage + 0.1f * bass;
    return s;
}

}  // namespace lampgrid
