#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/linux/sound_capture.h"
#include "platform/modules/module_path.h"

namespace lampgrid {
namespace {

// Where a module is looked for. An installed program takes the module
// beside it and never one of a build tree; a program of the build tree
// takes the built one unless an installed layout lies around it.
TEST(ModulePath, BesideTheProgramAsInstalledElseTheBuildTreesOwnForItsPrograms) {
    const struct {
        const char* program;
        bool installedThere;
        const char* expected;
    } cases[] = {
        {"/usr/bin/lampgrid", true, "/usr/lib/lampgrid/m.so"},
        {"/usr/bin/lampgrid", false, "/usr/lib/lampgrid/m.so"},  // missing: said so, never the build tree's
        {"/home/a/src/build/src/view/lampgrid", false, "/home/a/src/build/src/platform/m.so"},
        {"/home/a/src/build/tests/platform/t", false, "/home/a/src/build/src/platform/m.so"},
        {"/home/a/src/build/pkg/usr/bin/lampgrid", true, "/home/a/src/build/pkg/usr/lib/lampgrid/m.so"},
        {"/home/a/src/build-asan/src/view/lampgrid", false, "/home/a/src/build-asan/src/lib/lampgrid/m.so"},
        {"/home/a/src/build/../build/src/view/lampgrid", false, "/home/a/src/build/src/platform/m.so"},
        {"build/src/view/lampgrid", true, ""},  // no place of its own: nothing
    };
    for (const auto& c : cases) {
        const std::string got = chooseModulePath(
            c.program, "../lib/lampgrid", "/home/a/src/build", "/home/a/src/build/src/platform", "m.so",
            [&](const std::filesystem::path&) { return c.installedThere; });
        EXPECT_EQ(got, c.expected) << c.program;
    }
}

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
