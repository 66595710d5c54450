// An in-process stand-in for libgpiod (v1.6): this program defines the calls
// the GPIO port makes, so they come here instead of reaching a chip, and
// records each of them with the lines' levels.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace lampgrid::fake_gpiod {

struct Call {
    std::string what;                // "open CHIP", "request CONSUMER", "set", "release", "close"
    std::vector<unsigned> offsets;   // the bulk's lines, in its order
    std::vector<int> values;         // the levels given, in the same order
};

struct State {
    std::mutex mutex;
    std::vector<Call> calls;
    int openError = 0;     // errno of the next opens, 0: they work
    int requestError = 0;  // errno of the next requests
    unsigned lineCount = 54;  // the chip's lines (a Raspberry Pi's first chip)
};

State& state();
// The calls so far, and none kept.
std::vector<Call> takeCalls();
void reset();

}  // namespace lampgrid::fake_gpiod
