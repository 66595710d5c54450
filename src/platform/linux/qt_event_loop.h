// Event processing and precise waits on the real clock. The refresh loop of
// the board waits 1 ms per row, sixty scans a second, for as long as the
// output is on: a wait that spins for the whole millisecond would keep a
// core busy all that time, so a wait sleeps on absolute deadlines and spins
// only for the last stretch, which the kernel's wake-up cannot promise.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/linux/realtime.h"
#include "platform/linux/wake_lateness.h"
#include "platform/platform.h"

namespace lampgrid {

// CLOCK_MONOTONIC in nanoseconds.
std::int64_t monotonicNow();

// The view's catch-up with the model: after every timer step, and now and
// then while the program waits with events, so the window follows the model
// also while a handler runs a long loop.
class SyncHook {
public:
    static constexpr std::int64_t kWhileWaitingNs = 15'000'000;

    void set(std::function<void()> sync) { sync_ = std::move(sync); }
    void runNow();
    void runIfDue(std::int64_t nowNs) {
        if (nowNs - lastNs_ >= kWhileWaitingNs) runNow();
    }

private:
    std::function<void()> sync_;
    std::int64_t lastNs_ = 0;
    bool running_ = false;
};

class QtEventLoop final : public EventLoop {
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
    // Longest sleep between two rounds of event processing, so clicks and
    // timers are not held up by a long wait.
    static constexpr std::int64_t kSliceNs = 2'000'000;
    // A wait begins with the pending events only once this long has passed
    // since the last pass over them, so not every 1 ms row pays for one.
    // Never later in a short wait: a repaint begun in the middle of a row
    // would outlast it.
    static constexpr std::int64_t kEventPeriodNs = 3'000'000;
    // Events are only begun with at least this long left before the
    // deadline: a repaint or a timer step started later would end after it
    // and make the row late. They wait for the next row's wait instead...
    static constexpr std::int64_t kEventSlackNs = 300'000;
    // ...unless none has had the chance for this long, as in a run of waits
    // shorter than the slack, so the window never freezes.
    static constexpr std::int64_t kEventStarveNs = 20'000'000;

    explicit QtEventLoop(SyncHook& sync, std::function<void(const std::string&)> report = {});

    void processEvents() override;
    // The row waits pass over the pending events every kEventPeriodNs, at
    // their start; the first of them that is due takes those of the scan's
    // start.
    void processEventsBetweenScans() override {}
    void waitUntil(std::int64_t deadlineNs) override;
    void setRefreshing(bool on) override { realtime_.want(on); }
    // Runs at the start of every wait that has time left: work that must not
    // lengthen the row that was just lit goes there.
    void setOnWait(std::function<void()> onWait) { onWait_ = std::move(onWait); }

    // The spin now in use, and the lateness it was learnt from (-1: not yet).
    std::int64_t spinNs() const { return spinNs_; }
    std::int64_t learntLatenessNs() const { return learntNs_; }
    std::int64_t spinCorrectionNs() const { return correction_.ns(); }
    const RealtimeScheduling& realtime() const { return realtime_; }

private:
    void noteWake(std::int64_t lateNs);

    SyncHook& sync_;
    std::function<void()> onWait_;
    WakeLateness lateness_;
    SpinCorrection correction_;
    std::int64_t spinNs_ = kSpinCeilingNs;
    std::int64_t learntNs_ = -1;
    unsigned sinceLearnt_ = 0;
    std::int64_t lastEventsNs_ = 0;
    RealtimeScheduling realtime_;
};

}  // namespace lampgrid
