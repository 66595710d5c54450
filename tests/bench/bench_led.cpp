// Reading and writing a 100 000-frame .led file (128 MB), against a plain
// read of the same bytes. Every allocation is counted, so the figures show
// the peak memory a load takes beside its store, and that it does not
// allocate per line.
//
// LoadSaveBesidePlainIo/N, for 100 000 and 800 000 frames (128 MB and 1 GB):
// in each round a plain read of the file, Load, a plain write of the same
// bytes and Save, so the ratios (load_x_read, save_x_write) compare figures
// of the same moment. AddAfterLoad/N: the first "Add image" after a Load of
// N frames, with the memory it allocates.
#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>
#include <map>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <random>

#include <chrono>
#include <cstdio>

#include "animation/led_file.h"
#include "platform/files/posix_files.h"
#include "animation/led_format.h"
#include "app/form1.h"
#include "platform/sim/sim_platform.h"

namespace {

std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};
std::atomic<std::size_t> allocations{0};

void* counted(std::size_t size) {
    // The size is kept in front of the block so delete can subtract it.
    void* block = std::malloc(size + 16);
    if (!block) throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    const std::size_t live = liveBytes.fetch_add(size) + size;
    std::size_t peak = peakBytes.load();
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
    allocations.fetch_add(1);
    return static_cast<char*>(block) + 16;
}

void release(void* p) {
    if (!p) return;
    void* block = static_cast<char*>(p) - 16;
    liveBytes.fetch_sub(*static_cast<std::size_t*>(block));
    std::free(block);
}

