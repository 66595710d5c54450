// A window on the simulated platform holding a large animation (5000 dark
// frames, 1.28 MB), for the benchmarks that show a cost not growing with the
// store. Each benchmark picks the current frame and any cells it needs.
#pragma once

#include <cstdint>
#include <string>

#include "app/form1.h"
#include "platform/sim/sim_platform.h"

namespace lampgrid::bench {

struct LargeAnimation {
    static constexpr std::int32_t kFrames = 5000;

    sim::SimPlatform sim{[](const std::string&) {}};
    Platform bundle = sim.platform();
    Form1 form{bundle};

    LargeAnimation() {
        sim.setSink(&form);
        form.Form_Load();
        form.Frames.assign(256u * kFrames, 0);
        form.FrameCount = kFrames;
    }
    LargeAnimation(const LargeAnimation&) = delete;
    LargeAnimation& operator=(const LargeAnimation&) = delete;
};

}  // namespace lampgrid::bench
