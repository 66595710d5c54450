// Event processing and precise waits on the real clock. The refresh loop of
// the board waits 1 ms per row, sixty scans a second, for as long as the
// output is on: a wait that spins for the whole millisecond would keep a
// core busy all that time, so a wait sleeps on absolute deadlines and spins
// only for the last few tens of microseconds, which the kernel's wake-up
// cannot promise.
#pragma once

#include <cstdint>
#include <functional>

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
    // The waiting tail that is spun rather than slept: covers the kernel's
    // wake-up delay with a timer slack of 1 ns (tens of microseconds).
    static constexpr std::int64_t kSpinNs = 80'000;
    // Longest sleep between two rounds of event processing, so clicks and
    // timers are not held up by a long wait.
    static constexpr std::int64_t kSliceNs = 2'000'000;

    explicit QtEventLoop(SyncHook& sync);

    void processEvents() override;
    void waitUntil(std::int64_t deadlineNs) override;

private:
    SyncHook& sync_;
};

}  // namespace lampgrid
