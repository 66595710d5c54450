// The board's refresh loop in the real window (Form1Window on LinuxPlatform),
// with the port writes going nowhere, in four situations: the window idle,
// playing at the fastest speed, showing the spectrum of a tone, and with
// every core of the machine busy with other processes. In each situation,
// one after the other in the same run, four kinds of row wait:
//
//   busy     the window's loop with a wait that processes events until the
//            time is up: the anchor of precision, a whole core;
//   plain_c  no window, no events: 16 × (sleep to 80 µs before the
//            deadline, spin the rest), what a bare C program does;
//   sleep_c  the same with no spin at all: the CPU that sleeping alone
//            costs on this machine, the floor of any wait that sleeps, and
//            the lateness it leaves;
//   platform the window's loop with the platform's own wait.
//
// Figures per wait: the scan period of 16 rows (p50, p99), the share of
// scans within 16.0–16.5 ms, how late each 1 ms row wait ends (p50, p99,
// worst), the CPU of the whole process as a share of one core, and each as
// a ratio to the busy wait of the same situation; for the platform wait
// also the spin it learnt and whether it ran with real-time scheduling.
// LAMPGRID_BENCH_SCANS sets the scans per wait (default 600, ten seconds).
// The spectrum needs a sound server (eval "$(scripts/start-pulseaudio.sh)"),
// and skips itself without one.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "../tone_player.h"
#include "bench_figures.h"
#include "app/form1.h"
#include "platform/linux/linux_platform.h"
#include "view/form1_window.h"

namespace {

using namespace lampgrid;
using namespace lampgrid::bench;

constexpr std::int64_t kMs = 1'000'000;

// What one kind of wait did over its scans.
struct Figures {
    std::vector<std::int64_t> rowEnds;  // when each row wait ended
    std::vector<std::int64_t> lateNs;   // how long after its deadline
    double cpuPct = 0;
    std::size_t realtimeRows = 0;  // rows that ended with real-time scheduling held

    std::map<std::string, double> summary() const {
        std::vector<std::int64_t> scanNs;
        for (std::size_t i = 16; i < rowEnds.size(); i += 16) scanNs.push_back(rowEnds[i] - rowEnds[i - 16]);
        const auto inRange = std::count_if(scanNs.begin(), scanNs.end(),
                                           [](std::int64_t ns) { return ns >= 16'000'000 && ns <= 16'500'000; });
        return {
            {"scan_p50_ms", percentile(scanNs, 0.50) / 1e6},
            {"scan_p99_ms", percentile(scanNs, 0.99) / 1e6},
            {"in_range_pct", scanNs.empty() ? 0.0 : 100.0 * static_cast<double>(inRange) / static_cast<double>(scanNs.size())},
            {"late_p50_us", percentile(lateNs, 0.50) / 1e3},
            {"late_p99_us", percentile(lateNs, 0.99) / 1e3},
            {"late_max_us", percentile(lateNs, 1.0) / 1e3},
            {"cpu_pct", cpuPct},
        };
    }
};

// Stands between the window and the real event loop: notes when each row
// wait of the refresh loop ends against its deadline, and switches the
// output off after enough scans, as a click on "LPT off" would.
class MeasuringLoop final : public EventLoop {
public:
    enum class Wait { Platform, Busy };

    MeasuringLoop(EventLoop& real, const RealtimeScheduling& realtime) : real_(real), realtime_(realtime) {}

    void start(Form1* form, Wait wait, int scans, Figures* figures) {
        form_ = form;
        wait_ = wait;
        rows_ = scans * 16;
        figures_ = figures;
        figures_->rowEnds.reserve(static_cast<std::size_t>(rows_) + 16);
        figures_->lateNs.reserve(static_cast<std::size_t>(rows_) + 16);
        lastDeadline_ = 0;
    }

    void processEvents() override { real_.processEvents(); }
    void processEventsBetweenScans() override {
        if (wait_ == Wait::Platform) real_.processEventsBetweenScans();
        else real_.processEvents();
    }
    void setRefreshing(bool on) override {
        if (wait_ == Wait::Platform) real_.setRefreshing(on);
    }

