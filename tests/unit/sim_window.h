// A window on the simulated platform, for the tests that drive Form1 itself.
// What the platform prints (message boxes, dialogs) collects in `out`.
#pragma once

#include <sstream>
#include <string>

#include "app/form1.h"
#include "platform/sim/sim_platform.h"

namespace lampgrid {

struct SimWindow {
    std::ostringstream out;
    sim::SimPlatform sim{[this](const std::string& line) { out << line << '\n'; }};
    Platform bundle = sim.platform();
    Form1 form{bundle};

    SimWindow() = default;
    SimWindow(const SimWindow&) = delete;
    SimWindow& operator=(const SimWindow&) = delete;

    // Opens the window as the program does, with events delivered to it.
    void start() {
        sim.setSink(&form);
        form.Form_Load();
    }
};

}  // namespace lampgrid
