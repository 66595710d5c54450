#include "platform/fft/spectrum_fft.h"

namespace lampgrid {

void spectrumMagnitudes(const float*, float* mags) {
    for (int k = 0; k < 256; ++k) mags[k] = 0.0f;
}

}  // namespace lampgrid
