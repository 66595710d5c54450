// The bridge's timer interrupt in cycles, from simavr: how long each tick's
// interrupt holds the chip (from its vector to the return), the longest one
// (the tick that starts a scan, with one more clearing of the columns), and
// its share of the 16000 cycles of a millisecond, with the board scanning a
// picture, idle in the dark, and scanning while a flood of bytes comes in.
// The chip's own interrupt response (4 cycles before the vector) is not in
// the figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bridge_frames.h"
#include "bridge_sim.h"

namespace {

using namespace lampgrid::bridge_test;

constexpr std::uint32_t kTimerVector = 11 * 4;  // TIMER1_COMPA, in bytes

enum class Load { Scanning, Dark, Flood };

void BM_BridgeTick(benchmark::State& state, Load load) {
    std::vector<std::uint64_t> ticks;
    for (auto _ : state) {
        BridgeSim sim(LAMPGRID_BRIDGE_ELF);
        if (!sim.ok()) {
            state.SkipWithError(sim.error().c_str());
            return;
        }
        sim.runUntil(10 * kMs);
        if (load != Load::Dark) sim.send(pictureFrame(pattern(5)));
        sim.drain();
        sim.runFor(20 * kMs);
        if (load == Load::Flood) {
            Bytes flood;
            std::uint32_t x = 3;
            for (int i = 0; i < 600; ++i) {
                x = x * 1103515245u + 12345u;
                flood.push_back(static_cast<std::uint8_t>(x >> 16) == 0xC0 ? 0 : static_cast<std::uint8_t>(x >> 16));
            }
            sim.send(flood);
        }
        std::uint64_t entered = 0;
        std::uint16_t stackAtEntry = 0;
        bool inside = false;
        sim.onStep = [&](std::uint32_t pc, std::uint16_t sp, std::uint64_t cycle) {
            if (!inside && pc == kTimerVector) {
                inside = true;
                entered = cycle;
                stackAtEntry = sp;
            } else if (inside && sp == stackAtEntry + 2) {
                inside = false;
                ticks.push_back(cycle - entered);
            }
        };
        sim.runFor(1000 * kMs);
        sim.onStep = nullptr;
    }
    if (ticks.empty()) return;
    std::uint64_t sum = 0;
    for (std::uint64_t t : ticks) sum += t;
    const double mean = static_cast<double>(sum) / static_cast<double>(ticks.size());
    state.counters["ticks"] = static_cast<double>(ticks.size());
    state.counters["isr_min_cycles"] = static_cast<double>(*std::min_element(ticks.begin(), ticks.end()));
    state.counters["isr_mean_cycles"] = mean;
    state.counters["isr_max_cycles"] = static_cast<double>(*std::max_element(ticks.begin(), ticks.end()));
    state.counters["cpu_pct"] = 100.0 * mean / 16000.0;
}

BENCHMARK_CAPTURE(BM_BridgeTick, scanning, Load::Scanning)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BridgeTick, dark, Load::Dark)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BridgeTick, scanning_flood, Load::Flood)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