    void waitUntil(std::int64_t deadlineNs) override {
        // Only the refresh loop's 1 ms rows count; a handler's own pauses
        // nested in them do not.
        const std::int64_t left = deadlineNs - monotonicNow();
        const bool row = deadlineNs != lastDeadline_ && left > 900'000 && left <= 1'000'000;
        if (wait_ == Wait::Platform)
            real_.waitUntil(deadlineNs);
        else
            while (monotonicNow() < deadlineNs) QCoreApplication::processEvents();
        const std::int64_t end = monotonicNow();
        if (!row || figures_ == nullptr) return;
        lastDeadline_ = deadlineNs;
        figures_->rowEnds.push_back(end);
        figures_->lateNs.push_back(end - deadlineNs);
        if (realtime_.held()) ++figures_->realtimeRows;
        if (static_cast<int>(figures_->rowEnds.size()) == rows_) {
            form_->Command19_Click();
            figures_ = nullptr;
        }
    }

private:
    EventLoop& real_;
    const RealtimeScheduling& realtime_;
    Wait wait_ = Wait::Platform;
    Form1* form_ = nullptr;
    int rows_ = 0;
    Figures* figures_ = nullptr;
    std::int64_t lastDeadline_ = 0;
};

void sleepUntil(std::int64_t ns) {
    timespec at{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
    }
}

// The same row waits as a bare C program makes them: no window, no events;
// each sleeps to `spinNs` before its deadline and spins the rest.
Figures plainCRows(int scans, std::int64_t spinNs) {
    Figures f;
    f.rowEnds.reserve(static_cast<std::size_t>(scans) * 16);
    f.lateNs.reserve(static_cast<std::size_t>(scans) * 16);
    const std::int64_t wall0 = monotonicNow();
    const std::int64_t cpu0 = cpuNs();
    for (int row = 0; row < scans * 16; ++row) {
        const std::int64_t deadline = monotonicNow() + kMs;
        sleepUntil(deadline - spinNs);
        std::int64_t now = monotonicNow();
        while (now < deadline) now = monotonicNow();
        f.rowEnds.push_back(now);
        f.lateNs.push_back(now - deadline);
    }
    f.cpuPct = 100.0 * static_cast<double>(cpuNs() - cpu0) / static_cast<double>(monotonicNow() - wall0);
    return f;
}

// Other processes keeping every core busy for as long as this lives (and
// never longer than `limitSeconds`, should this process die first).
class CoreLoad {
public:
    explicit CoreLoad(int limitSeconds) {
        const long cores = sysconf(_SC_NPROCESSORS_ONLN);
        for (long i = 0; i < cores; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                alarm(static_cast<unsigned>(limitSeconds));
                volatile unsigned long n = 0;
                for (;;) n = n + 1;
            }
            if (pid > 0) children_.push_back(pid);
        }
    }
    ~CoreLoad() {
        for (pid_t pid : children_) kill(pid, SIGKILL);
        for (pid_t pid : children_) waitpid(pid, nullptr, 0);
    }

private:
    std::vector<pid_t> children_;
};

enum class Situation { Idle, Playback, Spectrum, Loaded };

