#include "platform/linux/qt_event_loop.h"

#include <sys/prctl.h>

#include <QCoreApplication>
#include <algorithm>
#include <utility>

namespace lampgrid {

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
    wait_.until(deadlineNs, now, [&](std::int64_t n) {
        now = n;
        if (!eventsFit()) return now;
        processEvents();
        realtime_.keep();
        return monotonicNow();
    });
}

}  // namespace lampgrid
