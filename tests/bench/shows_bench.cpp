// Cost of one step of each generated show on the simulated platform.
#include <benchmark/benchmark.h>

#include "app/form1.h"
#include "sim_window.h"

namespace {

struct Window : lampgrid::SimWindow {
    Window() {
        form.Form_Load();
        sim.setTimeOfDay(10, 10, 30);
    }
};

void RandomTick(benchmark::State& state) {
    Window w;
    w.form.Command31_Click();
    for (auto _ : state) {
        w.form.Timer3_Timer();
        w.sim.takePortWrites();
        benchmark::DoNotOptimize(w.form.Frames.data());
    }
}
BENCHMARK(RandomTick);

void DigitalTick(benchmark::State& state) {
    Window w;
    w.form.Command29_Click();
    for (auto _ : state) {
        w.form.Timer4_Timer();
        benchmark::DoNotOptimize(w.form.Frames.data());
    }
}
BENCHMARK(DigitalTick);

void AnalogTick(benchmark::State& state) {
    Window w;
    w.form.Command30_Click();
    for (auto _ : state) {
        w.form.Timer5_Timer();
        benchmark::DoNotOptimize(w.form.Frames.data());
    }
}
BENCHMARK(AnalogTick);

}  // namespace

BENCHMARK_MAIN();
