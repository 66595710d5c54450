#include "app/form1.h"
#include "playback/speed.h"

namespace lampgrid {

void Form1::Command33_Click() {
    if (Running != 0) {
        stopShow();
        return;
    }
    for (int n : {35, 36, 37}) controls.cmd(n).visible = false;
    controls.check1.visible = false;
    controls.picture1Visible = false;
    controls.label2.visible = true;
    Running = 1;
    Button& startStop = controls.cmd(33);
    startStop.picture = Picture::Image7;
    controls.timer[2].setEnabled(true);
    Dknop();
    startStop.tooltip = "Stop";
    controls.cmd(28).visible = false;
    // Dark until the first step draws a frame, so the click is seen at once.
    if (MatrixOff == 0) setAllCells(false);
}

void Form1::stopShow() {
    for (int n : {35, 36, 37}) controls.cmd(n).visible = false;
    controls.check1.visible = false;
    controls.picture1Visible = false;
    controls.label2.visible = true;
    Running = 0;
    Button& startStop = controls.cmd(33);
    startStop.picture = Picture::Image6;
    for (int n = 2; n <= 7; ++n) controls.timer[n].setEnabled(false);
    endNetworkShow();
    // The shows write their own readouts into the label; give it back.
    showFrameLabel();
    Aknop();
    MatrixOff = 0;
    controls.cmd(27).picture = Picture::Image10;
    controls.cmd(27).tooltip = "Matrix off";
    startStop.tooltip = "Start";
    Chitmat();
    controls.cmd(28).visible = true;
    controls.cmd(31).visible = true;
    controls.timer[3].setEnabled(false);
    endRun();
}

void Form1::Timer2_Timer() {
    // A speed change takes effect after the step already due, not before it.
    controls.timer[2].setInterval(FrameInterval);
    Nulreg();
    ++CurFrame;
    if (CurFrame == FrameCount + 1) {
        CurFrame = 1;
        if (SlideshowOn == 1) {
            ++PlayIndex;
            playNextEntry();
        }
    }
    showFrameLabel();
    if (MatrixOff == 0) Chitmat();
    // A frame with a duration of its own shows for that long; the others
    // for FrameInterval, as set above.
    if (const int shown = frameShowTime(CurFrame); shown != FrameInterval) controls.timer[2].setInterval(shown);
}

void Form1::Command1_Click() {
    FrameInterval = kSlowestInterval;
    controls.cmd(1).visible = false;
    controls.cmd(2).visible = false;
    controls.cmd(3).visible = true;
    controls.cmd(4).visible = true;
    controls.label1.text = rateText(FrameInterval);
}

void Form1::Command2_Click() {
    int interval = slowerInterval(FrameInterval);
    if (interval >= kSlowestInterval) {
        controls.cmd(1).visible = false;
        controls.cmd(2).visible = false;
    }
    if (interval <= kSlowestInterval) {
        controls.cmd(3).visible = true;
        controls.cmd(4).visible = true;
    }
    if (interval > kSlowestInterval) interval = kSlowestInterval;
    FrameInterval = static_cast<std::int16_t>(interval);
    controls.label1.text = rateText(FrameInterval);
}

void Form1::Command3_Click() {
    int interval = fasterInterval(FrameInterval);
    if (interval == kFastestInterval) {
        controls.cmd(3).visible = false;
        controls.cmd(4).visible = false;
    }
    if (interval > kFastestInterval) {
        controls.cmd(1).visible = true;
        controls.cmd(2).visible = true;
    }
    if (interval < kFastestInterval) interval = kFastestInterval;
    FrameInterval = static_cast<std::int16_t>(interval);
    controls.label1.text = rateText(FrameInterval);
}

void Form1::Command4_Click() {
    FrameInterval = kFastestInterval;
    controls.cmd(3).visible = false;
    controls.cmd(4).visible = false;
    controls.cmd(1).visible = true;
    controls.cmd(2).visible = true;
    controls.label1.text = rateText(FrameInterval);
}

void Form1::Command27_Click() {
    MatrixOff = MatrixOff != 0 ? 0 : 1;
    Button& button = controls.cmd(27);
    if (MatrixOff == 1) {
        button.picture = Picture::Image11;
        button.tooltip = "Matrix on";
        setAllCells(false);
    } else {
        button.picture = Picture::Image10;
        button.tooltip = "Matrix off";
        Chitmat();
    }
}

}  // namespace lampgrid
