#include <gtest/gtest.h>

#include <sstream>

#include "app/form1.h"
#include "platform/sim/sim_platform.h"
#include "report_log.h"

namespace lampgrid {
namespace {

// The simulated platform with its System replaced by one that remembers the
// status the program ended with.
struct StatusSystem final : test::PassingSystem {
    int status = -1;
    using PassingSystem::PassingSystem;
    [[noreturn]] void endProgram(int s) override {
        status = s;
        throw sim::ProgramEnded{};
    }
};

struct ExitFixture : ::testing::Test {
    std::ostringstream out;
    sim::SimPlatform sim{[this](const std::string& line) { out << line << '\n'; }};
    Platform simBundle = sim.platform();
    StatusSystem system{simBundle.system};
    Platform bundle = simBundle.with(system);
    Form1 form{bundle};
    void SetUp() override { sim.setSink(&form); }
};

TEST_F(ExitFixture, StartUpThatGivesUpAfterItsMessageEndsWithStatusOne) {
    using Setup = sim::SimPlatform::AudioSetup;
    const struct {
        const char* what;
        Setup audio;
        bool secondCopy;
    } cases[] = {
        {"no sound library", Setup::Missing, false},
        {"no recording device", Setup::NoInit, false},
        {"recording does not start", Setup::NoStart, false},
        {"a second copy", Setup::Ok, true},
    };
    for (const auto& c : cases) {
        sim::SimPlatform local{[](const std::string&) {}};
        Platform localBundle = local.platform();
        StatusSystem localSystem{localBundle.system};
        Platform withStatus = localBundle.with(localSystem);
        Form1 window{withStatus};
        local.setSink(&window);
        local.setAudioSetup(c.audio, 5);
        local.setInstanceRunning(c.secondCopy);
        EXPECT_THROW(window.Form_Load(), sim::ProgramEnded) << c.what;
        EXPECT_EQ(localSystem.status, 1) << c.what;
    }
}

TEST_F(ExitFixture, ClosingTheWindowEndsWithStatusZero) {
    form.Form_Load();
    EXPECT_EQ(system.status, -1);
    EXPECT_THROW(form.Form_Unload(), sim::ProgramEnded);
    EXPECT_EQ(system.status, 0);
}

}  // namespace
}  // namespace lampgrid
