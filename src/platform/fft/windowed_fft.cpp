#include "platform/fft/windowed_fft.h"

#include <array>
#include <cmath>
#include <numbers>

#include <kiss_fftr.h>

namespace lampgrid {

namespace {

// The periodic Hann window (the denominator is N, not N − 1), so that a sine
// centred on a bin leaks into exactly its two neighbours.
struct HannWindow {
    std::array<float, kFftSize> w{};
    HannWindow() {
        for (int n = 0; n < kFftSize; ++n)
            w[n] = static_cast<float>(0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * n / kFftSize)));
    }
};

// kiss_fftr writes into scratch space inside its state, so a state may serve
// only one caller at a time: each thread that asks for a spectrum gets its
// own, made once and kept.
class RealFft {
public:
    RealFft() : cfg_(kiss_fftr_alloc(kFftSize, 0, nullptr, nullptr)) {}
    ~RealFft() { kiss_fftr_free(cfg_); }
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;
    bool ok() const { return cfg_ != nullptr; }
    void run(const kiss_fft_scalar* in, kiss_fft_cpx* out) { kiss_fftr(cfg_, in, out); }

private:
    kiss_fftr_cfg cfg_;
};

}  // namespace

void spectrumMagnitudes(const float* samples, float* mags) {
    static const HannWindow window;
    thread_local RealFft fft;
    if (!fft.ok()) {
        // Out of memory for the twiddle table: deliver silence rather than noise.
        for (int k = 0; k < kFftSize / 2; ++k) mags[k] = 0.0f;
        return;
    }
    std::array<kiss_fft_scalar, kFftSize> in;
    for (int n = 0; n < kFftSize; ++n) in[n] = samples[n] * window.w[n];
    std::array<kiss_fft_cpx, kFftSize / 2 + 1> out;
    fft.run(in.data(), out.data());
    for (int k = 0; k < kFftSize / 2; ++k) {
        const double re = out[k].r;
        const double im = out[k].i;
        mags[k] = static_cast<float>(std::sqrt(re * re + im * im) * kMagnitudeScale);
    }
}

}  // namespace lampgrid
