// Systems for the tests that replace one call of the simulator's System and
// pass the rest on to it.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace lampgrid::test {

// Passes every call on to `real`; a test overrides the one it watches.
struct PassingSystem : System {
    System& real;
    explicit PassingSystem(System& s) : real(s) {}
    std::string programFolder() override { return real.programFolder(); }
    void setWorkingDirectory(const std::string& folder) override { real.setWorkingDirectory(folder); }
    bool anotherCopyRunning() override { return real.anotherCopyRunning(); }
    void report(const std::string& message) override { real.report(message); }
    [[noreturn]] void endProgram(int status) override {
        real.endProgram(status);
        std::abort();
    }
};

// The reports kept for the test, one line each, instead of printed.
struct ReportLog final : PassingSystem {
    std::vector<std::string> lines;
    using PassingSystem::PassingSystem;
    void report(const std::string& message) override { lines.push_back(message); }
};

}  // namespace lampgrid::test
