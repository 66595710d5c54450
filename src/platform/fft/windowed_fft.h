// The spectrum's FFT: the latest 512 samples, Hann-windowed, as 256 magnitudes.
#pragma once

namespace lampgrid {

inline constexpr int kFftSize = 512;

// Scale of the delivered magnitudes: |X[k]| × 2 / 512, so that a full-scale
// sine centred on bin k reads 0.5 there (the Hann window halves its
// amplitude) and 0.25 in each neighbour bin. The spectrum's bar thresholds
// are tuned to this scale.
inline constexpr double kMagnitudeScale = 2.0 / kFftSize;

// samples: 512 values in [-1, 1), oldest first. mags: 256 outputs, bins 0..255.
void spectrumMagnitudes(const float* samples, float* mags);

}  // namespace lampgrid
