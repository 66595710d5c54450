// What a completed scan costs the refresh loop when its picture goes out:
// the pacing, the mapping and the packets of one frame, made on the thread
// that writes to the port (the sending itself is another thread's).
#include <benchmark/benchmark.h>

#include "outputs/output_stream.h"

namespace {

using namespace lampgrid::outputs;

void BM_ScanToPackets(benchmark::State& state, const char* url) {
    OutputStream stream(*parseOutputUrl(url).spec, Cid{});
    ScanPicture pictures[2];
    for (int c = 0; c < 256; c += 3) pictures[0].set(static_cast<std::size_t>(c));
    pictures[1] = ~pictures[0];
    std::int64_t ns = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        ns += 17'000'000;  // every scan a new picture, every one sent
        const auto packets = stream.scanCompleted(pictures[(ns / 17'000'000) % 2], ns);
        bytes += packets.size();
        benchmark::DoNotOptimize(packets.data());
    }
    state.counters["packets"] = static_cast<double>(bytes);
}

void BM_ScanPacedOut(benchmark::State& state) {
    OutputStream stream(*parseOutputUrl("ddp://h").spec, Cid{});
    ScanPicture picture;
    picture.set(5);
    stream.scanCompleted(picture, 0);
    std::int64_t ns = 0;
    for (auto _ : state) {
        ns += 1000;  // the same picture, long before the keep-alive
        benchmark::DoNotOptimize(stream.scanCompleted(picture, ns));
    }
}

BENCHMARK_CAPTURE(BM_ScanToPackets, ddp, "ddp://h?layout=serpentine&start=bottom-left");
BENCHMARK_CAPTURE(BM_ScanToPackets, e131, "e131://h/1");
BENCHMARK_CAPTURE(BM_ScanToPackets, artnet_one_channel, "artnet://h?channels=1");
BENCHMARK_CAPTURE(BM_ScanToPackets, adalight, "serial:///dev/x");
BENCHMARK(BM_ScanPacedOut);

}  // namespace

BENCHMARK_MAIN();
