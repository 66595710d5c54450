// What the frame commands cost on a large animation (5000 frames, 1.28 MB),
// each with its undo, which together must stay well under a millisecond: a
// step holds only the frames it put in or took out, never a copy of the
// store. `history_bytes` is what the history holds after one more command.
//
// And what durations cost .led files: Load and Save of an animation whose
// frames all have one, beside the same animation without any, read on one
// thread (5000 frames) and on several (40000 frames, 51 MB).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>

#include "animation/led_file.h"
#include "app/form1.h"
#include "large_animation.h"
#include "platform/files/posix_files.h"
#include "platform/sim/sim_platform.h"

namespace {

using namespace lampgrid;
namespace fs = std::filesystem;

constexpr std::int32_t kFrames = bench::LargeAnimation::kFrames;

struct Window : bench::LargeAnimation {
    Window() {
        for (std::size_t i = 0; i < form.Frames.size(); i += 7) form.Frames[i] = 1;
        form.Durations.assign(kFrames, 0);
        form.goToFrame(kFrames / 2);
    }
};

template <class Command>
void commandAndUndo(benchmark::State& state, Command command) {
    Window w;
    for (auto _ : state) {
        if (!command(w.form)) state.SkipWithError("the command was refused");
        w.form.undo();
    }
    command(w.form);
    state.counters["history_bytes"] = static_cast<double>(w.form.undoBytes());
}

void InsertAndUndo(benchmark::State& state) {
    commandAndUndo(state, [](Form1& f) { return f.frameInsert(); });
}
BENCHMARK(InsertAndUndo);

void DuplicateAndUndo(benchmark::State& state) {
    commandAndUndo(state, [](Form1& f) { return f.frameDuplicate(); });
}
BENCHMARK(DuplicateAndUndo);

void DeleteAndUndo(benchmark::State& state) {
    commandAndUndo(state, [](Form1& f) { return f.frameDelete(); });
}
BENCHMARK(DeleteAndUndo);

// From one end of the store to the other: every frame between moves.
void MoveAcrossAndUndo(benchmark::State& state) {
    commandAndUndo(state, [](Form1& f) { return f.frameMove(1, kFrames); });
}
BENCHMARK(MoveAcrossAndUndo);

void PasteTenAndUndo(benchmark::State& state) {
    Window w;
    w.form.frameCopy(100, 109);
    for (auto _ : state) {
        w.form.framePaste();
        w.form.undo();
    }
    state.counters["history_bytes"] = static_cast<double>(w.form.undoBytes());
}
BENCHMARK(PasteTenAndUndo);

void DurationAndUndo(benchmark::State& state) {
    commandAndUndo(state, [](Form1& f) { return f.setFrameDuration(4000, 120); });
}
BENCHMARK(DurationAndUndo);

// ---- .led files with and without durations ----------------------------------

struct Files {
    std::string plain;
    std::string timed;
    std::vector<std::uint8_t> cells;
    std::vector<std::uint16_t> none;
    std::vector<std::uint16_t> durations;
};

const Files& files(std::int32_t frames) {
    static std::map<std::int32_t, std::unique_ptr<Files>> made;
    auto& f = made[frames];
    if (!f) {
        f = std::make_unique<Files>();
        const fs::path dir = fs::temp_directory_path() / "lampgrid-bench-durations";
        fs::create_directories(dir);
        std::mt19937 rng(1);
        f->cells.resize(256u * static_cast<std::size_t>(frames));
        for (auto& c : f->cells) c = static_cast<std::uint8_t>(rng() % 2);
        f->none.assign(static_cast<std::size_t>(frames), 0);
        f->durations.resize(static_cast<std::size_t>(frames));
        for (auto& d : f->durations) d = static_cast<std::uint16_t>(10 + rng() % 59991);
        f->plain = (dir / ("plain" + std::to_string(frames) + ".led")).string();
        f->timed = (dir / ("timed" + std::to_string(frames) + ".led")).string();
        PosixFiles posix;
        std::string refusal;
        posix.replaceFile(f->plain, [&](FileSink& s) { return writeLedFile(s, f->cells); }, refusal);
        posix.replaceFile(f->timed, [&](FileSink& s) { return writeLedFile(s, f->cells, &f->durations); }, refusal);
    }
    return *f;
}

void load(benchmark::State& state, bool timedFile) {
    const Files& f = files(static_cast<std::int32_t>(state.range(0)));
    const std::string& path = timedFile ? f.timed : f.plain;
    PosixFiles posix;
    for (auto _ : state) {
        std::string refusal;
        std::vector<std::uint16_t> durations;
        const std::unique_ptr<FileSource> file = posix.openForReading(path, refusal);
        const auto cells = readLedFile(*file, refusal, nullptr, &durations);
        state.PauseTiming();
        if (!cells || *cells != f.cells || durations != (timedFile ? f.durations : f.none))
            state.SkipWithError("read back something else");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fs::file_size(path)));
}

void save(benchmark::State& state, bool timed) {
    const Files& f = files(static_cast<std::int32_t>(state.range(0)));
    const std::string path = fs::path(f.plain).parent_path() / "saved.led";
    PosixFiles posix;
    for (auto _ : state) {
        std::string refusal;
        if (!posix.replaceFile(path, [&](FileSink& s) { return writeLedFile(s, f.cells, timed ? &f.durations : &f.none); },
                               refusal))
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fs::file_size(path)));
}

void LoadWithoutDurations(benchmark::State& state) { load(state, false); }
void LoadWithDurations(benchmark::State& state) { load(state, true); }
void SaveWithoutDurations(benchmark::State& state) { save(state, false); }
void SaveWithDurations(benchmark::State& state) { save(state, true); }
BENCHMARK(LoadWithoutDurations)->Arg(5000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadWithDurations)->Arg(5000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SaveWithoutDurations)->Arg(5000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SaveWithDurations)->Arg(5000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
