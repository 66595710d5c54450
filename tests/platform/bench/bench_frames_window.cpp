// What the "Frames" window costs the program while playback runs: one look
// at the store with the current mark moved on (at most 60 of these a
// second, while the window is shown), painted as the window system would
// have it; the same with a thumbnail's cells changed too (a show drawing
// into the current frame); and a whole view of thumbnails painted afresh,
// as a scroll to the current frame does. Animations of 30 and 5000 frames:
// only the thumbnails in view cost anything.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>
#include <QPainter>

#include "app/form1.h"
#include "platform/sim/sim_platform.h"
#include "view/form1_window.h"
#include "view/frames_window.h"

namespace {

using namespace lampgrid;

struct Scene {
    explicit Scene(int frames) : sim([](const std::string&) {}), bundle(sim.platform()), form(bundle), window(form),
                                 strip(form, window) {
        form.Frames.assign(static_cast<std::size_t>(frames) * kCells, 0);
        for (int f = 0; f < frames; ++f)
            for (int c = 0; c < kCells; c += 1 + f % 7) form.Frames[static_cast<std::size_t>(f) * kCells + c] = 1;
        form.FrameCount = frames;
        form.Durations.assign(static_cast<std::size_t>(frames), 10);
        strip.resize(560, 260);
        strip.show();
        settle();
    }
    void settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // The next frame current, as a playback step leaves it, within the thumbnails in view.
    void step() {
        const int inView = std::min(form.FrameCount, 14);
        form.CurFrame = form.CurFrame % inView + 1;
    }

    sim::SimPlatform sim;
    Platform bundle;
    Form1 form;
    view::Form1Window window;
    view::FramesWindow strip;
};

void BM_FollowMarkMoved(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    int paints = 0;
    for (auto _ : state) {
        scene.step();
        const int before = scene.strip.delegate()->paints;
        scene.strip.follow();
        // The paint and the copy to the window, as the event loop runs them.
        QApplication::processEvents();
        paints += scene.strip.delegate()->paints - before;
    }
    state.counters["thumbnails_painted"] = benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FollowMarkMoved)->Arg(30)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_FollowCellsChanged(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    int paints = 0;
    for (auto _ : state) {
        const std::size_t cell = static_cast<std::size_t>(scene.form.CurFrame - 1) * kCells + 17;
        scene.form.Frames[cell] = static_cast<std::uint8_t>(1 - scene.form.Frames[cell]);
        const int before = scene.strip.delegate()->paints;
        scene.strip.follow();
        QApplication::processEvents();
        paints += scene.strip.delegate()->paints - before;
    }
    state.counters["thumbnails_painted"] = benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FollowCellsChanged)->Arg(30)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_FollowNothingChanged(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        scene.strip.follow();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_FollowNothingChanged)->Arg(30)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_PaintWholeView(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    int paints = 0;
    for (auto _ : state) {
        const int before = scene.strip.delegate()->paints;
        scene.strip.strip()->viewport()->repaint();
        paints += scene.strip.delegate()->paints - before;
    }
    state.counters["thumbnails_painted"] = benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PaintWholeView)->Arg(30)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// One thumbnail on its own, painted by the delegate into a picture.
void BM_PaintOneThumbnail(benchmark::State& state) {
    Scene scene(30);
    QStyleOptionViewItem option;
    option.initFrom(scene.strip.strip());
    const QModelIndex index = scene.strip.model()->index(3, 0);
    const QSize size = scene.strip.delegate()->sizeHint(option, index);
    option.rect = QRect(QPoint(0, 0), size);
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        scene.strip.delegate()->paint(&painter, option, index);
    }
}
BENCHMARK(BM_PaintOneThumbnail)->Unit(benchmark::kMicrosecond);

}  // namespace
