#include "platform/linux/qt_event_loop.h"

#include <sys/prctl.h>
#include <time.h>

#include <QCoreApplication>
#include <algorithm>

namespace lampgrid {

namespace {

void sleepUntil(std::int64_t ns) {
    timespec at{};
    at.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    at.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    // EINTR just ends the slice early; the caller looks at the clock again.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
}

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

std::int64_t monotonicNow() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void SyncHook::runNow() {
    lastNs_ = monotonicNow();
    if (!sync_ || running_) return;
    running_ = true;
    sync_();
    running_ = false;
}

QtEventLoop::QtEventLoop(SyncHook& sync) : sync_(sync) {
    // The default slack of 50 µs would let every sleep overrun by that much;
    // the row waits need the wake-up close to the deadline.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

void QtEventLoop::processEvents() {
    QCoreApplication::processEvents();
    sync_.runIfDue(monotonicNow());
}

void QtEventLoop::waitUntil(std::int64_t deadlineNs) {
    std::int64_t now = monotonicNow();
    if (now >= deadlineNs) return;
    processEvents();
    now = monotonicNow();
    const std::int64_t spinFrom = deadlineNs - kSpinNs;
    while (now < spinFrom) {
        sleepUntil(std::min(spinFrom, now + kSliceNs));
        now = monotonicNow();
        if (now < spinFrom) {
            processEvents();
            now = monotonicNow();
        }
    }
    // The last stretch is spun, and without events, which could overrun it.
    while (now < deadlineNs) {
        relax();
        now = monotonicNow();
    }
}

}  // namespace lampgrid
