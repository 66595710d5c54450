#include <algorithm>
#include <cstddef>

#include "app/form1.h"
#include "editor/transforms.h"

namespace lampgrid {

namespace {

// While the matrix is switched off the grid is dark and no longer shows the
// current frame. Every tool starts from the grid (through Zapmat or by
// reading it), so acting then would put that dark grid over the user's
// frame, or into the clipboard; the tools wait until the matrix is back.
bool toolsBlocked(const Form1& form) { return form.MatrixOff != 0; }

std::size_t currentBase(const Form1& form) { return frameOffset(form.CurFrame); }

// Every geometric tool: the store first takes the picture on screen, the
// new picture is computed from the store alone and drawn on the grid, and
// the store then takes it. Reading only the store means no cell is read
// after the tool has changed it.
void runGeometricTool(Form1& form, GeometricTool tool) {
    if (toolsBlocked(form)) return;
    form.Nulreg();
    form.Zapmat();
    FramePicture before;
    const auto first = form.Frames.begin() + static_cast<std::ptrdiff_t>(currentBase(form));
    std::copy(first, first + kCells, before.begin());
    const FramePicture after = transformed(tool, before);
    for (int c = 0; c < kCells; ++c) form.controls.cell[c] = after[static_cast<std::size_t>(c)] == 1;
    form.Zapmat();
}

}  // namespace

void Form1::Command5_Click() { runGeometricTool(*this, GeometricTool::VerticalFlip); }
void Form1::Command6_Click() { runGeometricTool(*this, GeometricTool::Up); }
void Form1::Command7_Click() { runGeometricTool(*this, GeometricTool::HorizontalFlip); }
void Form1::Command9_Click() { runGeometricTool(*this, GeometricTool::Left); }
void Form1::Command11_Click() { runGeometricTool(*this, GeometricTool::Right); }
void Form1::Command13_Click() { runGeometricTool(*this, GeometricTool::RotateLeft); }
void Form1::Command14_Click() { runGeometricTool(*this, GeometricTool::Down); }
void Form1::Command15_Click() { runGeometricTool(*this, GeometricTool::RotateRight); }

// Copy reads the grid, not the store, and touches neither the board nor
// the frame.
void Form1::Command8_Click() {
    if (toolsBlocked(*this)) return;
    for (int k = 0; k < kCells; ++k) ClipBuf[static_cast<std::size_t>(k)] = controls.cell[k] ? 1 : 0;
}

void Form1::Command16_Click() {
    if (toolsBlocked(*this)) return;
    for (int k = 0; k < kCells; ++k) controls.cell[k] = ClipBuf[static_cast<std::size_t>(k)] == 1;
    Zapmat();
}

// The toggle follows its own flag, not the picture: painting between two
// clicks does not change what the next click does.
void Form1::Command12_Click() {
    if (toolsBlocked(*this)) return;
    Nulreg();
    AllSet = AllSet == 0 ? 1 : 0;
    Button& button = controls.cmd(12);
    if (AllSet == 1) {
        button.picture = Picture::Image5;
        button.tooltip = "Clear all";
        setAllCells(true);
    } else {
        button.picture = Picture::Image4;
        button.tooltip = "Set all";
        setAllCells(false);
    }
    Zapmat();
}

void Form1::Command10_Click() {
    if (toolsBlocked(*this)) return;
    Nulreg();
    for (int c = 0; c < kCells; ++c) controls.cell[c] = !controls.cell[c];
    Zapmat();
}

}  // namespace lampgrid
