// Timer semantics on the real clock. The assertions allow for a loaded
// machine: steps may come late, never early, and a restarted count is told
// apart from a running one by margins of tens of milliseconds.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <string>
#include <vector>

#include "platform/linux/qt_event_loop.h"
#include "platform/linux/qt_timers.h"
#include "run_events.h"

namespace lampgrid {
namespace {

constexpr std::int64_t kMs = 1'000'000;

struct Step {
    int timer;
    std::int64_t atNs;
};

class Recorder final : public EventSink {
public:
    std::vector<Step> steps;
    std::vector<std::string> log;
    void timerStep(int timer) override {
        steps.push_back({timer, monotonicNow()});
        log.push_back("step " + std::to_string(timer));
    }
};

void runEventsUntil(std::int64_t deadline) {
    while (monotonicNow() < deadline) runEventsFor(static_cast<int>((deadline - monotonicNow() + kMs - 1) / kMs));
}

// Runs events until `recorder` has `count` steps or `limitMs` have passed.
void runUntilSteps(const Recorder& recorder, std::size_t count, int limitMs) {
    const std::int64_t limit = monotonicNow() + limitMs * kMs;
    while (recorder.steps.size() < count && monotonicNow() < limit)
        runEventsFor(2);
}

struct TimersUnderTest {
    SyncHook sync;
    QtTimers timers{sync};
    Recorder recorder;
    TimersUnderTest() {
        timers.setSink(&recorder);
        sync.set([this] { recorder.log.push_back("sync"); });
    }
};

TEST(QtTimers, StartDisabledWithAPeriodOfOneSecond) {
    TimersUnderTest t;
    for (int n = 2; n <= 6; ++n) {
        EXPECT_FALSE(t.timers.isActive(n));
        EXPECT_EQ(t.timers.interval(n), 1000);
    }
}

TEST(QtTimers, EnablingStartsTheCountAndEachStepReachesTheSinkThenTheSync) {
    TimersUnderTest t;
    t.timers.setInterval(4, 40);
    const std::int64_t enabled = monotonicNow();
    t.timers.setEnabled(4, true);
    runUntilSteps(t.recorder, 3, 5000);
    ASSERT_EQ(t.recorder.steps.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(t.recorder.steps[i].timer, 4);
        EXPECT_GE(t.recorder.steps[i].atNs, enabled + static_cast<std::int64_t>(i + 1) * 40 * kMs - kMs);
    }
    EXPECT_EQ(t.recorder.log, (std::vector<std::string>{"step 4", "sync", "step 4", "sync", "step 4", "sync"}));
}

TEST(QtTimers, SettingThePeriodOfARunningTimerRestartsItsCount) {
    TimersUnderTest t;
    t.timers.setInterval(2, 100);
    t.timers.setEnabled(2, true);
    runEventsUntil(monotonicNow() + 70 * kMs);
    ASSERT_TRUE(t.recorder.steps.empty());
    const std::int64_t reset = monotonicNow();
    t.timers.setInterval(2, 100);  // the same period: still a fresh count
    runUntilSteps(t.recorder, 1, 5000);
    ASSERT_EQ(t.recorder.steps.size(), 1u);
    EXPECT_GE(t.recorder.steps[0].atNs, reset + 99 * kMs);
}

TEST(QtTimers, EnablingARunningTimerAgainKeepsItsCount) {
    TimersUnderTest t;
    t.timers.setInterval(3, 200);
    const std::int64_t enabled = monotonicNow();
    t.timers.setEnabled(3, true);
    runEventsUntil(enabled + 150 * kMs);
    t.timers.setEnabled(3, true);
    runUntilSteps(t.recorder, 1, 5000);
    ASSERT_EQ(t.recorder.steps.size(), 1u);
    // A fresh count would step at 350 ms at the earliest.
    EXPECT_LT(t.recorder.steps[0].atNs, enabled + 300 * kMs);
}

TEST(QtTimers, APeriodSetWhileDisabledWaitsForTheEnable) {
    TimersUnderTest t;
    t.timers.setInterval(5, 30);
    EXPECT_FALSE(t.timers.isActive(5));
    runEventsUntil(monotonicNow() + 80 * kMs);
    EXPECT_TRUE(t.recorder.steps.empty());
    const std::int64_t enabled = monotonicNow();
    t.timers.setEnabled(5, true);
    runUntilSteps(t.recorder, 1, 5000);
    ASSERT_EQ(t.recorder.steps.size(), 1u);
    EXPECT_GE(t.recorder.steps[0].atNs, enabled + 29 * kMs);
}

TEST(QtTimers, DisablingStopsTheSteps) {
    TimersUnderTest t;
    t.timers.setInterval(6, 30);
    t.timers.setEnabled(6, true);
    runUntilSteps(t.recorder, 1, 5000);
    ASSERT_EQ(t.recorder.steps.size(), 1u);
    t.timers.setEnabled(6, false);
    EXPECT_FALSE(t.timers.isActive(6));
    runEventsUntil(monotonicNow() + 120 * kMs);
    EXPECT_EQ(t.recorder.steps.size(), 1u);
}

TEST(QtTimers, APeriodOfZeroNeverSteps) {
    TimersUnderTest t;
    t.timers.setInterval(2, 0);
    t.timers.setEnabled(2, true);
    runEventsUntil(monotonicNow() + 50 * kMs);
    EXPECT_TRUE(t.recorder.steps.empty());
    t.timers.setInterval(2, 20);
    runUntilSteps(t.recorder, 1, 5000);
    EXPECT_EQ(t.recorder.steps.size(), 1u);
}

TEST(QtTimers, NumbersOfNoTimerAreIgnored) {
    TimersUnderTest t;
    for (int n : {-1, 0, 1, 10, 100}) {
        t.timers.setInterval(n, 10);
        t.timers.setEnabled(n, true);
        EXPECT_FALSE(t.timers.isActive(n));
    }
    runEventsUntil(monotonicNow() + 40 * kMs);
    EXPECT_TRUE(t.recorder.steps.empty());
}

TEST(QtTimers, TimersStepIndependently) {
    TimersUnderTest t;
    t.timers.setInterval(2, 30);
    t.timers.setInterval(6, 45);
    t.timers.setEnabled(2, true);
    t.timers.setEnabled(6, true);
    runUntilSteps(t.recorder, 5, 5000);
    t.timers.setEnabled(2, false);
    t.timers.setEnabled(6, false);
    int two = 0, six = 0;
    for (const Step& s : t.recorder.steps) (s.timer == 2 ? two : six)++;
    EXPECT_GE(two, 1);
    EXPECT_GE(six, 1);
    EXPECT_EQ(two + six, static_cast<int>(t.recorder.steps.size()));
}

}  // namespace
}  // namespace lampgrid
