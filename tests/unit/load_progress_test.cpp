// A Load that takes long: past half a second it shows how far it has read,
// processes events as it goes (the window answers), and Esc stops it with
// the store as it was. Time is a clock that moves on each time it is read,
// so the file takes "long" however fast the machine reads it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "animation/led_format.h"
#include "app/form1.h"
#include "platform/sim/sim_platform.h"
#include "report_log.h"
#include "scratch_files.h"

namespace lampgrid {
namespace {

namespace fs = std::filesystem;

// 50 ms pass at every look at the clock.
struct SlowClock final : Clock {
    std::int64_t ns = 0;
    std::int64_t monotonicNs() override { return ns += 50'000'000; }
    TimeOfDay localTime() override { return {}; }
};

// What the window would see at each round of events during the Load, and
// a key the user presses at one of them.
struct WatchingEvents final : EventLoop {
    Form1* form = nullptr;
    std::vector<int> percents;
    std::vector<std::string> titles;
    std::size_t escAt = 0;  // 0: never
    void processEvents() override {
        percents.push_back(form->controls.loadPercent);
        if (escAt != 0 && percents.size() == escAt) form->keyPress("Esc");
        // A second Load asked for meanwhile changes nothing.
        if (percents.size() == 2) form->loadAnimationFile(second);
    }
    void waitUntil(std::int64_t) override { processEvents(); }
    std::string second;
};

using test::ReportLog;

struct LoadProgressTest : ::testing::Test {
    sim::SimPlatform sim{[](const std::string&) {}};
    Platform base = sim.platform();
    SlowClock clock;
    WatchingEvents events;
    ReportLog reports{sim};
    Platform bundle{base.port,   base.audio,   clock,         base.random, base.timers,
                    events,      base.dialogs, base.pictures, reports,     base.files, base.clipboard};
    Form1 form{bundle};
    fs::path dir;
    std::string big;

    void SetUp() override {
        dir = test::freshScratchFolder("lampgrid-load-progress-");
        // 3000 frames, 3.8 MB: some sixty pieces of reading.
        std::vector<std::uint8_t> cells(256u * 3000, 0);
        cells[5] = 1;
        big = (dir / "big.led").string();
        test::spit(big, formatLed(cells));
        test::spit(dir / "other.led", formatLed(std::vector<std::uint8_t>(256, 1)));
        events.form = &form;
        events.second = (dir / "other.led").string();
        form.Frames.assign(256u * 2, 0);
        form.Frames[9] = 1;
        form.FrameCount = 2;
        form.CurFrame = 2;
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(LoadProgressTest, ALongLoadShowsHowFarItHasReadAndKeepsTheWindowAnswering) {
    ASSERT_TRUE(form.loadAnimationFile(big));
    EXPECT_EQ(form.FrameCount, 3000);
    EXPECT_EQ(form.Frames[5], 1);
    EXPECT_EQ(form.controls.loadPercent, -1) << "the title shows the caption again";
    ASSERT_GE(events.percents.size(), 3u) << "the events were not processed while it read";
    // Not before half a second (10 looks at the clock), then rising.
    for (std::size_t i = 1; i < events.percents.size(); ++i) EXPECT_GE(events.percents[i], events.percents[i - 1]);
    EXPECT_GE(events.percents.front(), 0);
    EXPECT_LE(events.percents.back(), 100);
    EXPECT_GT(events.percents.back(), events.percents.front());
    ASSERT_EQ(reports.lines.size(), 1u);
    EXPECT_NE(reports.lines[0].find("other.led: not loaded: another file is being loaded"), std::string::npos)
        << reports.lines[0];
}

TEST_F(LoadProgressTest, EscCancelsALoadAndLeavesTheStoreAsItWas) {
    events.escAt = 3;
    EXPECT_FALSE(form.loadAnimationFile(big));
    EXPECT_EQ(events.percents.size(), 3u) << "reading stopped at the next piece";
    EXPECT_EQ(form.FrameCount, 2);
    EXPECT_EQ(form.CurFrame, 2);
    ASSERT_EQ(form.Frames.size(), 512u);
    EXPECT_EQ(form.Frames[9], 1);
    EXPECT_EQ(form.controls.loadPercent, -1);
    ASSERT_EQ(reports.lines.size(), 2u);
    EXPECT_NE(reports.lines[1].find("big.led: not loaded: cancelled"), std::string::npos) << reports.lines[1];
    // Esc now is Esc again: there is no show to stop.
    EXPECT_EQ(form.keyPress("Esc"), Form1::KeyOutcome::Ignored);
}

TEST_F(LoadProgressTest, AShortLoadShowsNothing) {
    ASSERT_TRUE(form.loadAnimationFile(events.second));
    EXPECT_TRUE(events.percents.empty());
    EXPECT_TRUE(reports.lines.empty());
}

}  // namespace
}  // namespace lampgrid
