#include <gtest/gtest.h>

#include <sstream>

#include "app/form1.h"
#include "sim_window.h"

namespace lampgrid {
namespace {

TEST(Rpp, AddsExactlyOneSeparator) {
    EXPECT_EQ(Form1::RPP("/opt/lampgrid/"), "/opt/lampgrid/");
    EXPECT_EQ(Form1::RPP("/opt/lampgrid"), "/opt/lampgrid/");
    EXPECT_EQ(Form1::RPP("/"), "/");
    EXPECT_EQ(Form1::RPP("a"), "a/");
}

// A window on the simulated platform, not started, with a counter on Timer2.
struct PauseFixture : ::testing::Test, EventSink, SimWindow {
    int steps = 0;
    void timerStep(int) override { ++steps; }
    void SetUp() override { sim.setSink(this); }
};

TEST_F(PauseFixture, WaitsExactlyOnTheVirtualClock) {
    form.Pause(0.001f);
    EXPECT_EQ(sim.now(), 1'000'000);
    // The single-precision 50 µs of the board's start pulse is 50 000 ns.
    form.Pause(0.00005f);
    EXPECT_EQ(sim.now(), 1'050'000);
}

TEST_F(PauseFixture, ZeroOrNegativeReturnsWithoutProcessingEvents) {
    sim.setInterval(2, 1);
    sim.setEnabled(2, true);
    sim.runEventsUntil(1'000'000);  // the timer is due now
    const int before = steps;
    form.Pause(0.0f);
    form.Pause(-1.0f);
    EXPECT_EQ(steps, before);
    EXPECT_EQ(sim.now(), 1'000'000);
}

TEST_F(PauseFixture, ProcessesEventsWhileWaiting) {
    sim.setInterval(2, 40);
    sim.setEnabled(2, true);
    form.Pause(0.125f);
    EXPECT_EQ(steps, 3);  // at 40, 80 and 120 ms
    EXPECT_EQ(sim.now(), 125'000'000);
}

TEST_F(PauseFixture, SpansMidnightOnTime) {
    sim.setTimeOfDay(23, 59, 59);
    sim.runEventsUntil(999'000'000);  // one millisecond before midnight
    form.Pause(0.001f);
    EXPECT_EQ(sim.now(), 1'000'000'000);
    const TimeOfDay t = sim.localTime();
    EXPECT_EQ(t.hour * 3600 + t.minute * 60 + t.second, 0);
}

}  // namespace
}  // namespace lampgrid
