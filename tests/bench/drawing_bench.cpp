// What a pointer event of the drawing tools costs: a pencil stroke across the
// grid (the press, a move into every cell of a diagonal and back, the release),
// a held ellipse dragged across it (each move works out the preview anew), and
// a fill of the whole grid. On a large animation (5000 frames, 1.28 MB), so
// that a cost growing with the store would show. `per_event` is the time of
// one pointer event.
#include <benchmark/benchmark.h>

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
    void moveTo(int row, int col) {
        form.Image3_MouseMove(1, 0, 240.0f * static_cast<float>(col) + 120.0f, 240.0f * static_cast<float>(row) + 120.0f);
    }
};

void perEvent(benchmark::State& state, std::int64_t eventsPerIteration) {
    state.counters["per_event"] = benchmark::Counter(static_cast<double>(state.iterations() * eventsPerIteration),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void PencilStrokeAcrossTheGrid(benchmark::State& state) {
    Window w;
    w.form.chooseTool(DrawingTool::Pencil);
    // Left and right by turns, so that every stroke changes its cells.
    int button = 1;
    for (auto _ : state) {
        w.moveTo(0, 0);
        w.form.Image3_MouseDown(button, 0, 0, 0);
        for (int i = 1; i < 16; ++i) w.moveTo(i, i);
        for (int i = 14; i >= 0; --i) w.moveTo(i, 15 - i);
        w.form.Image3_MouseUp(button, 0, 0, 0);
        button = button == 1 ? 2 : 1;
    }
    perEvent(state, 1 + 15 + 15 + 1 + 1);
}
BENCHMARK(PencilStrokeAcrossTheGrid);

void EllipseDraggedAcrossTheGrid(benchmark::State& state) {
    Window w;
    w.form.chooseTool(DrawingTool::Ellipse);
    int button = 1;
    for (auto _ : state) {
        w.moveTo(0, 0);
        w.form.Image3_MouseDown(button, 0, 0, 0);
        for (int i = 1; i < 16; ++i) w.moveTo(i, i);
        w.form.Image3_MouseUp(button, 0, 0, 0);
        button = button == 1 ? 2 : 1;
    }
    perEvent(state, 1 + 15 + 1 + 1);
}
BENCHMARK(EllipseDraggedAcrossTheGrid);

void FillOfTheWholeGrid(benchmark::State& state) {
    Window w;
    w.form.chooseTool(DrawingTool::Fill);
    w.moveTo(7, 7);
    int button = 1;
    for (auto _ : state) {
        w.form.Image3_MouseUp(button, 0, 0, 0);
        button = button == 1 ? 2 : 1;
    }
    perEvent(state, 1);
    if (w.form.undoCount() == 0) state.SkipWithError("the fills changed nothing");
}
BENCHMARK(FillOfTheWholeGrid);

}  // namespace

BENCHMARK_MAIN();
