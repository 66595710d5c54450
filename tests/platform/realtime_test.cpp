#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/linux/qt_event_loop.h"
#include "platform/linux/realtime.h"

namespace lampgrid {
namespace {

constexpr std::int64_t kMs = 1'000'000;

struct Granted : ::testing::Test {
    std::vector<std::string> reports;
    RealtimeScheduling rt{[this](const std::string& line) { reports.push_back(line); }};
    void SetUp() override {
        rt.want(true);
        if (!rt.held()) GTEST_SKIP() << "this machine grants no real-time scheduling";
    }
    void TearDown() override { rt.want(false); }
};

TEST_F(Granted, OnlyWhileWantedAndWithTheKernelsLimitInPlace) {
    EXPECT_EQ(sched_getscheduler(0) & ~SCHED_RESET_ON_FORK, SCHED_FIFO);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_RTTIME, &limit), 0);
    EXPECT_EQ(limit.rlim_cur, static_cast<rlim_t>(RealtimeScheduling::kSoftLimitUs));
    EXPECT_LE(limit.rlim_max, static_cast<rlim_t>(RealtimeScheduling::kHardLimitUs));
    EXPECT_TRUE(reports.empty());
    rt.want(false);
    EXPECT_FALSE(rt.held());
    EXPECT_EQ(sched_getscheduler(0) & ~SCHED_RESET_ON_FORK, SCHED_OTHER);
}

TEST_F(Granted, WorkLongerThanTheLimitLosesRealTimeNotTheProgramAndTheNextWaitTakesItBack) {
    // A handler that computes for longer than the hard limit without a
    // pause, as a Load of a big file does.
    const std::int64_t until = monotonicNow() + 3 * RealtimeScheduling::kHardLimitUs * 1'000 / 2;
    while (monotonicNow() < until) {
    }
    EXPECT_FALSE(rt.held());
    EXPECT_EQ(sched_getscheduler(0) & ~SCHED_RESET_ON_FORK, SCHED_OTHER);
    rt.keep();
    EXPECT_TRUE(rt.held());
    EXPECT_EQ(sched_getscheduler(0) & ~SCHED_RESET_ON_FORK, SCHED_FIFO);
    // It happens again, and again the program survives: the kernel's
    // moved soft limit was put back.
    usleep(1000);
    const std::int64_t again = monotonicNow() + 3 * RealtimeScheduling::kHardLimitUs * 1'000 / 2;
    while (monotonicNow() < again) {
    }
    EXPECT_FALSE(rt.held());
}

TEST(RealtimeScheduling, RefusedItSaysSoOnceAndWaitsWorkAsBefore) {
    // A child that has given up root, so neither the limits nor a bus grant it.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        rlimit none{0, 0};
        setrlimit(RLIMIT_RTPRIO, &none);
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        std::vector<std::string> reports;
        RealtimeScheduling rt([&](const std::string& line) { reports.push_back(line); });
        for (int i = 0; i < 3; ++i) {
            rt.want(true);
            if (rt.held() || rt.grant() != RealtimeScheduling::Grant::None) _exit(4);
            rt.keep();
            rt.want(false);
        }
        if (reports.size() != 1 || reports[0].find("real-time") == std::string::npos) _exit(5);
        if ((sched_getscheduler(0) & ~SCHED_RESET_ON_FORK) != SCHED_OTHER) _exit(6);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace lampgrid
