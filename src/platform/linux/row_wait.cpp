#include "platform/linux/row_wait.h"

#include <time.h>

#include <algorithm>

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

void RowWait::noteWake(std::int64_t lateNs) {
    lateness_.add(lateNs);
    // The percentile walks the whole histogram: not on every wake-up.
    if (++sinceLearnt_ < 64) return;
    sinceLearnt_ = 0;
    learntNs_ = lateness_.p99Ns();
    spinNs_ = spinForLateness(learntNs_ < 0 ? -1 : learntNs_ + correction_.ns(), kRowToleranceNs, kSpinFloorNs,
                              kSpinCeilingNs);
}

void RowWait::until(std::int64_t deadlineNs, std::int64_t now,
                    const std::function<std::int64_t(std::int64_t)>& between) {
    const std::int64_t spinFrom = deadlineNs - spinNs_;
    bool slept = false;
    while (now < spinFrom) {
        const std::int64_t target = std::min(spinFrom, now + kSliceNs);
        const bool whole = sleepUntil(target);
        now = monotonicNow();
        if (whole) noteWake(now - target);
        slept = true;
        if (now < spinFrom && between) now = between(now);
    }
    // The last stretch is spun, and without anything else, which could
    // overrun it.
    while (now < deadlineNs) {
        relax();
        now = monotonicNow();
    }
    if (slept) correction_.add(now - deadlineNs, kRowToleranceNs - kRowWritesNs);
}

}  // namespace lampgrid