void BM_Refresh(benchmark::State& state, Situation situation) {
    const bool sound = std::getenv("PULSE_SERVER") != nullptr;
    if (situation == Situation::Spectrum && !sound) {
        state.SkipWithError("PULSE_SERVER is not set; start a server with eval \"$(scripts/start-pulseaudio.sh)\"");
        for (auto _ : state) {
        }
        return;
    }
    QTemporaryDir runtime;
    LinuxPlatform::Options options;
    options.portPath = "/nonexistent/lampgrid-bench-port";
    options.lockPath = QDir(runtime.path()).filePath(QStringLiteral("lampgrid.lock")).toStdString();
    std::string reported;
    options.report = [&reported](const std::string& line) { reported += line + "\n"; };
    LinuxPlatform real(options);
    MeasuringLoop loop(real, real.events().realtime());
    Platform base = real.platform();
    Platform bundle{base.port, base.audio, base.clock, base.random, base.timers, loop, base.dialogs, base.pictures,
                    base.system, base.files, base.clipboard};
    Form1 form(bundle);
    real.setSink(&form);
    view::Form1Window window(form);
    real.setDialogParent(&window);
    real.setSync([&window] { window.sync(); });
    // Start-up needs sound to record from; without it the window starts as
    // it would after a "New".
    if (sound) form.Form_Load();
    else form.Command18_Click();
    window.sync();
    window.show();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();

    TonePlayer tone;
    if (situation == Situation::Playback) {
        // Fifty frames, each with another set of cells lit, at 40 ms a frame.
        std::vector<std::uint8_t> frames(256u * 50, 0);
        for (std::size_t c = 0; c < frames.size(); ++c) frames[c] = static_cast<std::uint8_t>((c * 7 + c / 256) % 3 == 0);
        form.Frames = frames;
        form.FrameCount = 50;
        form.CurFrame = 1;
        form.Command4_Click();
        form.Command33_Click();
    } else if (situation == Situation::Spectrum) {
        if (!tone.make(1000, 120) || !tone.start()) {
            state.SkipWithError("sox or paplay is missing");
            for (auto _ : state) {
            }
            return;
        }
        form.Command37_Click();
    } else {
        for (std::size_t c = 0; c < 256; ++c) form.Frames[c] = static_cast<std::uint8_t>((c / 16 + c) % 2);
        form.Chitmat();
    }
    window.sync();

    const int scans = scansPerRun();
    std::unique_ptr<CoreLoad> load;
    if (situation == Situation::Loaded) load = std::make_unique<CoreLoad>(3 * scans / 60 + 30);

    std::map<std::string, Figures> runs;
    auto windowRun = [&](MeasuringLoop::Wait wait) {
        Figures f;
        loop.start(&form, wait, scans, &f);
        const std::int64_t wall0 = monotonicNow();
        const std::int64_t cpu0 = cpuNs();
        form.Command19_Click();  // returns when the loop has been switched off
        f.cpuPct = 100.0 * static_cast<double>(cpuNs() - cpu0) / static_cast<double>(monotonicNow() - wall0);
        return f;
    };
    const std::int64_t wall0 = monotonicNow();
    for (auto _ : state) {
        runs["busy"] = windowRun(MeasuringLoop::Wait::Busy);
        runs["plain_c"] = plainCRows(scans, 80'000);
        runs["sleep_c"] = plainCRows(scans, 0);
        runs["platform"] = windowRun(MeasuringLoop::Wait::Platform);
    }
    state.SetIterationTime(static_cast<double>(monotonicNow() - wall0) / 1e9);
    load.reset();

    const auto busy = runs["busy"].summary();
    static const char* const kNames[] = {"scan_p50_ms", "scan_p99_ms", "in_range_pct", "late_p50_us",
                                         "late_p99_us", "late_max_us", "cpu_pct"};
    std::printf("\n%-9s %11s %11s %12s %11s %11s %11s %9s\n", "wait", kNames[0], kNames[1], kNames[2], kNames[3],
                kNames[4], kNames[5], kNames[6]);
    for (const char* name : {"busy", "plain_c", "sleep_c", "platform"}) {
        const auto s = runs[name].summary();
        std::printf("%-9s", name);
        for (const char* k : kNames) std::printf(" %11.3f", s.at(k));
        std::printf("\n%-9s", "  ×busy");
        for (const char* k : kNames) {
            const double b = busy.at(k);
            std::printf(" %11.2f", b != 0 ? s.at(k) / b : 0.0);
        }
        std::printf("\n");
        for (const char* k : kNames) state.counters[std::string(name) + "_" + k] = s.at(k);
    }
    const QtEventLoop& events = real.events();
    state.counters["learnt_lateness_us"] = static_cast<double>(events.learntLatenessNs()) / 1e3;
    state.counters["spin_us"] = static_cast<double>(events.spinNs()) / 1e3;
    state.counters["spin_correction_us"] = static_cast<double>(events.spinCorrectionNs()) / 1e3;
    const Figures& mine = runs["platform"];
    const double realtimePct =
        mine.rowEnds.empty() ? 0.0 : 100.0 * static_cast<double>(mine.realtimeRows) / static_cast<double>(mine.rowEnds.size());
    state.counters["realtime_rows_pct"] = realtimePct;
    std::printf("platform: learnt wake-up lateness p99 %.0f µs, spin %.0f µs (corrected by %+.0f µs), rows under "
                "real-time scheduling %.1f %%\n",
                static_cast<double>(events.learntLatenessNs()) / 1e3, static_cast<double>(events.spinNs()) / 1e3,
                static_cast<double>(events.spinCorrectionNs()) / 1e3, realtimePct);
    if (!reported.empty()) std::printf("%s", reported.c_str());
    std::fflush(stdout);

    if (situation == Situation::Playback || situation == Situation::Spectrum) form.Command33_Click();
}

BENCHMARK_CAPTURE(BM_Refresh, idle, Situation::Idle)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Refresh, playback_fastest, Situation::Playback)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Refresh, spectrum_tone, Situation::Spectrum)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Refresh, every_core_busy, Situation::Loaded)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
