// What the port's path costs the board's refresh loop: the window's own
// "LPT on" loop on the real platform, with an idle window on screen, with
// the port writes going nowhere, through the board's tap, with a DDP output
// fed by the tap, and beside a plain busy wait. A further run opens the port, on a device that takes every write and does
// nothing, so that what the port itself costs shows in the figures, and a
// fourth does so without the port's watchdog thread; BM_PortRowWrites times
// one row's writes on their own.
//
// Figures per run: how late each 1 ms row wait ends (50th and 99th
// percentile, worst), how long each scan of 16 rows takes, the share of
// scans within 16.0–16.5 ms, and the CPU the whole process used, as a share
// of one core. LAMPGRID_BENCH_SCANS sets the scans per run (default 600,
// about ten seconds).
#include <benchmark/benchmark.h>


#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "bench_figures.h"
#include "app/form1.h"
#include "platform/board/board_tap.h"
#include "platform/linux/linux_platform.h"
#include "platform/outputs/board_outputs.h"
#include "port/board_protocol.h"

namespace {

using namespace lampgrid;
using namespace lampgrid::bench;

// Stands between the window and the real event loop: notes when each scan
// begins (the loop processes events once at the top of every scan) and when
// each wait ends against its deadline, and stops the output after enough
// scans, as a click on "LPT off" would.
class MeasuringLoop final : public EventLoop {
public:
    enum class Wait { Platform, Busy };

    MeasuringLoop(EventLoop& real, Wait wait) : real_(real), wait_(wait) {}

    void watch(Form1* form, int scans) {
        form_ = form;
        scans_ = scans;
        scanStarts.reserve(static_cast<std::size_t>(scans) + 1);
        lateNs.reserve(static_cast<std::size_t>(scans) * 16 + 16);
    }

    void processEvents() override {
        scanStarts.push_back(monotonicNow());
        if (static_cast<int>(scanStarts.size()) == scans_ + 1) form_->Command19_Click();
        if (changing) form_->Frames[0] = static_cast<std::uint8_t>(1 - form_->Frames[0]);
        real_.processEvents();
    }

    void waitUntil(std::int64_t deadlineNs) override {
        if (wait_ == Wait::Platform)
            real_.waitUntil(deadlineNs);
        else
            while (monotonicNow() < deadlineNs) QCoreApplication::processEvents();
        lateNs.push_back(monotonicNow() - deadlineNs);
    }

    std::vector<std::int64_t> scanStarts;
    std::vector<std::int64_t> lateNs;
    bool changing = false;  // a new picture every scan

private:
    EventLoop& real_;
    Wait wait_;
    Form1* form_ = nullptr;
    int scans_ = 0;
};

// An idle window of the size and make-up of the real one: frames of buttons
// and a board of cells, shown, and nothing changing.
class IdleWindow {
public:
    IdleWindow() {
        auto* grid = new QGridLayout(&window_);
        for (int i = 0; i < 256; ++i) grid->addWidget(new QLabel(" "), i / 16, i % 16);
        for (int i = 0; i < 40; ++i) grid->addWidget(new QPushButton(QString::number(i)), 16 + i / 10, i % 10);
        window_.resize(565, 326);
        window_.show();
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    }

private:
    QWidget window_;
};

// A port that takes every call and does nothing with it.
class AcceptingPpdev final : public PpdevDevice {
public:
    int open(const char*) override { return 7; }
    int ioctl(int, unsigned long, void*) override { return 0; }
    void close(int) override {}
};

enum class Port { Nowhere, Open, OpenWithoutWatchdog };

// With the board's tap in the port's path and, given a URL, an output fed by it.
struct Outputs {
    bool tap = false;
    const char* url = nullptr;
    bool changing = false;  // a new picture every scan, so as many frames go out as the pacing lets
};

void BM_RefreshLoop(benchmark::State& state, MeasuringLoop::Wait wait, Port port = Port::Nowhere,
                    Outputs outputs = {}) {
    IdleWindow window;
    AcceptingPpdev device;
    LinuxPlatform::Options options;
    if (port != Port::Nowhere) options.device = &device;
    options.rowWatchdog = port != Port::OpenWithoutWatchdog;
    options.portPath = "/nonexistent/lampgrid-bench-port";
    options.lockPath = "/nonexistent/lampgrid-bench.lock";
    options.report = [](const std::string&) {};
    LinuxPlatform real(options);
    MeasuringLoop loop(real, wait);
    loop.changing = outputs.changing;
    Platform base = real.platform();
    BoardTap tap(real, real);
    outputs::BoardOutputs sent({outputs::simulatorCid(), 4, [](const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); }});
    if (outputs.url) sent.add(outputs.url);
    tap.addObserver(&sent);
    // As the program does: a scan's packets go out from the next wait.
    sent.deferScans(true);
    real.setOnWait([&sent] { sent.runDeferred(); });
    PortIo& written = outputs.tap || outputs.url ? static_cast<PortIo&>(tap) : base.port;
    Platform bundle{written, base.audio, base.clock, base.random, base.timers, loop, base.dialogs, base.pictures,
                    base.system, base.files, base.clipboard};
    Form1 form(bundle);
    // A chequered frame, so that the column bytes are not all zero.
    for (std::size_t c = 0; c < 256; ++c) form.Frames[c] = static_cast<std::uint8_t>((c / 16 + c) % 2);