// Peak bytes and allocation count from here on, above what is live now.
struct AllocationWatch {
    std::size_t base = liveBytes.load();
    std::size_t calls = allocations.load();
    AllocationWatch() { peakBytes.store(base); }
    std::size_t peakAbove() const { return peakBytes.load() - base; }
    std::size_t count() const { return allocations.load() - calls; }
};

}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace {

namespace fs = std::filesystem;
constexpr std::size_t kFrames = 100000;

std::vector<std::uint8_t> animation() {
    std::vector<std::uint8_t> store(256 * kFrames);
    std::mt19937 rng(1);
    for (auto& v : store) v = static_cast<std::uint8_t>(rng() & 1u);
    return store;
}

const std::vector<std::uint8_t>& store() {
    static const std::vector<std::uint8_t> s = animation();
    return s;
}

const fs::path& folder() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / "lampgrid-bench-led";
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// The file every read works on, written once.
const std::string& sourceFile() {
    static const std::string path = [] {
        const fs::path p = folder() / "source.led";
        if (!lampgrid::writeLedFile(p.string(), store())) std::abort();
        return p.string();
    }();
    return path;
}

void PlainRead(benchmark::State& state) {
    const std::string& path = sourceFile();
    const auto chunk = std::make_unique<char[]>(1 << 20);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        bytes = 0;
        while (in) {
            in.read(chunk.get(), 1 << 20);
            bytes += static_cast<std::size_t>(in.gcount());
        }
        benchmark::DoNotOptimize(chunk.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void ReadLedFile(benchmark::State& state) {
    const std::string& path = sourceFile();
    const std::size_t bytes = fs::file_size(path);
    std::size_t peak = 0;
    std::size_t calls = 0;
    for (auto _ : state) {
        AllocationWatch watch;
        auto cells = lampgrid::readLedFile(path);
        peak = watch.peakAbove();
        calls = watch.count();
        state.PauseTiming();
        if (!cells || *cells != store()) state.SkipWithError("read back a different store");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["store_MB"] = static_cast<double>(store().size()) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_beyond_store_KB"] = static_cast<double>(peak - store().size()) / 1e3;
    state.counters["allocations"] = static_cast<double>(calls);
}

void WriteLedFile(benchmark::State& state) {
    const std::string path = (folder() / "written.led").string();
    std::size_t peak = 0;
    std::size_t calls = 0;
    for (auto _ : state) {
        AllocationWatch watch;
        if (!lampgrid::writeLedFile(path, store())) state.SkipWithError("save failed");
        peak = watch.peakAbove();
        calls = watch.count();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(path)));
    state.counters["peak_KB"] = static_cast<double>(peak) / 1e3;
    state.counters["allocations"] = static_cast<double>(calls);
}

// The parser and the encoder alone, on bytes already in memory.
void ParseInMemory(benchmark::State& state) {
    const std::string text = lampgrid::formatLed(store());
    std::vector<std::uint8_t> cells(store().size());
    for (auto _ : state) {
        lampgrid::LedParser parser(cells.data(), cells.size());
        if (!parser.feed(text.data(), text.size()) || !parser.finish()) state.SkipWithError("unreadable");
        benchmark::DoNotOptimize(cells.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Lines the common-case shortcut does not take: every byte goes through the
// number grammar.
void ParseInMemoryUncommonLines(benchmark::State& state) {
    std::string text;
    text.reserve(store().size() * 6);
    for (std::uint8_t v : store()) text += v ? "  1 \r\n" : "\t0\t\r\n";
    std::vector<std::uint8_t> cells(256u * static_cast<std::size_t>(lampgrid::ledFrameCount(text.size())));
    for (auto _ : state) {
        lampgrid::LedParser parser(cells.data(), cells.size());
        if (!parser.feed(text.data(), text.size()) || !parser.finish()) state.SkipWithError("unreadable");
        benchmark::DoNotOptimize(cells.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void EncodeInMemory(benchmark::State& state) {
    std::string text(store().size() * lampgrid::kLedMaxLineBytes + 1, '\0');
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = lampgrid::encodeLed(store().data(), store().size(), text.data());
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}


// A store of `frames` random frames and its file, made once per size.
struct Sized {
    std::vector<std::uint8_t> cells;
    std::string path;
};

const Sized& sized(std::size_t frames) {
    static std::map<std::size_t, Sized> made;
    auto it = made.find(frames);
    if (it != made.end()) return it->second;
    Sized s;
    s.cells.resize(256 * frames);
    std::mt19937 rng(2);
    for (std::size_t i = 0; i < s.cells.size(); i += 32) {
        const std::uint32_t bits = rng();
        for (std::size_t j = 0; j < 32 && i + j < s.cells.size(); ++j) s.cells[i + j] = (bits >> j) & 1u;
    }
    s.path = (folder() / ("sized-" + std::to_string(frames) + ".led")).string();
    if (!lampgrid::writeLedFile(s.path, s.cells)) std::abort();
    return made.emplace(frames, std::move(s)).first->second;
}

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void LoadSaveBesidePlainIo(benchmark::State& state) {
    const Sized& s = sized(static_cast<std::size_t>(state.range(0)));
    const std::size_t bytes = fs::file_size(s.path);
    const std::string plainCopy = (folder() / "plain-copy.led").string();
    const std::string saved = (folder() / "saved.led").string();
    constexpr std::size_t kPiece = 1 << 20;
    const auto piece = std::make_unique<char[]>(kPiece);
    double read = 0, load = 0, write = 0, save = 0;
    // The bytes of the file, for the plain write, read before the rounds.
    std::string text(bytes, '\0');
    {
        std::ifstream in(s.path, std::ios::binary);
        in.read(text.data(), static_cast<std::streamsize>(bytes));
    }
    for (auto _ : state) {
        read += secondsOf([&] {
            std::FILE* f = std::fopen(s.path.c_str(), "rb");
            while (f && std::fread(piece.get(), 1, kPiece, f) == kPiece) {
            }
            if (f) std::fclose(f);
            benchmark::DoNotOptimize(piece.get());
        });
        load += secondsOf([&] {
            auto cells = lampgrid::readLedFile(s.path);
            if (!cells || cells->size() != s.cells.size()) state.SkipWithError("load failed");
        });
        write += secondsOf([&] {
            std::FILE* f = std::fopen(plainCopy.c_str(), "wb");
            for (std::size_t at = 0; f && at < bytes; at += kPiece)
                std::fwrite(text.data() + at, 1, std::min(kPiece, bytes - at), f);
            if (f) std::fclose(f);
        });
        save += secondsOf([&] {
            if (!lampgrid::writeLedFile(saved, s.cells)) state.SkipWithError("save failed");
        });
        fs::remove(plainCopy);
        fs::remove(saved);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["plain_read_ms"] = 1e3 * read / n;
    state.counters["load_ms"] = 1e3 * load / n;
    state.counters["load_x_read"] = load / read;
    state.counters["plain_write_ms"] = 1e3 * write / n;
    state.counters["save_ms"] = 1e3 * save / n;
    state.counters["save_x_write"] = save / write;
    std::printf("%zu frames (%.0f MB): plain read %.1f ms, Load %.1f ms (%.2f × the read); plain write %.1f ms, "
                "Save %.1f ms (%.2f × the write)\n",
                s.cells.size() / 256, static_cast<double>(bytes) / 1e6, 1e3 * read / n, 1e3 * load / n, load / read,
                1e3 * write / n, 1e3 * save / n, save / write);
}

void AddAfterLoad(benchmark::State& state) {
    const Sized& s = sized(static_cast<std::size_t>(state.range(0)));
    double add = 0;
    std::size_t peak = 0;
    std::size_t storeBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        lampgrid::sim::SimPlatform sim{[](const std::string&) {}};
        lampgrid::Platform bundle = sim.platform();
        lampgrid::Form1 form{bundle};
        sim.setSink(&form);
        form.Form_Load();
        if (!form.loadAnimationFile(s.path)) state.SkipWithError("load failed");
        storeBytes = form.Frames.size();
        state.ResumeTiming();
        AllocationWatch watch;
        add += secondsOf([&] { form.Command25_Click(); });
        peak = watch.peakAbove();
        if (form.Frames.size() != storeBytes + 256) state.SkipWithError("no frame added");
    }
    state.counters["store_MB"] = static_cast<double>(storeBytes) / 1e6;
    state.counters["add_ms"] = 1e3 * add / static_cast<double>(state.iterations());
    state.counters["allocated_by_add_MB"] = static_cast<double>(peak) / 1e6;
    std::printf("%zu frames: first \"Add image\" after the Load %.3f ms, allocating %.1f MB beside a store of %.0f MB\n",
                storeBytes / 256, 1e3 * add / static_cast<double>(state.iterations()), static_cast<double>(peak) / 1e6,
                static_cast<double>(storeBytes) / 1e6);
}

// File benchmarks count wall time: the disk is part of what they measure.
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(ReadLedFile)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(WriteLedFile)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(ParseInMemory)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(ParseInMemoryUncommonLines)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(EncodeInMemory)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(LoadSaveBesidePlainIo)->Arg(100000)->Arg(800000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AddAfterLoad)->Arg(100000)->Arg(800000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
