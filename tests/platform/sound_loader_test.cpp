#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/linux/sound_capture.h"

namespace lampgrid {
namespace {

// The module is loaded once per process, so each case runs in a child of
// its own.
void loadAndSay(const char* modulePath) {
    if (modulePath) setenv(kSoundModuleVariable, modulePath, 1);
    std::vector<std::string> reports;
    startLoadingSoundModule();
    std::unique_ptr<SoundCapture> sound = loadSoundCapture([&](const std::string& line) { reports.push_back(line); });
    std::fprintf(stderr, "present %d, reports %zu: %s\n", sound->isPresent(), reports.size(),
                 reports.empty() ? "" : reports.front().c_str());
}

TEST(SoundModule, TheBuiltModuleIsFoundFromTheBuildTreeAndRecords) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    unsetenv(kSoundModuleVariable);
    EXPECT_EXIT(
        {
            loadAndSay(nullptr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "present 1, reports 0: \n");
}

// Start-up then says the sound library is missing, as it does when the
// sound server's library is not installed.
TEST(SoundModule, AModuleThatCannotBeLoadedSaysWhyAndReportsNoSoundLibrary) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            loadAndSay("/nonexistent/lampgrid-sound.so");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "present 0, reports 1: lampgrid: the sound module /nonexistent/lampgrid-sound.so cannot be loaded: "
        ".*No such file or directory");
}

}  // namespace
}  // namespace lampgrid
