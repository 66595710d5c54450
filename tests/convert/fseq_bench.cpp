// .fseq sequences of 100 000 frames (768 channels, 76.8 MB of channel data)
// read and written by lampgrid-convert's own reader and writer, uncompressed
// and in zstd and zlib blocks, beside a plain read of the uncompressed file's
// bytes as the anchor. Bytes per second are of channel data.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "conversion/convert_options.h"
#include "convert/convert_job.h"

namespace {

namespace fs = std::filesystem;
using lampgrid::ConvertOptions;
using lampgrid::FileFormat;
using lampgrid::FseqCompression;

constexpr int kFrames = 100000;
// A frame's 256 cells take three channels each, so this is 100000 * 768 = 76800000 bytes. Every
// benchmark credits this amount per iteration whatever the size of the file, which keeps the
// compressed and uncompressed rates comparable.
constexpr std::int64_t kChannelBytes = std::int64_t{kFrames} * 768;

// Generated on the first call and kept for the life of the process, one byte per cell and 256 per
// frame, 25600000 bytes in all. The fixed seed gives every run the same cells, so file sizes and
// rates can be compared between runs.
const std::vector<std::uint8_t>& store() {
    static const std::vector<std::uint8_t> cells = [] {
        // A dot that wanders over a slowly changing background.
        std::mt19937 random(1);
        std::vector<std::uint8_t> frame(256, 0), all;
        all.reserve(std::size_t{256} * kFrames);
        for (int f = 0; f < kFrames; ++f) {
            // Each draw flips one cell between 0 and 1. A cell drawn twice flips back, so
            // neighbouring frames differ in at most six cells.
            for (int k = 0; k < 6; ++k) frame[random() % 256] ^= 1;
            all.insert(all.end(), frame.begin(), frame.end());
        }
        return all;
    }();
    return cells;
}

const char* nameOf(FseqCompression c) {
    return c == FseqCompression::None ? "none" : c == FseqCompression::Zstd ? "zstd" : "zlib";
}

ConvertOptions writing(FseqCompression c) {
    ConvertOptions o;
    o.to = FileFormat::Fseq;
    o.fps = 20;
    o.compression = c;
    // The compression is part of the name so that the three sequences can lie side by side.
    o.output = (fs::temp_directory_path() / (std::string("lampgrid-fseq-bench-") + nameOf(c) + ".fseq")).string();
    return o;
}

// Writes the sequence on the first request for a compression and hands out the same path
// afterwards. The enumerator's value indexes the array, so the values have to stay within 0 to 2.
const std::string& sequence(FseqCompression c) {
    static std::string paths[3];
    std::string& path = paths[static_cast<int>(c)];
    if (path.empty()) {
        const ConvertOptions o = writing(c);
        // A result that converts to true means failure. The path is stored after a successful
        // write because a non-empty path marks the file as present.
        if (lampgrid::writeFrames(o, store())) std::abort();
        path = o.output;
    }
    return path;
}

void BM_PlainRead(benchmark::State& state) {
    // Fetched before the timed loop, so that writing the file does not count as reading.
    const std::string& path = sequence(FseqCompression::None);
    const auto buffer = std::make_unique<char[]>(std::size_t{1} << 20);
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        std::size_t total = 0;
        while (const std::size_t got = std::fread(buffer.get(), 1, std::size_t{1} << 20, f)) total += got;
        std::fclose(f);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * kChannelBytes);
}

void BM_ReadFseq(benchmark::State& state) {
    const auto c = static_cast<FseqCompression>(state.range(0));
    ConvertOptions o;
    o.from = FileFormat::Fseq;
    o.input = sequence(c);
    std::vector<std::uint8_t> cells;
    for (auto _ : state) {
        if (lampgrid::readFrames(o, cells)) state.SkipWithError("the sequence was not read");
        benchmark::DoNotOptimize(cells.data());
    }
    state.SetBytesProcessed(state.iterations() * kChannelBytes);
    state.SetLabel(nameOf(c));
    state.counters["file_mb"] = static_cast<double>(fs::file_size(o.input)) / (1024.0 * 1024.0);
}

void BM_WriteFseq(benchmark::State& state) {
    const auto c = static_cast<FseqCompression>(state.range(0));
    ConvertOptions o = writing(c);
    // The suffix keeps this output apart from the file that sequence() hands to the reading
    // benchmarks, which would otherwise be overwritten and then removed below.
    o.output += ".out";
    for (auto _ : state) {
        if (lampgrid::writeFrames(o, store())) state.SkipWithError("the sequence was not written");
    }
    state.SetBytesProcessed(state.iterations() * kChannelBytes);
    state.SetLabel(nameOf(c));
    fs::remove(o.output);
}

// Rates are taken from wall-clock time, so waiting for the disk counts as well as processor time.
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFseq)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteFseq)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
