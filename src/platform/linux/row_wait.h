// Waits on absolute deadlines of the real clock that end close to them. The
// refresh of the board waits 1 ms per row, sixty scans a second, for as long
// as the output is on: a wait that spins for the whole millisecond would keep
// a core busy all that time, so a wait sleeps and spins only for the last
// stretch, which the kernel's wake-up cannot promise.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/linux/wake_lateness.h"

namespace lampgrid {

// CLOCK_MONOTONIC in nanoseconds.
std::int64_t monotonicNow();

class RowWait {
public:
    // The waiting tail that is spun rather than slept covers the kernel's
    // wake-up lateness, learnt as the program runs (WakeLateness) and
    // corrected by how late the waits really end (SpinCorrection), less the
    // lateness a row may have, between a floor and a ceiling; the ceiling
    // until enough wake-ups are known.
    static constexpr std::int64_t kRowToleranceNs = 22'000;
    // A row is lit from its last write before the wait to the write after
    // it; those writes, which the wait cannot see, take about this long
    // besides, and the correction counts them in.
    static constexpr std::int64_t kRowWritesNs = 2'000;
    static constexpr std::int64_t kSpinFloorNs = 5'000;
    static constexpr std::int64_t kSpinCeilingNs = 150'000;
    // Longest sleep at a time, so that what runs between the sleeps is not
    // held up by a long wait.
    static constexpr std::int64_t kSliceNs = 2'000'000;

    // Returns at `deadlineNs` or just after; `now` is the time the caller
    // last read. After each sleep that leaves time before the spin begins,
    // `between(now)` runs and gives the time after it.
    void until(std::int64_t deadlineNs, std::int64_t now,
               const std::function<std::int64_t(std::int64_t)>& between = nullptr);

    // The spin now in use, and the lateness it was learnt from (-1: not yet).
    std::int64_t spinNs() const { return spinNs_; }
    std::int64_t learntLatenessNs() const { return learntNs_; }
    std::int64_t spinCorrectionNs() const { return correction_.ns(); }

private:
    void noteWake(std::int64_t lateNs);

    WakeLateness lateness_;
    SpinCorrection correction_;
    std::int64_t spinNs_ = kSpinCeilingNs;
    std::int64_t learntNs_ = -1;
    unsigned sinceLearnt_ = 0;
};

}  // namespace lampgrid
