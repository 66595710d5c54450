// What a step of the undo history costs on a large animation (5000 frames,
// 1.28 MB): painting a cell and undoing it, a picture tool, and Load with its
// undo and redo, which move the store rather than copy it. The counter
// `history_bytes` is what the history holds after the measured step.
#include <benchmark/benchmark.h>

#include <sstream>

#include "app/form1.h"
#include "large_animation.h"
#include "platform/sim/sim_platform.h"

namespace {

using namespace lampgrid;

struct Window : bench::LargeAnimation {
    Window() {
        form.CurFrame = kFrames / 2;
        form.Chitmat();
    }
};

void PaintAndUndo(benchmark::State& state) {
    Window w;
    w.form.Image3_MouseMove(0, 0, 250.0f, 10.0f);
    for (auto _ : state) {
        w.form.Image3_MouseUp(1, 0, 0.0f, 0.0f);
        w.form.undo();
    }
    w.form.Image3_MouseUp(1, 0, 0.0f, 0.0f);
    state.counters["history_bytes"] = static_cast<double>(w.form.undoBytes());
}
BENCHMARK(PaintAndUndo);

void InvertAndUndo(benchmark::State& state) {
    Window w;
    for (auto _ : state) {
        w.form.clickCommand(10);
        w.form.undo();
    }
    w.form.clickCommand(10);
    state.counters["history_bytes"] = static_cast<double>(w.form.undoBytes());
}
BENCHMARK(InvertAndUndo);

// The store swapped in and out whole: the cost must not grow with its size.
void UndoAndRedoOfALoad(benchmark::State& state) {
    Window w;
    w.sim.queueAnswer({sim::DialogAnswer::Path, std::string(LAMPGRID_FIXTURES) + "/files_five.led"});
    w.form.clickCommand(17);
    for (auto _ : state) {
        w.form.undo();
        w.form.redo();
    }
    state.counters["history_bytes"] = static_cast<double>(w.form.undoBytes());
}
BENCHMARK(UndoAndRedoOfALoad);

}  // namespace

BENCHMARK_MAIN();
