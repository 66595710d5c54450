#include <cmath>
#include <string>

#include "app/form1.h"

namespace lampgrid {

namespace {

// The level the label shows: 0 at the sparsest RndRange (130), 25 at the
// densest (5).
std::string densityLevel(std::uint8_t rndRange) { return std::to_string((130 - rndRange) / 5); }

}  // namespace

void Form1::Command31_Click() {
    startShow(3);
    // The density buttons, which Dknop hid with the rest.
    controls.cmd(32).visible = true;
    controls.cmd(34).visible = true;
}

void Form1::Command32_Click() {
    RndRange = static_cast<std::uint8_t>(RndRange - 5);
    if (RndRange == 0) RndRange = 5;
    controls.label2.text = densityLevel(RndRange);
}

void Form1::Command34_Click() {
    RndRange = static_cast<std::uint8_t>(RndRange + 5);
    if (RndRange == 135) RndRange = 130;
    controls.label2.text = densityLevel(RndRange);
}

void Form1::Timer3_Timer() {
    controls.timer[3].setInterval(FrameInterval);
    Nulreg();
    controls.label2.text = densityLevel(RndRange);
    // Only draws that floor to exactly 1 light a cell: a band of width
    // 1/RndRange, so each cell lights with that probability.
    const double range = RndRange;
    for (int k = 0; k < kCells; ++k) controls.cell[k] = std::floor(platform.random.uniform() * range) == 1.0;
    Zapmat();
    if (MatrixOff == 1) setAllCells(false);
}

}  // namespace lampgrid
