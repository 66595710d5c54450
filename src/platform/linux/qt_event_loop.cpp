#include "platform/linux/qt_event_loop.h"

#include <sys/prctl.h>
#include <time.h>

#include <QCoreApplication>
#include <algorithm>
#include <utility>

namespace lampgrid {

namespace {

// False when a signal ended the sleep early: that wake-up says nothing of
// the kernel's lateness. The caller looks at the clock again either way.
bool sleepUntil(std::int64_t ns) {
    timespec at{};
    at.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    at.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    return clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == 0;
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

QtEventLoop::QtEventLoop(SyncHook& sync, std::function<void(const std::string&)> report)
    : sync_(sync), realtime_(std::move(report)) {
    // The default slack of 50 µs would let every sleep overrun by that much;
    // the row waits need the wake-up close to the deadline.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

void QtEventLoop::processEvents() {
    QCoreApplication::processEvents();
    const std::int64_t now = monotonicNow();
    lastEventsNs_ = now;
    sync_.runIfDue(now);
}

void QtEventLoop::noteWake(std::int64_t lateNs) {
    lateness_.add(lateNs);
    // The percentile walks the whole histogram: not on every wake-up.
    if (++sinceLearnt_ < 64) return;
    sinceLearnt_ = 0;
    learntNs_ = lateness_.p99Ns();
    spinNs_ = spinForLateness(learntNs_ < 0 ? -1 : learntNs_ + correction_.ns(), kRowToleranceNs, kSpinFloorNs,
                              kSpinCeilingNs);
}

void QtEventLoop::waitUntil(std::int64_t deadlineNs) {
    std::int64_t now = monotonicNow();
    if (now >= deadlineNs) return;
    if (onWait_) {
        onWait_();
        now = monotonicNow();
    }
    auto eventsFit = [&] { return deadlineNs - now >= kEventSlackNs || now - lastEventsNs_ >= kEventStarveNs; };
    if (now - lastEventsNs_ >= kEventPeriodNs && eventsFit()) {
        processEvents();
        now = monotonicNow();
    }
    // After the events, which may have run long enough to lose real time.
    realtime_.keep();
    const std::int64_t spinFrom = deadlineNs - spinNs_;
    bool slept = false;
    while (now < spinFrom) {
        const std::int64_t target = std::min(spinFrom, now + kSliceNs);
        const bool whole = sleepUntil(target);
        now = monotonicNow();
        if (whole) noteWake(now - target);
        slept = true;
        if (now < spinFrom && eventsFit()) {
            processEvents();
            now = monotonicNow();
            realtime_.keep();
        }
    }
    // The last stretch is spun, and without events, which could overrun it.
    while (now < deadlineNs) {
        relax();
        now = monotonicNow();
    }
    if (slept) correction_.add(now - deadlineNs, kRowToleranceNs - kRowWritesNs);
}

}  // namespace lampgrid
