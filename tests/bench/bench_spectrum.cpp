// One step of the spectrum show: the data call, the bands, 16 columns with
// the peak hold, Zapmat. It runs every 30 ms on the window's thread, nested
// inside the port refresh loop's 1 ms row waits, so it has to stay small.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <numbers>

#include "app/form1.h"
#include "platform/fft/windowed_fft.h"
#include "platform/sim/sim_platform.h"
#include "shows/live_spec.h"

namespace {

using namespace lampgrid;

struct NullPort final : PortIo {
    void write(std::uint32_t, std::uint8_t) override {}
};

// What the real capture does on a data call: copy the latest 512 samples out
// of its ring, then the windowed FFT.
struct RingAudio final : AudioLib {
    std::array<float, 4096> ring{};
    std::size_t head = 1234;
    RingAudio() {
        for (std::size_t n = 0; n < ring.size(); ++n)
            ring[n] = static_cast<float>(0.7 * std::sin(2.0 * std::numbers::pi * 1000.0 * n / 11050.0));
    }
    bool isPresent() override { return true; }
    bool recordInit(int) override { return true; }
    std::uint32_t recordStart(int, int) override { return 1; }
    std::int32_t lastErrorCode() override { return 0; }
    void fftData(std::uint32_t, float* mags) override {
        std::array<float, kFftSize> latest;
        for (int i = 0; i < kFftSize; ++i) latest[i] = ring[(head + ring.size() - kFftSize + i) % ring.size()];
        spectrumMagnitudes(latest.data(), mags);
    }
};

struct Window {
    sim::SimPlatform sim{[](const std::string&) {}};
    NullPort port;
    Platform bundle;
    Form1 form;
    explicit Window(AudioLib& audio)
        : bundle{port, audio, sim, sim, sim, sim, sim, sim.platform().pictures, sim, sim.platform().files, sim}, form{bundle} {
        form.Command37_Click();
        form.clickCheck1();  // the peak hold is the longer path
    }
};

void BM_SpectrumStepRingCapture(benchmark::State& state) {
    RingAudio audio;
    Window w{audio};
    for (auto _ : state) {
        w.form.Timer6_Timer();
        benchmark::DoNotOptimize(w.form.Frames.data());
    }
}
BENCHMARK(BM_SpectrumStepRingCapture);

// The same step with the simulator's input, which also computes the 512 sine
// samples on every call.
void BM_SpectrumStepSimulatedSine(benchmark::State& state) {
    sim::SimPlatform audio{[](const std::string&) {}};
    audio.audioSine(992.7734375, 1.0);
    audio.runEventsUntil(1'000'000'000);
    Window w{audio};
    for (auto _ : state) {
        w.form.Timer6_Timer();
        benchmark::DoNotOptimize(w.form.Frames.data());
    }
}
BENCHMARK(BM_SpectrumStepSimulatedSine);

void BM_SpectrumMagnitudes(benchmark::State& state) {
    std::array<float, kFftSize> samples;
    for (int n = 0; n < kFftSize; ++n) samples[n] = static_cast<float>(std::sin(0.3 * n));
    std::array<float, kFftBins> mags;
    for (auto _ : state) {
        spectrumMagnitudes(samples.data(), mags.data());
        benchmark::DoNotOptimize(mags.data());
    }
}
BENCHMARK(BM_SpectrumMagnitudes);

void BM_CalcSpektrFold(benchmark::State& state) {
    std::array<float, kMagnitudeBufferSize> mags{};
    for (int k = 0; k < kFftBins; ++k) mags[k] = 0.001f * static_cast<float>(k);
    LiveSpec live;
    for (auto _ : state) {
        CalcSpektr(live, mags.data());
        benchmark::DoNotOptimize(live.Spektr.data());
    }
}
BENCHMARK(BM_CalcSpektrFold);

}  // namespace

BENCHMARK_MAIN();