    const int scans = scansPerRun();
    double cpuShare = 0;
    for (auto _ : state) {
        loop.scanStarts.clear();
        loop.lateNs.clear();
        loop.watch(&form, scans);
        const std::int64_t wall0 = monotonicNow();
        const std::int64_t cpu0 = cpuNs();
        form.Command19_Click();  // returns when the loop has been switched off
        const std::int64_t wall = monotonicNow() - wall0;
        cpuShare = 100.0 * static_cast<double>(cpuNs() - cpu0) / static_cast<double>(wall);
        state.SetIterationTime(static_cast<double>(wall) / 1e9);
    }

    std::vector<std::int64_t> scanNs;
    for (std::size_t i = 1; i < loop.scanStarts.size(); ++i)
        scanNs.push_back(loop.scanStarts[i] - loop.scanStarts[i - 1]);
    const auto inRange = std::count_if(scanNs.begin(), scanNs.end(),
                                       [](std::int64_t ns) { return ns >= 16'000'000 && ns <= 16'500'000; });
    state.counters["late_p50_us"] = percentile(loop.lateNs, 0.50) / 1e3;
    state.counters["late_p99_us"] = percentile(loop.lateNs, 0.99) / 1e3;
    state.counters["late_max_us"] = percentile(loop.lateNs, 1.0) / 1e3;
    state.counters["scan_p50_ms"] = percentile(scanNs, 0.50) / 1e6;
    state.counters["scan_max_ms"] = percentile(scanNs, 1.0) / 1e6;
    state.counters["scans_16.0-16.5_pct"] =
        scanNs.empty() ? 0.0 : 100.0 * static_cast<double>(inRange) / static_cast<double>(scanNs.size());
    state.counters["cpu_pct"] = cpuShare;
    state.counters["waits"] = static_cast<double>(loop.lateNs.size());
    state.counters["frames_sent"] = static_cast<double>(sent.sentFrames());
    state.counters["waits_over_20us"] = static_cast<double>(
        std::count_if(loop.lateNs.begin(), loop.lateNs.end(), [](std::int64_t ns) { return ns > 20'000; }));
    real.setOnWait(nullptr);
}

BENCHMARK_CAPTURE(BM_RefreshLoop, platform_wait, MeasuringLoop::Wait::Platform, Port::Nowhere)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// The same loop with every write passing the board's tap, and with a DDP
// output to a port on 127.0.0.1 that nothing listens on.
BENCHMARK_CAPTURE(BM_RefreshLoop, platform_wait_tap, MeasuringLoop::Wait::Platform, Port::Nowhere, Outputs{true, nullptr})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RefreshLoop, platform_wait_ddp, MeasuringLoop::Wait::Platform,
                  Port::Nowhere, Outputs{true, "ddp://127.0.0.1:47999"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RefreshLoop, platform_wait_tap_changing, MeasuringLoop::Wait::Platform,
                  Port::Nowhere, Outputs{true, nullptr, true})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RefreshLoop, platform_wait_ddp_changing, MeasuringLoop::Wait::Platform,
                  Port::Nowhere, Outputs{true, "ddp://127.0.0.1:47999", true})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RefreshLoop, busy_wait, MeasuringLoop::Wait::Busy, Port::Nowhere)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RefreshLoop, platform_wait_open_port, MeasuringLoop::Wait::Platform, Port::Open)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RefreshLoop, platform_wait_open_port_no_watchdog, MeasuringLoop::Wait::Platform,
                  Port::OpenWithoutWatchdog)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One row's fourteen writes through an open port, lit and cleared again as
// the refresh loop does it.
void BM_PortRowWrites(benchmark::State& state) {
    AcceptingPpdev device;
    PpdevPort port(device, "/nonexistent/lampgrid-bench-port", nullptr);
    for (auto _ : state) {
        clearColumnRegisters(port);
        port.write(kControlRegister, kControlRowStep);
        port.write(kControlRegister, kControlIdle);
        port.write(kDataRegister, 0x55);
        port.write(kControlRegister, kControlLatchLeft);
        port.write(kControlRegister, kControlIdle);
        port.write(kDataRegister, 0xAA);
        port.write(kControlRegister, kControlLatchRight);
        port.write(kControlRegister, kControlIdle);
    }
    state.SetItemsProcessed(state.iterations() * 14);
}
BENCHMARK(BM_PortRowWrites);

}  // namespace
