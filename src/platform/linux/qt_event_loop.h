// Event processing and precise waits on the real clock (row_wait.h), with
// the pending events run in the waits where they fit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/linux/realtime.h"
#include "platform/linux/row_wait.h"
#include "platform/platform.h"

namespace lampgrid {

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
    static constexpr std::int64_t kRowToleranceNs = RowWait::kRowToleranceNs;
    static constexpr std::int64_t kRowWritesNs = RowWait::kRowWritesNs;
    static constexpr std::int64_t kSpinFloorNs = RowWait::kSpinFloorNs;
    static constexpr std::int64_t kSpinCeilingNs = RowWait::kSpinCeilingNs;
    // Longest sleep between two rounds of event processing, so clicks and
    // timers are not held up by a long wait.
    static constexpr std::int64_t kSliceNs = RowWait::kSliceNs;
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
    std::int64_t spinNs() const { return wait_.spinNs(); }
    std::int64_t learntLatenessNs() const { return wait_.learntLatenessNs(); }
    std::int64_t spinCorrectionNs() const { return wait_.spinCorrectionNs(); }
    const RealtimeScheduling& realtime() const { return realtime_; }

private:
    SyncHook& sync_;
    std::function<void()> onWait_;
    RowWait wait_;
    std::int64_t lastEventsNs_ = 0;
    RealtimeScheduling realtime_;
};

}  // namespace lampgrid
