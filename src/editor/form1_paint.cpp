#include "app/form1.h"

namespace lampgrid {

namespace {

// The grid is 16 cells of 240 layout units each way; the input surface is
// 15 units larger, and positions beyond the grid on any side pick the edge
// cell. The first test is written as "not greater than 0" so that a
// position that is not a number also lands on the edge instead of reaching
// the integer conversion.
int cellLine(float v) {
    if (!(v > 0.0f)) v = 1.0f;
    if (v >= 3840.0f) v = 3839.0f;
    return static_cast<int>(v / 240.0f);
}

}  // namespace

void Form1::Image3_MouseMove(int, int, float x, float y) {
    MouseCell = 16 * cellLine(y) + cellLine(x);
    pointerOnGrid_ = x >= 0.0f && x < 3840.0f && y >= 0.0f && y < 3840.0f;
    continueStroke();
}

// Painting acts on release, with any button, on the cell of the last move;
// it writes that one cell and nothing else of the frame. The other drawing
// tools end their stroke here instead.
void Form1::Image3_MouseUp(int button, int, float, float) {
    if (Tool != DrawingTool::Toggle) {
        toolRelease(button);
        return;
    }
    if (Running != 0 || MatrixOff != 0) return;
    bool& cell = controls.cell[MouseCell];
    cell = !cell;
    const std::size_t at = frameOffset(CurFrame) + static_cast<std::size_t>(MouseCell);
    const std::uint8_t before = Frames[at];
    Frames[at] = cell ? 1 : 0;
    recordCell(at, before, Frames[at]);
}

}  // namespace lampgrid
