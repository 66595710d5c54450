#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/linux/qt_event_loop.h"

namespace lampgrid {
namespace {

constexpr std::int64_t kUs = 1'000;
constexpr std::int64_t kMs = 1'000'000;

std::int64_t cpuNs() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return (static_cast<std::int64_t>(r.ru_utime.tv_sec) + r.ru_stime.tv_sec) * 1'000'000'000 +
           (static_cast<std::int64_t>(r.ru_utime.tv_usec) + r.ru_stime.tv_usec) * 1'000;
}

struct LoopUnderTest {
    SyncHook sync;
    QtEventLoop loop{sync};
    std::vector<std::int64_t> syncs;
    LoopUnderTest() {
        sync.set([this] { syncs.push_back(monotonicNow()); });
    }
};

TEST(QtEventLoop, WaitsEndAtOrAfterTheirDeadline) {
    LoopUnderTest t;
    for (std::int64_t length : {1 * kUs, 50 * kUs, 79 * kUs, 81 * kUs, 500 * kUs, 1 * kMs, 2500 * kUs, 7 * kMs}) {
        for (int i = 0; i < 20; ++i) {
            const std::int64_t deadline = monotonicNow() + length;
            t.loop.waitUntil(deadline);
            const std::int64_t end = monotonicNow();
            EXPECT_GE(end, deadline) << "wait of " << length << " ns";
            // Only a hung or runaway wait would be this late, even on a busy machine.
            EXPECT_LT(end - deadline, 250 * kMs) << "wait of " << length << " ns";
        }
    }
}

TEST(QtEventLoop, APassedDeadlineReturnsAtOnceWithoutEvents) {
    LoopUnderTest t;
    bool ran = false;
    QMetaObject::invokeMethod(qApp, [&] { ran = true; }, Qt::QueuedConnection);
    t.loop.waitUntil(monotonicNow() - kMs);
    t.loop.waitUntil(monotonicNow());
    EXPECT_FALSE(ran);
    t.loop.processEvents();
    EXPECT_TRUE(ran);
}

// The work left for the wait runs at its start, once per wait with time
// left, and not for a deadline already passed.
TEST(QtEventLoop, TheWorkLeftForTheWaitRunsAtItsStart) {
    LoopUnderTest t;
    std::vector<std::int64_t> ran;
    t.loop.setOnWait([&] { ran.push_back(monotonicNow()); });
    t.loop.waitUntil(monotonicNow() - kMs);
    EXPECT_TRUE(ran.empty());
    for (int i = 0; i < 5; ++i) {
        const std::int64_t start = monotonicNow();
        t.loop.waitUntil(start + 20 * kMs);
        ASSERT_EQ(ran.size(), static_cast<std::size_t>(i + 1));
        EXPECT_LT(ran.back() - start, 10 * kMs) << "not at the wait's start";
    }
    t.loop.setOnWait(nullptr);
    t.loop.waitUntil(monotonicNow() + kMs);
    EXPECT_EQ(ran.size(), 5u);
}

TEST(QtEventLoop, EventsRunWhileItWaits) {
    LoopUnderTest t;
    bool posted = false;
    std::int64_t timerAt = 0;
    QMetaObject::invokeMethod(qApp, [&] { posted = true; }, Qt::QueuedConnection);
    QTimer::singleShot(10, Qt::PreciseTimer, [&] { timerAt = monotonicNow(); });
    const std::int64_t start = monotonicNow();
    const std::int64_t deadline = start + 60 * kMs;
    t.loop.waitUntil(deadline);
    EXPECT_TRUE(posted);
    ASSERT_NE(timerAt, 0) << "a timer due during the wait ran inside it";
    EXPECT_GE(timerAt, start + 9 * kMs);
    EXPECT_LT(timerAt, deadline);
}

TEST(QtEventLoop, AnEventMayWaitItselfInsideAWait) {
    LoopUnderTest t;
    std::int64_t innerEnd = 0, innerDeadline = 0;
    QTimer::singleShot(5, [&] {
        innerDeadline = monotonicNow() + 30 * kMs;
        t.loop.waitUntil(innerDeadline);
        innerEnd = monotonicNow();
    });
    const std::int64_t deadline = monotonicNow() + 15 * kMs;
    t.loop.waitUntil(deadline);
    const std::int64_t end = monotonicNow();
    ASSERT_NE(innerEnd, 0);
    EXPECT_GE(innerEnd, innerDeadline);
    EXPECT_GE(end, innerEnd) << "the outer wait returns only after the inner one";
    EXPECT_GE(end, deadline);
}

TEST(QtEventLoop, TheViewCatchesUpAboutEveryFifteenMillisecondsWhileWaiting) {
    LoopUnderTest t;
    t.sync.runNow();
    t.syncs.clear();
    const std::int64_t start = monotonicNow();
    // Many short waits, as the refresh loop makes them.
    while (monotonicNow() < start + 200 * kMs) t.loop.waitUntil(monotonicNow() + kMs);
    ASSERT_GE(t.syncs.size(), 5u);
    EXPECT_LE(t.syncs.size(), 14u);
    // The loop counts from when it started the last catch-up; these stamps
    // are taken inside it, a few microseconds later each time.
    for (std::size_t i = 1; i < t.syncs.size(); ++i) EXPECT_GE(t.syncs[i] - t.syncs[i - 1], 15 * kMs - 200 * kUs);
}

TEST(QtEventLoop, ALongWaitSleepsRatherThanSpins) {
    LoopUnderTest t;
    const std::int64_t cpu = cpuNs();
    const std::int64_t start = monotonicNow();
    t.loop.waitUntil(start + 300 * kMs);
    const std::int64_t used = cpuNs() - cpu;
    EXPECT_LT(used, 60 * kMs) << "of 300 ms waiting";
}

TEST(QtEventLoop, RowWaitsLeaveMostOfTheCoreFree) {
    LoopUnderTest t;
    const std::int64_t cpu = cpuNs();
    const std::int64_t start = monotonicNow();
    for (int row = 0; row < 300; ++row) {
        const std::int64_t deadline = monotonicNow() + kMs;
        while (monotonicNow() < deadline) t.loop.waitUntil(deadline);
    }
    const std::int64_t wall = monotonicNow() - start;
    const std::int64_t used = cpuNs() - cpu;
    // The spin covers the last 80 µs of each millisecond; a busy wait would use all of it.
    EXPECT_LT(used, wall / 3) << used / kMs << " ms of CPU in " << wall / kMs << " ms";
}

TEST(QtEventLoop, EventsWaitForAWaitWithRoomForThemButNeverForLong) {
    LoopUnderTest t;
    t.loop.processEvents();
    int ran = 0;
    QMetaObject::invokeMethod(qApp, [&] { ++ran; }, Qt::QueuedConnection);
    // Too little of the wait is left to begin anything that might overrun it.
    t.loop.waitUntil(monotonicNow() + QtEventLoop::kEventSlackNs / 3);
    EXPECT_EQ(ran, 0);
    // A run of short waits, as the board's start sequence makes: the event
    // gets its turn once it has waited about as long as the loop allows.
    const std::int64_t start = monotonicNow();
    while (ran == 0 && monotonicNow() < start + 10 * QtEventLoop::kEventStarveNs)
        t.loop.waitUntil(monotonicNow() + 50 * kUs);
    ASSERT_EQ(ran, 1);
    EXPECT_LE(monotonicNow() - start, 3 * QtEventLoop::kEventStarveNs);
    // With room enough, events run at the start of the wait, once their
    // period since the last pass is over.
    QMetaObject::invokeMethod(qApp, [&] { ++ran; }, Qt::QueuedConnection);
    std::this_thread::sleep_for(std::chrono::nanoseconds(QtEventLoop::kEventPeriodNs));
    t.loop.waitUntil(monotonicNow() + 2 * QtEventLoop::kEventSlackNs);
    EXPECT_EQ(ran, 2);
}

TEST(QtEventLoop, RowWaitsPassOverEventsOncePerPeriodNotOncePerRow) {
    LoopUnderTest t;
    // A timer of 0 ms steps at every pass of the event loop.
    int passes = 0;
    QTimer everyPass;
    QObject::connect(&everyPass, &QTimer::timeout, [&] { ++passes; });
    everyPass.start(0);
    t.loop.processEvents();
    passes = 0;
    const std::int64_t start = monotonicNow();
    for (int row = 0; row < 200; ++row) {
        const std::int64_t deadline = monotonicNow() + kMs;
        while (monotonicNow() < deadline) t.loop.waitUntil(deadline);
    }
    const std::int64_t periods = (monotonicNow() - start) / QtEventLoop::kEventPeriodNs;
    EXPECT_LE(passes, periods + 1) << "in 200 rows";
    EXPECT_GE(passes, periods / 3) << "in 200 rows";
}

TEST(QtEventLoop, EventsBetweenScansRunInTheNextWait) {
    LoopUnderTest t;
    t.loop.processEvents();
    int ran = 0;
    QMetaObject::invokeMethod(qApp, [&] { ++ran; }, Qt::QueuedConnection);
    t.loop.processEventsBetweenScans();
    EXPECT_EQ(ran, 0) << "the gap between scans stays short";
    std::this_thread::sleep_for(std::chrono::nanoseconds(QtEventLoop::kEventPeriodNs));
    t.loop.waitUntil(monotonicNow() + 2 * QtEventLoop::kEventSlackNs);
    EXPECT_EQ(ran, 1);
}

TEST(QtEventLoop, TheSpinShrinksToWhatThisMachinesWakeUpsNeed) {
    LoopUnderTest t;
    EXPECT_EQ(t.loop.spinNs(), QtEventLoop::kSpinCeilingNs) << "nothing learnt yet";
    for (int row = 0; row < 600; ++row) t.loop.waitUntil(monotonicNow() + kMs);
    ASSERT_GE(t.loop.learntLatenessNs(), 0);
    EXPECT_EQ(t.loop.spinNs(), spinForLateness(t.loop.learntLatenessNs() + t.loop.spinCorrectionNs(),
                                               QtEventLoop::kRowToleranceNs,
                                               QtEventLoop::kSpinFloorNs, QtEventLoop::kSpinCeilingNs));
}

}  // namespace
}  // namespace lampgrid
