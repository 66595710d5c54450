#include <new>

#include "app/form1.h"

namespace lampgrid {

// The buttons are updated step by step rather than set from the counters:
// a stale button may stay shown, and the clicks pull CurFrame back into range.

void Form1::Command21_Click() {
    CurFrame = 1;
    controls.cmd(21).visible = false;
    controls.cmd(22).visible = false;
    if (FrameCount > 1) controls.cmd(23).visible = controls.cmd(24).visible = true;
    showFrameLabel();
    Chitmat();
}

void Form1::Command22_Click() {
    CurFrame = CurFrame - 1;
    if (CurFrame <= 1) controls.cmd(21).visible = controls.cmd(22).visible = false;
    if (FrameCount > 1) controls.cmd(23).visible = controls.cmd(24).visible = true;
    if (CurFrame == 0) CurFrame = 1;
    showFrameLabel();
    Chitmat();
}

void Form1::Command23_Click() {
    CurFrame = CurFrame + 1;
    if (CurFrame == FrameCount) controls.cmd(23).visible = controls.cmd(24).visible = false;
    if (CurFrame > 1) controls.cmd(21).visible = controls.cmd(22).visible = true;
    if (CurFrame == FrameCount + 1) CurFrame = FrameCount;
    showFrameLabel();
    Chitmat();
}

void Form1::Command24_Click() {
    CurFrame = FrameCount;
    controls.cmd(23).visible = false;
    controls.cmd(24).visible = false;
    if (CurFrame > 1) controls.cmd(21).visible = controls.cmd(22).visible = true;
    showFrameLabel();
    Chitmat();
}

void Form1::Command25_Click() {
    const std::int32_t countBefore = FrameCount;
    bool shownBefore[4];
    for (int i = 0; i < 4; ++i) shownBefore[i] = controls.cmd(23 + i).visible;

    FrameCount = FrameCount + 1;
    if (FrameCount > 1) controls.cmd(26).visible = controls.cmd(23).visible = controls.cmd(24).visible = true;
    if (FrameCount == kMaxAddedFrames + 1) FrameCount = kMaxAddedFrames;
    if (FrameCount == kMaxAddedFrames) controls.cmd(25).visible = false;
    try {
        const std::size_t cells = kCells * static_cast<std::size_t>(FrameCount);
        if (cells > Frames.capacity()) Frames.reserve(storeCapacityFor(cells));
        Frames.resize(cells, 0);
        Durations.resize(static_cast<std::size_t>(FrameCount), 0);
    } catch (const std::bad_alloc&) {
        // Only a loaded file can make the store that large; keep it whole
        // rather than end the program.
        FrameCount = countBefore;
        Frames.resize(kCells * static_cast<std::size_t>(FrameCount));
        Durations.resize(static_cast<std::size_t>(FrameCount));
        for (int i = 0; i < 4; ++i) controls.cmd(23 + i).visible = shownBefore[i];
        return;
    }
    showFrameLabel();
    Chitmat();
}

void Form1::Command26_Click() {
    FrameCount = FrameCount - 1;
    if (FrameCount <= 1) controls.cmd(26).visible = controls.cmd(23).visible = controls.cmd(24).visible = false;
    if (FrameCount < kMaxAddedFrames) controls.cmd(25).visible = true;
    if (FrameCount == 0) FrameCount = 1;
    if (FrameCount < CurFrame) CurFrame = FrameCount;
    if (CurFrame <= 1) controls.cmd(21).visible = controls.cmd(22).visible = false;
    Frames.resize(kCells * static_cast<std::size_t>(FrameCount));
    Durations.resize(static_cast<std::size_t>(FrameCount));
    showFrameLabel();
    Chitmat();
}

}  // namespace lampgrid
