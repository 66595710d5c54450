// One port write into the board's model, and through the tap that every
// write of the program passes, as the refresh loop makes them: the fourteen
// writes of a row and the one after its millisecond, times advancing. The
// anchor beside them is a write into a plain array.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "platform/board/board_tap.h"
#include "port/board_model.h"

namespace {

struct Write {
    std::uint32_t address;
    std::uint8_t value;
};

// Clear, step, latch both halves, then the data line goes low after the row.
constexpr std::array<Write, 15> kRow{{{890, 2}, {888, 0}, {890, 3}, {890, 1}, {888, 0}, {890, 3}, {890, 251},
                                      {890, 3}, {888, 0x5A}, {890, 2}, {890, 3}, {888, 0xC3}, {890, 1}, {890, 3},
                                      {888, 0}}};

void BM_ModelWrite(benchmark::State& state) {
    lampgrid::BoardModel model;
    std::int64_t ns = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        const Write& w = kRow[i];
        model.write(w.address, w.value, ns);
        ns += 70'000;  // about a row's millisecond over its writes
        i = i + 1 == kRow.size() ? 0 : i + 1;
    }
    benchmark::DoNotOptimize(model.scanCount());
}
BENCHMARK(BM_ModelWrite);

struct NullPort final : lampgrid::PortIo {
    std::uint8_t last = 0;
    void write(std::uint32_t, std::uint8_t value) override { last = value; }
};
struct StepClock final : lampgrid::Clock {
    std::int64_t ns = 0;
    std::int64_t monotonicNs() override { return ns += 70'000; }
    lampgrid::TimeOfDay localTime() override { return {}; }
};
struct CountScans final : lampgrid::BoardObserver {
    std::uint64_t scans = 0;
    void scanCompleted(const std::bitset<lampgrid::kCells>&, std::int64_t) override { ++scans; }
};

void BM_TapWrite(benchmark::State& state) {
    NullPort port;
    StepClock clock;
    lampgrid::BoardTap tap(port, clock);
    CountScans observer;
    tap.addObserver(&observer);
    lampgrid::PortIo& io = tap;
    std::size_t i = 0;
    for (auto _ : state) {
        const Write& w = kRow[i];
        io.write(w.address, w.value);
        i = i + 1 == kRow.size() ? 0 : i + 1;
    }
    benchmark::DoNotOptimize(observer.scans);
}
BENCHMARK(BM_TapWrite);

// The anchor: the same writes stored in an array.
void BM_ArrayWrite(benchmark::State& state) {
    std::array<std::uint8_t, 1024> store{};
    std::size_t i = 0;
    for (auto _ : state) {
        const Write& w = kRow[i];
        store[w.address] = w.value;
        benchmark::DoNotOptimize(store);
        i = i + 1 == kRow.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_ArrayWrite);

// What the board window asks for at each repaint: 20 ms of the refresh loop.
void BM_Brightness20ms(benchmark::State& state) {
    lampgrid::BoardModel model;
    std::int64_t ns = 0;
    for (int n = 0; n < 100; ++n)
        for (const Write& w : kRow) model.write(w.address, w.value, ns += 70'000);
    std::array<float, lampgrid::kCells> out{};
    for (auto _ : state) {
        model.brightness(20'000'000, ns, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Brightness20ms);

}  // namespace

BENCHMARK_MAIN();
