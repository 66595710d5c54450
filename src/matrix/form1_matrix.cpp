#include "app/form1.h"

namespace lampgrid {

void Form1::Zapmat() {
    const std::size_t base = frameOffset(CurFrame);
    for (int c = 0; c < kCells; ++c) Frames[base + c] = controls.cell[c] ? 1 : 0;
}

void Form1::Chitmat() {
    const std::size_t base = frameOffset(CurFrame);
    for (int c = 0; c < kCells; ++c) controls.cell[c] = Frames[base + c] == 1;
}

void Form1::setAllCells(bool lit) { controls.cell.fill(lit); }

}  // namespace lampgrid
