// What a frame of the "LED board" window costs: working out the LEDs'
// brightness from the model and painting them, at its opening size and at a
// large one. At most 60 of these a second while the board changes; none
// while it stands still.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <array>

#include "platform/board/board_tap.h"
#include "view/board_window.h"

namespace {

struct NowherePort final : lampgrid::PortIo {
    void write(std::uint32_t, std::uint8_t) override {}
};
struct SetClock final : lampgrid::Clock {
    std::int64_t ns = 0;
    std::int64_t monotonicNs() override { return ns; }
    lampgrid::TimeOfDay localTime() override { return {}; }
};

void BM_PaintLeds(benchmark::State& state) {
    NowherePort port;
    SetClock clock;
    lampgrid::BoardTap tap(port, clock);
    lampgrid::view::BoardWindow window(tap);
    const int side = static_cast<int>(state.range(0));
    window.leds()->resize(side, side);
    std::array<std::uint8_t, lampgrid::kCells> levels{};
    for (std::size_t k = 0; k < levels.size(); ++k) levels[k] = k % 3 == 0 ? 255 : k % 3 == 1 ? 128 : 0;
    window.leds()->setLevels(levels);
    QImage target(side, side, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        window.leds()->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_PaintLeds)->Arg(348)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
