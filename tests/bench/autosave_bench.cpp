// What the automatic save of changed work costs the window's thread (where
// the refresh loop's rows run): the copy of the store, handed to a job
// aside, against writing that copy to the disk, which the job does on a
// thread of its own in the program. Stores of 50 frames (12.8 kB, the most
// "Add image" makes) and 5000 frames (1.28 MB).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>

#include "app/form1.h"
#include "platform/sim/sim_platform.h"

namespace {

using namespace lampgrid;

// The simulator's system, with the jobs aside kept for later instead of run.
struct DeferringSystem final : System {
    explicit DeferringSystem(sim::SimPlatform& s) : sim(s) {}
    sim::SimPlatform& sim;
    std::deque<std::function<void()>> jobs;
    bool runJobs = false;
    std::string programFolder() override { return sim.programFolder(); }
    void setWorkingDirectory(const std::string& folder) override { sim.setWorkingDirectory(folder); }
    bool anotherCopyRunning() override { return false; }
    void report(const std::string&) override {}
    [[noreturn]] void endProgram(int status) override { sim.endProgram(status); }
    std::string keptWorkFolder() override { return sim.keptWorkFolder(); }
    std::string dateTimeStamp() override { return sim.dateTimeStamp(); }
    void runAside(std::function<void()> job) override {
        if (runJobs) job();
        else jobs.push_back(std::move(job));
    }
};

struct Window {
    std::filesystem::path state =
        std::filesystem::temp_directory_path() / ("lampgrid-autosave-bench-" + std::to_string(::getpid()));
    sim::SimPlatform sim{[](const std::string&) {}};
    DeferringSystem system{sim};
    Platform bundle = sim.platform().with(system);
    Form1 form{bundle};
    explicit Window(std::int32_t frames) {
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
        sim.setSink(&form);
        form.Form_Load();
        form.Frames.assign(256u * static_cast<std::size_t>(frames), 0);
        form.FrameCount = frames;
        form.CurFrame = 1;
        form.Chitmat();
        form.Image3_MouseMove(0, 0, 250.0f, 10.0f);
    }
    ~Window() { std::filesystem::remove_all(state); }
};

void AutosaveOnTheWindowsThread(benchmark::State& state) {
    Window w(static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state) {
        // A change, so that each step has something new to save.
        w.form.Image3_MouseUp(1, 0, 0.0f, 0.0f);
        w.form.autosaveStep();
        state.PauseTiming();
        w.system.jobs.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(AutosaveOnTheWindowsThread)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);

void AutosaveWrittenAside(benchmark::State& state) {
    Window w(static_cast<std::int32_t>(state.range(0)));
    w.system.runJobs = true;
    for (auto _ : state) {
        w.form.Image3_MouseUp(1, 0, 0.0f, 0.0f);
        w.form.autosaveStep();
    }
}
BENCHMARK(AutosaveWrittenAside)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
