#include <gtest/gtest.h>

#include "platform/linux/wake_lateness.h"

namespace lampgrid {
namespace {

constexpr std::int64_t kUs = 1'000;

TEST(WakeLateness, KnowsNothingBeforeEnoughWakeUps) {
    WakeLateness w;
    for (std::size_t i = 0; i + 1 < WakeLateness::kMinSamples; ++i) w.add(10 * kUs);
    EXPECT_EQ(w.p99Ns(), -1);
    w.add(10 * kUs);
    EXPECT_EQ(w.p99Ns(), 11 * kUs);
}

TEST(WakeLateness, TheLatestPercentIsLeftOut) {
    struct Case {
        const char* what;
        int late, total;           // `late` of `total` wake-ups take 90 µs, the rest 20 µs
        std::int64_t expected;
    };
    for (const Case& c : {Case{"one in a hundred late", 10, 1000, 21 * kUs},
                          Case{"just over one in a hundred", 11, 1000, 91 * kUs},
                          Case{"all on time", 0, 1000, 21 * kUs}, Case{"all late", 1000, 1000, 91 * kUs}}) {
        WakeLateness w;
        // The late ones spread among the others, as they come in a run.
        for (int i = 0; i < c.total; ++i) w.add(i * c.late / c.total != (i + 1) * c.late / c.total ? 90 * kUs : 20 * kUs);
        EXPECT_EQ(w.p99Ns(), c.expected) << c.what;
    }
}

TEST(WakeLateness, ForgetsWhatIsOlderThanItsWindow) {
    WakeLateness w;
    for (std::size_t i = 0; i < WakeLateness::kWindow; ++i) w.add(200 * kUs);
    EXPECT_EQ(w.p99Ns(), 201 * kUs);
    // The machine has calmed down: a window later only the new figure counts.
    for (std::size_t i = 0; i < WakeLateness::kWindow - WakeLateness::kWindow / 50; ++i) w.add(8 * kUs);
    EXPECT_EQ(w.p99Ns(), 201 * kUs) << "still more than 1 % of the window is late";
    for (std::size_t i = 0; i < WakeLateness::kWindow / 50; ++i) w.add(8 * kUs);
    EXPECT_EQ(w.p99Ns(), 9 * kUs);
    EXPECT_EQ(w.samples(), WakeLateness::kWindow);
}

TEST(WakeLateness, EarlyAndVeryLateWakeUpsStayInRange) {
    WakeLateness w;
    for (std::size_t i = 0; i < WakeLateness::kMinSamples; ++i) w.add(-5 * kUs);
    EXPECT_EQ(w.p99Ns(), 1 * kUs);
    for (std::size_t i = 0; i < WakeLateness::kWindow; ++i) w.add(5'000'000'000);
    EXPECT_EQ(w.p99Ns(), static_cast<std::int64_t>(WakeLateness::kBuckets) * WakeLateness::kBucketNs);
}

TEST(SpinCorrection, FollowsTheShareOfWaitsEndingPastTheTolerance) {
    struct Case {
        const char* what;
        int latePerJudgement;  // of SpinCorrection::kJudged waits
        int judgements;
        std::int64_t expected;
    };
    for (const Case& c : {Case{"too many late: up a step each time", 20, 3, 6 * kUs},
                          Case{"within the band: kept", 5, 5, 0},
                          Case{"hardly any late: down a step each time", 0, 4, -4 * kUs},
                          Case{"never beyond the most", 1024, 100, SpinCorrection::kMostNs},
                          Case{"never below the least", 0, 100, SpinCorrection::kLeastNs}}) {
        SpinCorrection s;
        for (int j = 0; j < c.judgements; ++j)
            for (std::size_t i = 0; i < SpinCorrection::kJudged; ++i)
                s.add(static_cast<int>(i) < c.latePerJudgement ? 30 * kUs : 2 * kUs, 20 * kUs);
        EXPECT_EQ(s.ns(), c.expected) << c.what;
    }
}

TEST(SpinCorrection, JudgesOnlyWholeRunsOfWaits) {
    SpinCorrection s;
    for (std::size_t i = 0; i + 1 < SpinCorrection::kJudged; ++i) s.add(100 * kUs, 20 * kUs);
    EXPECT_EQ(s.ns(), 0) << "a run not yet complete";
    s.add(100 * kUs, 20 * kUs);
    EXPECT_EQ(s.ns(), SpinCorrection::kStepUpNs);
    // A wait exactly at the tolerance is within it.
    for (std::size_t i = 0; i < SpinCorrection::kJudged; ++i) s.add(20 * kUs, 20 * kUs);
    EXPECT_EQ(s.ns(), SpinCorrection::kStepUpNs - SpinCorrection::kStepDownNs);
}

TEST(SpinForLateness, LeavesTheToleranceWithinFloorAndCeiling) {
    struct Case {
        std::int64_t p99, expected;
    };
    for (const Case& c : {Case{-1, 150 * kUs}, Case{0, 5 * kUs}, Case{24 * kUs, 5 * kUs}, Case{60 * kUs, 40 * kUs},
                          Case{170 * kUs, 150 * kUs}, Case{400 * kUs, 150 * kUs}})
        EXPECT_EQ(spinForLateness(c.p99, 20 * kUs, 5 * kUs, 150 * kUs), c.expected) << c.p99;
}

}  // namespace
}  // namespace lampgrid
