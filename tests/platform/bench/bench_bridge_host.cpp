// What "LPT on" costs the host with the board on the USB bridge, beside the
// board on a parallel port, in one run: the window's own refresh loop on the
// real platform, (a) writing to a ppdev port, the logging stand-in for the
// kernel's driver (fakeppdev, preloaded: the benchmark starts itself again
// with it) with the row watchdog, and (b) with no port, the board's picture
// going to the bridge output through a pseudo-terminal, whose other end a
// child process drains (and answers the version request of); each with the
// same picture throughout and with a new one every scan. Figures: the
// CPU the whole process used as a share of one core, the frames the output
// sent, and how late the row waits ended. LAMPGRID_BENCH_SCANS sets the
// scans per run (default 600, about ten seconds).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/form1.h"
#include "bench_figures.h"
#include "platform/board/board_tap.h"
#include "platform/linux/linux_platform.h"
#include "platform/outputs/board_outputs.h"
#include "pseudo_terminal.h"

namespace {

using namespace lampgrid;
using namespace lampgrid::bench;

// Forwards to the real loop; switches the output off after `scans` scans, as
// a click on "LPT off" would, and notes how late each wait ended.
class CountingLoop final : public EventLoop {
public:
    explicit CountingLoop(EventLoop& real) : real_(real) {}
    void processEvents() override { real_.processEvents(); }
    void processEventsBetweenScans() override {
        if (++scans_ == limit_ + 1) form_->Command19_Click();
        if (changing) form_->Frames[0] = static_cast<std::uint8_t>(1 - form_->Frames[0]);
        real_.processEventsBetweenScans();
    }
    void waitUntil(std::int64_t deadlineNs) override {
        real_.waitUntil(deadlineNs);
        lateNs.push_back(monotonicNow() - deadlineNs);
    }
    void setRefreshing(bool on) override { real_.setRefreshing(on); }
    void watch(Form1* form, int scans) {
        form_ = form;
        limit_ = scans;
        scans_ = 0;
        lateNs.clear();
        lateNs.reserve(static_cast<std::size_t>(scans) * 16 + 16);
    }
    std::vector<std::int64_t> lateNs;
    bool changing = false;  // a new picture every scan

private:
    EventLoop& real_;
    Form1* form_ = nullptr;
    int limit_ = 0, scans_ = 0;
};

// The bridge's end of a pseudo-terminal, in a child process of its own so
// that its reading is not in the figures: it answers as the bridge would and
// throws everything else away.
struct DrainedPty {
    test::PseudoTerminal terminal;
    pid_t child = -1;
    DrainedPty() {
        if (terminal.name.empty()) return;
        child = ::fork();
        if (child == 0) {
            static const unsigned char answer[] = {0xC0, 0x76, 0x01, 0x01, 0x00, 0x38, 0xC0};
            if (::write(terminal.master, answer, sizeof answer) < 0) _exit(1);
            unsigned char buf[4096];
            while (::read(terminal.master, buf, sizeof buf) > 0) {
            }
            _exit(0);
        }
    }
    ~DrainedPty() {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
};

enum class Board { Ppdev, Bridge };

void BM_LptOn(benchmark::State& state, Board board, bool changing) {
    std::optional<DrainedPty> pty;
    if (board == Board::Bridge) pty.emplace();
    LinuxPlatform::Options options;
    const char* fakePort = std::getenv("FAKE_PPDEV_PATH");
    options.portPath = board == Board::Ppdev && fakePort ? fakePort : "/nonexistent/lampgrid-bench-port";
    options.lockPath = "/nonexistent/lampgrid-bench.lock";
    options.report = [](const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); };
    LinuxPlatform real(options);
    CountingLoop loop(real.platform().events);
    loop.changing = changing;
    Platform base = real.platform();
    BoardTap tap(real, real);
    outputs::BoardOutputs sent({outputs::simulatorCid(), 4, [](const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); }});
    if (pty) sent.add("serial://" + pty->terminal.name + "?protocol=bridge");
    tap.addObserver(&sent);
    sent.deferScans(true);
    real.setOnWait([&sent] { sent.runDeferred(); });
    Platform bundle{tap, base.audio, base.clock, base.random, base.timers, loop, base.dialogs, base.pictures,
                    base.system, base.files, base.clipboard};
    Form1 form(bundle);
    for (std::size_t c = 0; c < 256; ++c) form.Frames[c] = static_cast<std::uint8_t>((c / 16 + c) % 2);

    const int scans = scansPerRun();
    double cpuShare = 0;
    for (auto _ : state) {
        loop.watch(&form, scans);
        const std::int64_t wall0 = monotonicNow();
        const std::int64_t cpu0 = cpuNs();
        form.Command19_Click();  // returns when the loop has been switched off
        const std::int64_t wall = monotonicNow() - wall0;
        cpuShare = 100.0 * static_cast<double>(cpuNs() - cpu0) / static_cast<double>(wall);
        state.SetIterationTime(static_cast<double>(wall) / 1e9);
    }
    state.counters["cpu_pct"] = cpuShare;
    state.counters["port_open"] = real.port().isOpen() ? 1 : 0;
    state.counters["frames_sent"] = static_cast<double>(sent.sentFrames());
    state.counters["frames_dropped"] = static_cast<double>(sent.droppedFrames());
    state.counters["late_p50_us"] = percentile(loop.lateNs, 0.50) / 1e3;
    state.counters["late_p99_us"] = percentile(loop.lateNs, 0.99) / 1e3;
    real.setOnWait(nullptr);
}

BENCHMARK_CAPTURE(BM_LptOn, ppdev, Board::Ppdev, false)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LptOn, bridge, Board::Bridge, false)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
// A new picture every scan: as many frames as the pacing lets through (60 a second).
BENCHMARK_CAPTURE(BM_LptOn, ppdev_changing, Board::Ppdev, true)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LptOn, bridge_changing, Board::Bridge, true)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The ppdev port is the logging stand-in, preloaded: start again with it.
    if (!std::getenv("FAKE_PPDEV_PATH")) {
        char port[] = "/tmp/lampgrid-bench-parport-XXXXXX";
        const int fd = ::mkstemp(port);
        if (fd < 0) return 1;
        ::close(fd);
        setenv("FAKE_PPDEV_PATH", port, 1);
        setenv("FAKE_PPDEV_LOG", "/dev/null", 1);
        setenv("FAKE_PPDEV_NOREC", "1", 1);
        setenv("LD_PRELOAD", LAMPGRID_FAKEPPDEV, 1);
        ::execv("/proc/self/exe", argv);
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ::unlink(std::getenv("FAKE_PPDEV_PATH"));
    return 0;
}
