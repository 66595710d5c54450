// Converting a 100 000-frame .led file (128 MB of text) to C and to GIF,
// beside a plain read of the same bytes as the anchor. Bytes per second are
// of .led text; peak_rss_mb is the process's peak resident size after the
// run (run one benchmark at a time with --benchmark_filter to see each
// one's own), beside store_mb, the size of the frame store. Times are wall
// clock: a GIF is compressed by up to four threads.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "conversion/convert_options.h"
#include "convert/convert_job.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 100000;

const fs::path& bigLed() {
    static const fs::path path = [] {
        const fs::path p = fs::temp_directory_path() / "lampgrid-convert-bench.led";
        // A dot that wanders over a slowly changing background: neighbouring
        // frames differ a little, as in a drawn animation.
        std::mt19937 random(1);
        std::vector<std::uint8_t> cells(256, 0);
        // Written a frame at a time, so the peak memory the figures show is the conversion's.
        std::ofstream out(p, std::ios::binary);
        std::string text;
        for (int f = 0; f < kFrames; ++f) {
            for (int k = 0; k < 6; ++k) cells[random() % 256] ^= 1;
            text.clear();
            for (std::uint8_t v : cells) text += v ? " 1 \r\n" : " 0 \r\n";
            out << text;
        }
        return p;
    }();
    return path;
}

double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void report(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fs::file_size(bigLed())));
    state.counters["store_mb"] = 256.0 * kFrames / (1024.0 * 1024.0);
    state.counters["peak_rss_mb"] = peakRssMb();
}

void BM_PlainRead(benchmark::State& state) {
    const auto buffer = std::make_unique<char[]>(std::size_t{1} << 20);
    const fs::path& path = bigLed();
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        std::size_t total = 0;
        while (const std::size_t got = std::fread(buffer.get(), 1, std::size_t{1} << 20, f)) total += got;
        std::fclose(f);
        benchmark::DoNotOptimize(total);
    }
    report(state);
}

void convertTo(benchmark::State& state, const std::vector<std::string>& args) {
    std::vector<std::string> all = args;
    const fs::path out = fs::temp_directory_path() / ("lampgrid-convert-bench-out" + args.back());
    all.back() = out.string();
    all.insert(all.end() - 1, bigLed().string());
    const lampgrid::ParsedCommand command = lampgrid::parseConvertCommand(all);
    if (!command.options) {
        state.SkipWithError(command.error.c_str());
        return;
    }
    for (auto _ : state) {
        if (const auto failure = lampgrid::runConversion(*command.options)) {
            state.SkipWithError(failure->reason.c_str());
            break;
        }
    }
    report(state);
    state.counters["out_mb"] = static_cast<double>(fs::file_size(out)) / (1024.0 * 1024.0);
    fs::remove(out);
}

void BM_LedToC(benchmark::State& state) { convertTo(state, {".h"}); }
void BM_LedToLed(benchmark::State& state) { convertTo(state, {".led"}); }
void BM_LedToGifPixels(benchmark::State& state) { convertTo(state, {"--style", "pixels", ".gif"}); }
// The default style at --scale 2, 4 and 8 (the default): the encoder's work
// grows with the pixels, scale × scale for every LED of a changed area.
void BM_LedToGifLeds(benchmark::State& state) {
    convertTo(state, {"--scale", std::to_string(state.range(0)), ".gif"});
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LedToC)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LedToLed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LedToGifPixels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LedToGifLeds)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
