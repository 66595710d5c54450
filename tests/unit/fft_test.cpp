#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <thread>

#include "platform/fft/windowed_fft.h"

namespace lampgrid {
namespace {

using Samples = std::array<float, kFftSize>;
using Mags = std::array<float, kFftSize / 2>;

Samples sine(double bin, double amplitude, double phase = 0.0) {
    Samples s;
    for (int n = 0; n < kFftSize; ++n)
        s[n] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * bin * n / kFftSize + phase));
    return s;
}

Mags magnitudes(const Samples& s) {
    Mags m;
    spectrumMagnitudes(s.data(), m.data());
    return m;
}

void expectCentredLine(const Mags& m, int bin, double amplitude) {
    for (int k = 0; k < kFftSize / 2; ++k) {
        double expected = 0.0;
        if (k == bin) expected = 0.5 * amplitude;
        else if (k == bin - 1 || k == bin + 1) expected = 0.25 * amplitude;
        EXPECT_NEAR(m[k], expected, 2e-6) << "bin " << k;
    }
}

TEST(SpectrumFft, FullScaleSineOnABinReadsHalfThereAndAQuarterBeside) {
    expectCentredLine(magnitudes(sine(46, 1.0)), 46, 1.0);
    expectCentredLine(magnitudes(sine(2, 1.0)), 2, 1.0);
    expectCentredLine(magnitudes(sine(160, 1.0)), 160, 1.0);
}

TEST(SpectrumFft, ScaleFollowsAmplitudeNotPhase) {
    expectCentredLine(magnitudes(sine(20, 0.5, 1.0)), 20, 0.5);
    expectCentredLine(magnitudes(sine(20, 0.001, 2.5)), 20, 0.001);
}

TEST(SpectrumFft, SilenceIsZero) {
    const Mags m = magnitudes(Samples{});
    for (int k = 0; k < kFftSize / 2; ++k) EXPECT_EQ(m[k], 0.0f) << "bin " << k;
}

TEST(SpectrumFft, ThreadsDoNotShareScratchSpace) {
    const Samples a = sine(30, 0.9);
    const Samples b = sine(90, 0.3, 0.7);
    const Mags expectA = magnitudes(a);
    const Mags expectB = magnitudes(b);
    bool sameA = true;
    bool sameB = true;
    std::thread other([&] {
        for (int i = 0; i < 2000; ++i) sameB = sameB && magnitudes(b) == expectB;
    });
    for (int i = 0; i < 2000; ++i) sameA = sameA && magnitudes(a) == expectA;
    other.join();
    EXPECT_TRUE(sameA);
    EXPECT_TRUE(sameB);
}

}  // namespace
}  // namespace lampgrid
