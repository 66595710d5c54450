// How long the playback step and the slideshow's hand-over to the next entry
// take on the simulated platform. At the fastest rate a step is due every
// 40 ms, and while the board is scanned it runs between two 1 ms rows.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "animation/led_format.h"
#include "app/form1.h"
#include "sim_window.h"

namespace lampgrid {
namespace {

struct Window : SimWindow {
    Window() { sim.setSink(&form); }
};

void PlaybackStep(benchmark::State& state) {
    Window w;
    w.form.FrameCount = 50;
    w.form.Frames.assign(256u * 50u, 1);
    w.form.Running = 1;
    for (auto _ : state) {
        w.form.Timer2_Timer();
        if (w.sim.takePortWrites().size() != 6) state.SkipWithError("a step writes six bytes");
    }
}
BENCHMARK(PlaybackStep);

// Every hand-over reads the next file from disk; a 50-frame file is 64 000 bytes.
void SlideshowHandOver(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "lampgrid_playback_bench";
    std::filesystem::create_directories(folder);
    const std::vector<std::uint8_t> cells(256u * static_cast<std::size_t>(state.range(0)), 1);
    std::ofstream(folder / "show.led", std::ios::binary) << formatLed(cells);
    std::ofstream(folder / "list.pat", std::ios::binary) << "show\r\n";

    Window w;
    w.form.PlayList[0] = "show";
    w.form.PlayCount = 1;
    w.form.PlaylistPath = (folder / "list.pat").string();
    w.form.Pattern();
    if (w.form.FrameCount != state.range(0)) state.SkipWithError("the file did not load");
    for (auto _ : state) {
        w.form.CurFrame = w.form.FrameCount;
        w.form.Timer2_Timer();
        benchmark::DoNotOptimize(w.form.Frames.data());
        w.sim.takePortWrites();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 1280);
    std::filesystem::remove_all(folder);
}
BENCHMARK(SlideshowHandOver)->Arg(1)->Arg(50)->Arg(1000);

}  // namespace
}  // namespace lampgrid

BENCHMARK_MAIN();
