// From launch to window shown: the program (lampgrid) against a bare Qt
// window of the same size built the same way (bare_window), each started
// afresh, one after the other in the same run. "Shown" is the moment the X
// server maps the program's first top-level window, watched on the root
// window, so the program itself is not changed to be measured.
//
// Needs an X server (DISPLAY; Xvfb will do) and, for the program's own
// start-up, a sound server to record from (eval "$(scripts/start-pulseaudio.sh)"):
// without one it shows a message box instead of its window. The program's
// another-copy lock goes to a folder of its own. LAMPGRID_BENCH_LAUNCHES
// sets the launches of each (default 10); LAMPGRID_BENCH_PROGRAM measures
// another build of the program in place of this one.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench_figures.h"
#include "platform/linux/qt_event_loop.h"

extern char** environ;

namespace {

using lampgrid::monotonicNow;

int launches() { return lampgrid::bench::countFromEnvironment("LAMPGRID_BENCH_LAUNCHES", 10); }

// The X server's root window, watched for windows being mapped.
class MapWatch {
public:
    MapWatch() : x_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(x_)) return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x_)).data;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        // Checked, so the server has taken the wish before a program starts.
        xcb_generic_error_t* error =
            xcb_request_check(x_, xcb_change_window_attributes_checked(x_, screen->root, XCB_CW_EVENT_MASK, &mask));
        ok_ = error == nullptr;
        std::free(error);
    }
    ~MapWatch() { xcb_disconnect(x_); }
    bool ok() const { return ok_ && !xcb_connection_has_error(x_); }
    // Forgets what was mapped so far.
    void drain() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x_)) std::free(event);
    }
    // Waits until a top-level window is mapped or `deadline` passes.
    bool waitForMap(std::int64_t deadline) {
        const int fd = xcb_get_file_descriptor(x_);
        while (monotonicNow() < deadline && !xcb_connection_has_error(x_)) {
            bool mapped = false;
            while (xcb_generic_event_t* event = xcb_poll_for_event(x_)) {
                if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                    !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect)
                    mapped = true;
                std::free(event);
            }
            if (mapped) return true;
            fd_set read;
            FD_ZERO(&read);
            FD_SET(fd, &read);
            timeval wait{0, 100'000};
            select(fd + 1, &read, nullptr, nullptr, &wait);
        }
        return false;
    }

private:
    xcb_connection_t* x_;
    bool ok_ = false;
};

// Launches `program` and returns how long until it maps a top-level window;
// nothing when none appears within ten seconds.
std::optional<std::int64_t> launchToShown(MapWatch& watch, const std::string& program, const std::string& runtime) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("QT_QPA_PLATFORM=", 0) == 0 || entry.rfind("XDG_RUNTIME_DIR=", 0) == 0) continue;
        env.push_back(entry);
    }
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back("XDG_RUNTIME_DIR=" + runtime);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};

    watch.drain();
    const std::int64_t start = monotonicNow();
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return std::nullopt;
    std::optional<std::int64_t> shown;
    if (watch.waitForMap(start + 10'000'000'000)) shown = monotonicNow() - start;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return shown;
}

double median(std::vector<std::int64_t> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : static_cast<double>(v[v.size() / 2]);
}

void BM_LaunchToWindowShown(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("DISPLAY is not set: start Xvfb and point DISPLAY at it");
        for (auto _ : state) {
        }
        return;
    }
    if (!std::getenv("PULSE_SERVER")) {
        state.SkipWithError("PULSE_SERVER is not set; start a server with eval \"$(scripts/start-pulseaudio.sh)\"");
        for (auto _ : state) {
        }
        return;
    }
    QTemporaryDir runtime;
    MapWatch watch;
    if (!watch.ok()) {
        state.SkipWithError("the X server cannot be watched");
        for (auto _ : state) {
        }
        return;
    }
    const char* other = std::getenv("LAMPGRID_BENCH_PROGRAM");
    const std::string programPath = other && *other ? other : LAMPGRID_PROGRAM;
    std::vector<std::int64_t> bare, program;
    for (auto _ : state) {
        for (int i = 0; i < launches(); ++i) {
            // Alternating, so that a change in the machine's load falls on both.
            if (auto t = launchToShown(watch, LAMPGRID_BARE_WINDOW, runtime.path().toStdString())) bare.push_back(*t);
            if (auto t = launchToShown(watch, programPath, runtime.path().toStdString())) program.push_back(*t);
        }
    }
    if (bare.empty() || program.empty()) {
        state.SkipWithError("a window did not appear");
        return;
    }
    const double b = median(bare) / 1e6, p = median(program) / 1e6;
    state.counters["bare_window_ms"] = b;
    state.counters["lampgrid_ms"] = p;
    state.counters["lampgrid_x_bare"] = p / b;
    std::printf("launch to window shown, median: bare Qt window %.1f ms (%zu of %d launches), lampgrid %.1f ms (%zu of "
                "%d) = %.2f × the bare window\n",
                b, bare.size(), launches(), p, program.size(), launches(), p / b);
}

BENCHMARK(BM_LaunchToWindowShown)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
